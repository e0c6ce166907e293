// A combo box inside a popup layer opens and closes its list for a client.
#include <gtest/gtest.h>

#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "toolkit/window.hpp"
#include "uia_client.hpp"

namespace {

using namespace uia_client;
namespace uia = tk::uia;

TEST(ComboBoxUia, ExpandsAndCollapsesItsList) {
  for (bool layer : {true, false}) {
    SCOPED_TRACE(layer);
    tk::Window window;
    auto box = tk::make<tk::ComboBox>([](tk::ComboBox& c) {
      c.name = "box";
      c.items = std::vector<std::string>{"first", "second"};
    });
    if (layer) window.set_content(tk::make_with<tk::PopupLayer>(std::move(box)));
    else window.set_content(std::move(box));
    ASSERT_TRUE(window.create_native().has_value());
    window.update();
    const Provider root = root_of(window);
    ASSERT_TRUE(root);
    const std::vector<Item> items = walk(root);
    const std::vector<Item> found = with_id(items, "box");
    ASSERT_EQ(found.size(), 1u);
    // Its rows are its children in the tree, open or not.
    EXPECT_TRUE(find(items, uia::list_item_control, "second"));
    auto expand = pattern<uia::IExpandCollapseProvider>(found[0].provider, UIA_ExpandCollapsePatternId,
                                                         uia::iid_expand_collapse);
    ASSERT_TRUE(expand);
    uia::ExpandCollapseState state{};
    // Without a layer the list has nowhere to open.
    EXPECT_EQ(expand->Expand(), layer ? S_OK : static_cast<HRESULT>(UIA_E_INVALIDOPERATION));
    window.update();
    expand->get_ExpandCollapseState(&state);
    EXPECT_EQ(state, layer ? uia::ExpandCollapseState_Expanded : uia::ExpandCollapseState_Collapsed);
    EXPECT_EQ(expand->Collapse(), S_OK);
    window.update();
    expand->get_ExpandCollapseState(&state);
    EXPECT_EQ(state, uia::ExpandCollapseState_Collapsed);
  }
}

}  // namespace
