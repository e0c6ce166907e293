// Renders every widget in both schemes into PNG files beside the test
// program, for people to look at; asserts only that each state draws.

#include "toolkit/image.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/rectangle.hpp"
#include "toolkit/svg.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/about_box.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "toolkit/widgets/scroll_view.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "widget_fixture.hpp"

namespace tk::testing {
namespace {

// An SVG document with a 60 by 60 viewBox and two filled paths, used as the second Install
// button's icon; the parse result is dereferenced, so the document must parse.
constexpr std::string_view shield =
    R"(<svg viewBox="0 0 60 60"><path d="M30 4 52 12V28C52 42 42 52 30 56 18 52 8 42 8 28V12Z" fill="#0078d4"/>)"
    R"(<path d="M30 4 52 12V28C52 42 42 52 30 56Z" fill="#f5b800"/></svg>)";

// Lays children out left to right, 12 px apart, packed at the start and centred on the cross axis.
// Each element is moved out of the vector it is given.
std::unique_ptr<HorizontalLayout> row(std::vector<ElementPtr> children) {
  auto r = make<HorizontalLayout>([](HorizontalLayout& l) {
    l.spacing = 12;
    l.alignment = Alignment::Start;
    l.cross_alignment = Alignment::Center;
  });
  for (auto& c : children) r->add(std::move(c));
  return r;
}

// A fold expression pushes each argument in order, so widgets of different types can be passed to
// row in one call.
template <class... E>
std::vector<ElementPtr> list(std::unique_ptr<E>... e) {
  std::vector<ElementPtr> v;
  (v.push_back(std::move(e)), ...);
  return v;
}

// A 720 px column inside a PopupLayer: rows of buttons, toggles and combo boxes, and line edits in
// normal, focused, password and disabled states, two progress indicators, and a row with a
// ScrollView and an AboutBox.
std::unique_ptr<PopupLayer> gallery() {
  auto lines = make<VerticalLayout>([](VerticalLayout& l) { l.spacing = 0; });
  // Twelve long lines that do not wrap are placed in the 300 by 120 ScrollView below.
  for (int i = 0; i < 12; ++i)
    lines->add(make<Text>([i](Text& t) { t.text = "Licence row " + std::to_string(i + 1) + " with a long text that does not wrap"; }));
  return make<PopupLayer>(
      [](PopupLayer&) {},
      make<VerticalLayout>(
          [](VerticalLayout& l) {
            l.padding = Insets(16);
            l.spacing = 12;
            l.alignment = Alignment::Start;
            l.width = 720.f;
          },
          row(list(make<Button>([](Button& b) { b.text = "Install"; }),
                   make<Button>([](Button& b) {
                     b.text = "Install";
                     b.icon = Picture::from_svg(*SvgDocument::parse(shield));
                   }),
                   make<Button>([](Button& b) {
                     b.name = "focused-button";
                     b.text = "Cancel";
                   }),
                   make<Button>([](Button& b) {
                     b.text = "Disabled";
                     b.enabled = false;
                   }))),
          row(list(make<ToggleSwitch>([](ToggleSwitch&) {}), make<ToggleSwitch>([](ToggleSwitch& t) { t.checked = true; }),
                   make<ToggleSwitch>([](ToggleSwitch& t) { t.enabled = false; }),
                   make<ToggleSwitch>([](ToggleSwitch& t) {
                     t.checked = true;
                     t.enabled = false;
                   }),
                   make<ComboBox>([](ComboBox& c) {
                     c.width = 300.f;
                     c.items = std::vector<std::string>{"all users", "this user only"};
                     c.current_index = 1;
                   }),
                   make<ComboBox>([](ComboBox& c) {
                     c.name = "open-combo";
                     c.width = 160.f;
                     c.items = std::vector<std::string>{"stable", "testing", "unstable"};
                   }))),
          row(list(make<LineEdit>([](LineEdit& e) {
                     e.width = 160.f;
                     e.placeholder = "account";
                   }),
                   make<LineEdit>([](LineEdit& e) {
                     e.name = "focused-edit";
                     e.width = 160.f;
                     e.text = "Hélène Müller";
                   }),
                   make<LineEdit>([](LineEdit& e) {
                     e.width = 160.f;
                     e.password = true;
                     e.text = "secret";
                   }),
                   make<LineEdit>([](LineEdit& e) {
                     e.width = 160.f;
                     e.text = "disabled";
                     e.enabled = false;
                   }))),
          make<ProgressIndicator>([](ProgressIndicator& p) {
            p.height = 10.f;
            p.progress = 0.5f;
          }),
          make<ProgressIndicator>([](ProgressIndicator& p) { p.indeterminate = true; }),
          row(list(make<ScrollView>(
                       [](ScrollView& s) {
                         s.width = 300.f;
                         s.height = 120.f;
                       },
                       std::move(lines)),
                   make<AboutBox>()))));
}

// Runs the same test once per ColorScheme value through INSTANTIATE_TEST_SUITE_P.
class Gallery : public WidgetTest, public ::testing::WithParamInterface<ColorScheme> {};

TEST_P(Gallery, DrawsEveryWidget) {
  // The scheme is set before the tree is shown, so every widget is first drawn in it.
  window.color_scheme = GetParam();
  show(gallery());
  // The focus frame starts on the line edit named "focused-edit".
  window.set_focus(window.find("focused-edit"));
  window.update();
  const Image without_popup = window.render();
  // find returns an Element pointer; the cast relies on "open-combo" being the ComboBox built in
  // gallery.
  static_cast<ComboBox*>(window.find("open-combo"))->open();
  window.update();
  const Image image = window.render();
  EXPECT_NE(image.rgba, without_popup.rgba);  // the list is drawn in front
  // For example, the Dark run writes widget_gallery_dark.png; write_png is given only the file
  // name.
  const std::string file =
      std::string("widget_gallery_") + (GetParam() == ColorScheme::Dark ? "dark" : "light") + ".png";
  ASSERT_TRUE(write_png(image, file).has_value());
  // The focus frame moves to the button.
  window.set_focus(window.find("focused-button"));
  window.update();
  const Image focused = window.render();
  EXPECT_NE(focused.rgba, image.rgba);
  ASSERT_TRUE(write_png(focused, "focus_" + file).has_value());
}

// The name generator gives the two runs the suffixes "Light" and "Dark".
INSTANTIATE_TEST_SUITE_P(Schemes, Gallery, ::testing::Values(ColorScheme::Light, ColorScheme::Dark),
                         [](const auto& info) { return info.param == ColorScheme::Dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace tk::testing
