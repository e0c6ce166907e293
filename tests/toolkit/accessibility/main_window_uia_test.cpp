// The real main window as a UI Automation client in the prefix sees and
// drives it: the selection page's tree with the roles and labels its pages
// give, Install found by name and invoked, the progress value, a card's
// switch, the password field, removed rows, bounding rectangles and calls
// from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "toolkit/accessibility_provider.hpp"
#include "toolkit/accessibility_tree.hpp"
#include "toolkit/window.hpp"
#include "ui/main_window.hpp"
#include "uia_client.hpp"
#include "view/resources.hpp"

namespace {

using namespace uia_client;
namespace uia = tk::uia;
using norvane::ui::ComponentEntry;
using norvane::ui::DependencyEntry;
using norvane::ui::ExtensionEntry;

// Fills the fields every entry needs. The description is built from the short title, so "Agent"
// gives "The Agent of the backup.". Extensions start as an empty model, which callers may replace.
ComponentEntry package(std::string id, std::string title, std::string short_title) {
  ComponentEntry e;
  e.id = std::move(id);
  e.title = std::move(title);
  e.short_title = std::move(short_title);
  e.description = "The " + e.short_title + " of the backup.";
  e.version = "10.3.1";
  e.extensions = tk::make_vector_model<ExtensionEntry>();
  return e;
}

// Testing channel, both scopes, an account and one extension.
ComponentEntry agent() {
  ComponentEntry e = package("backup", "Norvane Backup Agent", "Agent");
  // Channel 1 is what the tree test expects to show as the TESTING badge text.
  e.channel = 1;
  e.allow_all_users = e.allow_current_user = true;
  e.selected = true;
  e.needs_account = true;
  // The account is read back as the account field's value; the password must never appear in any
  // item's name or value.
  e.account = "alice";
  e.password = "s3cret-Pa55";
  auto ext = tk::make_vector_model<ExtensionEntry>();
  // The tree test expects these two strings as the extension's title and description items.
  ext->push_back({"Backs up SQL databases", "sql", "SQL module", true});
  e.extensions = ext;
  return e;
}

// Stable, this user only, nothing else.
ComponentEntry console() {
  ComponentEntry e = package("backup-ui", "Norvane Backup Console", "Console");
  // Only the current-user scope is allowed, and it is chosen, so this card gets no scope choice;
  // the agent's card is the only one that has one.
  e.allow_current_user = true;
  e.current_user = true;
  return e;
}

// SetUp builds the main window, installs the en-US texts into its shared resources, sets the
// version line and creates the native window. Tests then call selection_page to fill the page and
// tree to walk it. tree also stores root, which later fragment-root calls depend on, so tree must
// run before root is used.
class MainWindowUia : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = norvane::ui::new_main_window();
    ASSERT_TRUE(made.has_value());
    // The fixture holds the window through this pointer; TearDown resets it, and one test resets
    // it early to see providers outlive the window.
    main = *made;
    texts = norvane::localized_ui_texts({"en-US"});
    // A copy is kept so expectations compare against the same localized labels the window shows.
    main->shared_globals()->resources.texts = texts;
    main->set_setup_version("Setup 10.3.20709.1507");
    // Providers, HWNDs and screen coordinates all need the native window, so every test starts
    // with it created.
    ASSERT_TRUE(window().create_native().has_value());
  }
  void TearDown() override { main.reset(); }

  tk::Window& window() { return main->window(); }
  // Fills the page with two component cards (agent, console) and two dependency rows, allows
  // Install, and updates so the layout is in place before any provider is read.
  void selection_page() {
    rows = tk::make_vector_model<ComponentEntry>(std::vector<ComponentEntry>{agent(), console()});
    main->set_component_rows(rows);
    deps = tk::make_vector_model<DependencyEntry>(std::vector<DependencyEntry>{
        DependencyEntry{"dotnet8", "https://dot.example/8", ".NET Runtime 8", false},
         DependencyEntry{"vc", "https://vc.example/", "Microsoft Visual C++ runtime", false}});
    main->set_dependency_rows(deps);
    main->set_install_allowed(true);
    window().update();
  }
  // Updates first so the walk sees the current state, then fetches a fresh root. If there is no
  // root it reports a failure and returns an empty list.
  std::vector<Item> tree() {
    window().update();
    root = root_of(window());
    EXPECT_TRUE(root);
    return root ? walk(root) : std::vector<Item>{};
  }
  // Expects exactly one match. On none it returns a default Item, so the test continues after
  // reporting the error.
  Item only(const std::vector<Item>& items, const std::string& id) {
    auto found = with_id(items, id);
    EXPECT_EQ(found.size(), 1u) << id;
    return found.empty() ? Item{} : found.front();
  }

  std::shared_ptr<norvane::ui::MainWindow> main;
  norvane::ui::UiTexts texts;
  std::shared_ptr<tk::VectorModel<ComponentEntry>> rows;
  std::shared_ptr<tk::VectorModel<DependencyEntry>> deps;
  Provider root;
};

TEST_F(MainWindowUia, SelectionPageTreeHasTheRolesAndLabelsOfItsItems) {
  selection_page();
  const std::vector<Item> items = tree();
  struct Expect {
    const char* id;
    long control_type;
    std::string name;  // empty: not compared
    std::size_t count;
  };
  // Counts follow the data: 2 for parts of every component card, 1 for parts only the agent card
  // has (account, extension, scope choice), 2 for each dependency row's name and link, and 0 for
  // hidden buttons, badges and pages.
  const Expect expected[] = {
      {"version_text", uia::text_control, "Setup 10.3.20709.1507", 1},
      {"select_heading", uia::text_control, texts.select_components_text, 1},
      // Only the Install button that is shown.
      {"install", uia::button_control, texts.install_label, 1},
      {"install_shield", uia::button_control, "", 0},
      {"cancel", uia::button_control, texts.cancel_label, 1},
      {"title", uia::text_control, "", 2},
      {"version", uia::text_control, "", 2},
      {"description", uia::text_control, "", 2},
      {"watermark", uia::text_control, "", 2},
      {"selection_switch", uia::button_control, "", 2},
      {"account_field", uia::edit_control, "", 1},
      {"password_field", uia::edit_control, "", 1},
      {"account_icon", uia::image_control, "", 1},
      {"key_icon", uia::image_control, "", 1},
      // No account check yet: every status icon is transparent.
      {"status_ok", uia::image_control, "", 0},
      {"scope_choice", uia::combo_box_control, "", 1},
      {"extension_title", uia::text_control, "SQL module", 1},
      {"extension_description", uia::text_control, "Backs up SQL databases", 1},
      {"extension_switch", uia::button_control, "", 1},
      {"dependency_block", uia::group_control, "", 1},
      {"dependency_name", uia::text_control, "", 2},
      {"manual_installation", uia::hyperlink_control, texts.manual_installation_text, 2},
      // Hidden pages and parts are not in the tree.
      {"loading_text", uia::text_control, "", 0},
      {"about_title", uia::text_control, "", 0},
      {"finished_title", uia::text_control, "", 0},
      {"progress_bar", uia::progress_bar_control, "", 0},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    const std::vector<Item> found = with_id(items, e.id);
    // The count is asserted before the per-item checks, so an absent or doubled id fails at once
    // with its trace.
    ASSERT_EQ(found.size(), e.count);
    for (const Item& i : found) {
      EXPECT_EQ(i.control_type, e.control_type);
      if (!e.name.empty()) {
        EXPECT_EQ(i.name, e.name);
      }
    }
  }
  // Texts are named by their text; hidden badges are not there.
  EXPECT_TRUE(find(items, uia::text_control, "Norvane Backup Agent"));
  EXPECT_TRUE(find(items, uia::text_control, "Agent" + std::string(56, ' ') + "."));
  EXPECT_TRUE(find(items, uia::text_control, "TESTING"));
  EXPECT_FALSE(find(items, uia::text_control, "UNSTABLE"));
  EXPECT_TRUE(find(items, uia::text_control, ".NET Runtime 8"));
  EXPECT_TRUE(find(items, uia::text_control, texts.this_user_only_label));
  // The dependency rows sit inside their group; the page's items at the top.
  const Item block = only(items, "dependency_block");
  for (const Item& name : with_id(items, "dependency_name")) {
    // One level below the group, and the group is their navigated parent, so the group is an item
    // of its own in the tree.
    EXPECT_EQ(name.depth, block.depth + 1);
    EXPECT_EQ(string_property(navigate(name.provider, NavigateDirection_Parent), UIA_AutomationIdPropertyId),
              "dependency_block");
  }
  // Depth 0 means Install sits directly under the root; its containing layouts do not appear as
  // items.
  EXPECT_EQ(only(items, "install").depth, 0);
  // The root has no parent and reports the window control type.
  EXPECT_FALSE(navigate(root, NavigateDirection_Parent));
  EXPECT_EQ(int_property(root, UIA_ControlTypePropertyId), uia::window_control);
}

// Navigation steps from neighbour to neighbour; it must give the same
// children as listing them, in both directions, hidden parts and elements
// without a role in between.
TEST_F(MainWindowUia, NeighboursGiveTheSameChildrenAsTheList) {
  selection_page();
  // Needing elevation hides the plain Install button, so a hidden part lies among the siblings
  // that neighbour navigation must step over.
  main->set_needs_elevation(true);
  window().update();
  namespace a11y = tk::accessibility;
  // A depth-first stack seeded with nullptr, which children_of and edge_child take to mean the
  // window's top.
  std::vector<const tk::Element*> parents{nullptr};
  std::size_t seen = 0;
  while (!parents.empty()) {
    const tk::Element* p = parents.back();
    parents.pop_back();
    const std::vector<tk::Element*> listed = a11y::children_of(window(), p);
    std::vector<tk::Element*> forward, backward;
    for (tk::Element* c = a11y::edge_child(window(), p, true); c; c = a11y::sibling_of(*c, true)) forward.push_back(c);
    // The backward walk starts at the last child and inserts at the front, so its vector ends up
    // in the same order as the listed children.
    for (tk::Element* c = a11y::edge_child(window(), p, false); c; c = a11y::sibling_of(*c, false))
      backward.insert(backward.begin(), c);
    EXPECT_EQ(forward, listed);
    EXPECT_EQ(backward, listed);
    for (tk::Element* c : listed) {
      // Each listed child must lead back to the parent it was listed under, so parent and child
      // navigation agree.
      EXPECT_EQ(a11y::parent_of(*c), p);
      parents.push_back(c);
    }
    seen += listed.size();
  }
  // A total over the whole tree; more than 25 shows the walk went below the top level instead of
  // stopping early.
  EXPECT_GT(seen, 25u);
}

TEST_F(MainWindowUia, PatternsFollowTheRoles) {
  selection_page();
  const std::vector<Item> items = tree();
  struct Case {
    const char* id;
    // An offered value of 0 means no pattern is required; the refused pattern must answer S_OK
    // with no provider, not an error code.
    PATTERNID offered, refused;
  };
  const Case cases[] = {
      {"install", UIA_InvokePatternId, UIA_TogglePatternId},
      {"version_text", UIA_InvokePatternId, UIA_ValuePatternId},
      {"manual_installation", UIA_InvokePatternId, UIA_ValuePatternId},
      {"selection_switch", UIA_TogglePatternId, UIA_InvokePatternId},
      {"account_field", UIA_ValuePatternId, UIA_InvokePatternId},
      {"scope_choice", UIA_ExpandCollapsePatternId, UIA_ValuePatternId},
      {"scope_choice", UIA_SelectionPatternId, UIA_TogglePatternId},
      {"title", 0, UIA_InvokePatternId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Provider p = with_id(items, c.id).front().provider;
    ComPtr<IUnknown> got;
    if (c.offered) {
      EXPECT_EQ(p->GetPatternProvider(c.offered, &got), S_OK);
      EXPECT_TRUE(got);
    }
    got.Reset();
    // Got is cleared first so a provider left over from the offered check cannot make this pass.
    EXPECT_EQ(p->GetPatternProvider(c.refused, &got), S_OK);
    EXPECT_FALSE(got);
  }
}

TEST_F(MainWindowUia, InstallFoundByNameIsInvokedOnlyWhileEnabled) {
  selection_page();
  int clicks = 0;
  main->on_install_clicked([&] { ++clicks; });
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    main->set_install_allowed(allowed);
    const std::vector<Item> items = tree();
    // Found by its localized label, as a screen reader user would find it, not by its automation
    // id.
    const Item* install = find(items, uia::button_control, texts.install_label);
    ASSERT_TRUE(install);
    EXPECT_EQ(bool_property(install->provider, UIA_IsEnabledPropertyId), allowed);
    auto invoke = pattern<uia::IInvokeProvider>(install->provider, UIA_InvokePatternId, uia::iid_invoke);
    ASSERT_TRUE(invoke);
    const int before = clicks;
    // While disabled, Invoke returns UIA_E_ELEMENTNOTENABLED and the click callback does not run.
    EXPECT_EQ(invoke->Invoke(), allowed ? S_OK : static_cast<HRESULT>(UIA_E_ELEMENTNOTENABLED));
    EXPECT_EQ(clicks, before + (allowed ? 1 : 0));
  }
}

TEST_F(MainWindowUia, LinkAndVersionTextAreInvokedThroughTheirClickAreas) {
  selection_page();
  std::vector<std::string> opened;
  // Records addresses instead of opening them, so the test can see which link was followed.
  main->shared_globals()->resources.open_url = [&](std::string url) { opened.push_back(url); };
  std::vector<Item> items = tree();
  auto invoke_first = [&](const char* id) {
    auto invoke = pattern<uia::IInvokeProvider>(with_id(items, id).front().provider, UIA_InvokePatternId,
                                                uia::iid_invoke);
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->Invoke(), S_OK);
  };
  invoke_first("manual_installation");
  // The first link belongs to the first dependency row, so its address is the only one opened.
  EXPECT_EQ(opened, std::vector<std::string>{"https://dot.example/8"});
  // The link's address is not exposed.
  for (const Item& link : with_id(items, "manual_installation"))
    EXPECT_EQ(property(link.provider, UIA_ValueValuePropertyId).vt, VT_EMPTY);

  // Invoking the version text opens the about page; the rebuilt tree then holds the about title
  // and no Install, because the selection page is hidden.
  invoke_first("version_text");
  EXPECT_TRUE(main->about_open());
  items = tree();
  EXPECT_EQ(with_id(items, "about_title").size(), 1u);
  EXPECT_EQ(with_id(items, "install").size(), 0u);
}

TEST_F(MainWindowUia, ProgressValueFollowsTheProgressView) {
  // Switches straight to the progress page, with no selection page set up.
  main->set_page(norvane::ui::Page::Progress);
  for (float progress : {0.f, 0.42f, 1.f}) {
    main->set_progress(progress);
    // A fresh tree each round, so the bar's provider reflects the value just set.
    const Item bar = only(tree(), "progress_bar");
    ASSERT_EQ(bar.control_type, uia::progress_bar_control);
    auto range = pattern<uia::IRangeValueProvider>(bar.provider, UIA_RangeValuePatternId, uia::iid_range_value);
    ASSERT_TRUE(range);
    double value = -1, maximum = -1, minimum = -1;
    BOOL read_only = FALSE;
    EXPECT_EQ(range->get_Value(&value), S_OK);
    range->get_Maximum(&maximum);
    range->get_Minimum(&minimum);
    range->get_IsReadOnly(&read_only);
    // The 0 to 1 progress maps to 0 to 100, so 0.42 reads as 42 both through the pattern and
    // through the property.
    EXPECT_NEAR(value, progress * 100.0, 1e-3);
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, 100.0);
    EXPECT_TRUE(read_only);
    EXPECT_NEAR(property(bar.provider, UIA_RangeValueValuePropertyId).dblVal, progress * 100.0, 1e-3);
  }
}

// The agent card starts selected. The first round turns it off and the second turns it back on,
// each time checking the state before and after and the numeric toggle-state property (0 off, 1
// on).
TEST_F(MainWindowUia, TogglingACardSwitchSelectsThroughTheCard) {
  selection_page();
  std::vector<ComponentEntry> toggled;
  main->on_component_toggled([&](ComponentEntry e) { toggled.push_back(e); });
  for (bool expected_after : {false, true}) {
    // The first switch is the agent's card, row 0, because rows keep model order.
    const Item sw = with_id(tree(), "selection_switch").front();
    auto toggle = pattern<uia::IToggleProvider>(sw.provider, UIA_TogglePatternId, uia::iid_toggle);
    ASSERT_TRUE(toggle);
    uia::ToggleState state{};
    toggle->get_ToggleState(&state);
    EXPECT_EQ(state, expected_after ? uia::ToggleState_Off : uia::ToggleState_On);
    EXPECT_EQ(toggle->Toggle(), S_OK);
    window().update();
    toggle->get_ToggleState(&state);
    EXPECT_EQ(state, expected_after ? uia::ToggleState_On : uia::ToggleState_Off);
    EXPECT_EQ(int_property(sw.provider, UIA_ToggleToggleStatePropertyId), expected_after ? 1 : 0);
  }
  // Each toggle reports the whole entry, off then on, and row 0 ends selected again.
  ASSERT_EQ(toggled.size(), 2u);
  EXPECT_FALSE(toggled[0].selected);
  EXPECT_TRUE(toggled[1].selected);
  EXPECT_EQ(rows->row_data(0)->selected, true);
}

TEST_F(MainWindowUia, PasswordFieldNeverGivesItsText) {
  selection_page();
  const std::vector<Item> items = tree();
  const Item account = only(items, "account_field");
  const Item password = only(items, "password_field");
  EXPECT_FALSE(bool_property(account.provider, UIA_IsPasswordPropertyId));
  EXPECT_TRUE(bool_property(password.provider, UIA_IsPasswordPropertyId));
  EXPECT_EQ(string_property(account.provider, UIA_ValueValuePropertyId), "alice");
  // The password's value property is empty and its pattern's get_Value fails with no string, while
  // the account field gives its text.
  EXPECT_EQ(property(password.provider, UIA_ValueValuePropertyId).vt, VT_EMPTY);

  auto value = pattern<uia::IValueProvider>(password.provider, UIA_ValuePatternId, uia::iid_value);
  ASSERT_TRUE(value);
  BSTR text = nullptr;
  EXPECT_TRUE(FAILED(value->get_Value(&text)));
  EXPECT_EQ(text, nullptr);
  // No item's name may contain the password either.
  for (const Item& i : items) EXPECT_EQ(i.name.find("s3cret"), std::string::npos) << i.automation_id;

  // Writing is typing: the row learns the new password.
  std::vector<ComponentEntry> changed;
  main->on_credentials_changed([&](ComponentEntry e) { changed.push_back(e); });
  // SetValue goes through as typing: the credentials callback fires once with the new password and
  // the account unchanged.
  EXPECT_EQ(value->SetValue(L"n3w"), S_OK);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].password, "n3w");
  EXPECT_EQ(changed[0].account, "alice");
}

TEST_F(MainWindowUia, ScopeChoiceOffersItsRowsAsSelection) {
  selection_page();
  std::vector<ComponentEntry> toggled;
  main->on_component_toggled([&](ComponentEntry e) { toggled.push_back(e); });
  const Item combo = only(tree(), "scope_choice");
  auto selection = pattern<uia::ISelectionProvider>(combo.provider, UIA_SelectionPatternId, uia::iid_selection);
  ASSERT_TRUE(selection);
  SAFEARRAY* chosen = nullptr;
  ASSERT_EQ(selection->GetSelection(&chosen), S_OK);
  // Exactly one row is chosen; it is pulled from the safe array as IUnknown and queried for the
  // simple provider before the array is destroyed.
  ASSERT_EQ(chosen->rgsabound[0].cElements, 1u);
  IUnknown** data = nullptr;
  SafeArrayAccessData(chosen, reinterpret_cast<void**>(&data));
  Provider current;
  data[0]->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(current.GetAddressOf()));
  SafeArrayUnaccessData(chosen);
  SafeArrayDestroy(chosen);
  EXPECT_EQ(int_property(current, UIA_ControlTypePropertyId), uia::list_item_control);
  // The chosen row's name equals the combo box's own name, so the box is named after its current
  // choice.
  EXPECT_EQ(string_property(current, UIA_NamePropertyId), combo.name);

  // The other row, chosen as a user would.
  Provider other = navigate(current, NavigateDirection_NextSibling);
  // The other row may lie on either side of the chosen one, so both directions are tried.
  if (!other) other = navigate(current, NavigateDirection_PreviousSibling);
  ASSERT_TRUE(other);
  auto item = pattern<uia::ISelectionItemProvider>(other, UIA_SelectionItemPatternId, uia::iid_selection_item);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Select(), S_OK);
  ASSERT_EQ(toggled.size(), 1u);
  // Selecting the other row switches the agent's scope to the current user, which the toggle
  // callback reports once.
  EXPECT_TRUE(toggled[0].current_user);
  BOOL selected = FALSE;
  item->get_IsSelected(&selected);
  EXPECT_TRUE(selected);
}

// The window's popup layer lets the scope box drop its list for a client as
// it does for a click; collapsing leaves the choice as it was.
TEST_F(MainWindowUia, ScopeChoiceExpandsAndCollapsesItsList) {
  selection_page();
  std::vector<ComponentEntry> toggled;
  main->on_component_toggled([&](ComponentEntry e) { toggled.push_back(e); });
  const Item combo = only(tree(), "scope_choice");
  auto expand = pattern<uia::IExpandCollapseProvider>(combo.provider, UIA_ExpandCollapsePatternId,
                                                       uia::iid_expand_collapse);
  ASSERT_TRUE(expand);
  uia::ExpandCollapseState state{};
  // Two rounds show the list opens again after being collapsed.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(expand->Expand(), S_OK) << round;
    window().update();
    ASSERT_EQ(expand->get_ExpandCollapseState(&state), S_OK);
    EXPECT_EQ(state, uia::ExpandCollapseState_Expanded) << round;
    EXPECT_EQ(expand->Collapse(), S_OK) << round;
    window().update();
    expand->get_ExpandCollapseState(&state);
    EXPECT_EQ(state, uia::ExpandCollapseState_Collapsed) << round;
  }
  // Opening and closing changed nothing: no toggle was reported and row 0 keeps its all-users
  // scope.
  EXPECT_TRUE(toggled.empty());
  EXPECT_FALSE(rows->row_data(0)->current_user);
}

TEST_F(MainWindowUia, KeyboardFocusIsReportedAndSet) {
  selection_page();
  const std::vector<Item> items = tree();
  const Item cancel = only(items, "cancel");
  const Item heading = only(items, "select_heading");
  EXPECT_TRUE(bool_property(cancel.provider, UIA_IsKeyboardFocusablePropertyId));
  EXPECT_FALSE(bool_property(heading.provider, UIA_IsKeyboardFocusablePropertyId));
  EXPECT_FALSE(bool_property(cancel.provider, UIA_HasKeyboardFocusPropertyId));

  ComPtr<IRawElementProviderFragment> fragment;
  ASSERT_EQ(cancel.provider.As(&fragment), S_OK);
  EXPECT_EQ(fragment->SetFocus(), S_OK);
  // Setting focus through the provider moves the toolkit's own focus, and the fragment root's
  // GetFocus then reports Cancel.
  EXPECT_EQ(window().focus_element(), window().find("cancel"));
  EXPECT_TRUE(bool_property(cancel.provider, UIA_HasKeyboardFocusPropertyId));
  ComPtr<IRawElementProviderFragmentRoot> top;
  // Root was stored by the tree call above, so it is the current window's fragment root.
  ASSERT_EQ(root.As(&top), S_OK);
  ComPtr<IRawElementProviderFragment> focused;
  ASSERT_EQ(top->GetFocus(&focused), S_OK);
  ASSERT_TRUE(focused);
  Provider focused_simple;
  focused.As(&focused_simple);
  EXPECT_EQ(string_property(focused_simple, UIA_AutomationIdPropertyId), "cancel");

  ASSERT_EQ(heading.provider.As(&fragment), S_OK);
  // A text that cannot take focus refuses with UIA_E_INVALIDOPERATION.
  EXPECT_EQ(fragment->SetFocus(), static_cast<HRESULT>(UIA_E_INVALIDOPERATION));
}

TEST_F(MainWindowUia, RemovedRowsAndAGoneWindowAnswerNotAvailable) {
  selection_page();
  std::vector<Item> items = tree();
  // The last match is the second dependency row, which is erased next.
  const Item second = with_id(items, "dependency_name").back();
  EXPECT_EQ(second.name, "Microsoft Visual C++ runtime");
  deps->erase(1);
  window().update();
  HRESULT hr = S_OK;
  // A provider for a removed row answers UIA_E_ELEMENTNOTAVAILABLE for properties and navigation,
  // and its bounds have zero width.
  property(second.provider, UIA_NamePropertyId, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
  navigate(second.provider, NavigateDirection_Parent, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
  EXPECT_EQ(bounds(second.provider).width, 0);
  items = tree();
  EXPECT_EQ(with_id(items, "dependency_name").size(), 1u);

  // A row that is only hidden is not reachable either while it is hidden.
  const Item install = only(items, "install");
  // Needing elevation hides the Install button, and its provider then answers as if the element
  // were gone.
  main->set_needs_elevation(true);
  window().update();
  property(install.provider, UIA_NamePropertyId, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));

  const Item cancel = only(items, "cancel");
  // Destroying the window makes both element providers and the root answer not available.
  main.reset();
  property(cancel.provider, UIA_NamePropertyId, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
  property(root, UIA_NamePropertyId, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
  navigate(root, NavigateDirection_FirstChild, &hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE));
}

TEST_F(MainWindowUia, BoundingRectanglesAreScreenPixelsAtEveryScale) {
  selection_page();
  HWND hwnd = static_cast<HWND>(window().native_handle());
  for (float scale : {1.f, 1.5f}) {
    SCOPED_TRACE(scale);
    // Each scale is applied before the tree is walked, so the bounds reflect it.
    window().set_scale_factor(scale);
    const std::vector<Item> items = tree();
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    for (const char* id : {"install", "cancel", "version_text"}) {
      const tk::Rect logical = window().find(id)->window_geometry();
      const UiaRect r = bounds(only(items, id).provider);
      // Screen position is the client origin plus logical position times scale; for example,
      // logical x 100 at 1.5 gives origin plus 150. The one-pixel tolerance allows for rounding.
      EXPECT_NEAR(r.left, origin.x + logical.x * scale, 1.0) << id;
      EXPECT_NEAR(r.top, origin.y + logical.y * scale, 1.0) << id;
      EXPECT_NEAR(r.width, logical.width * scale, 1.0) << id;
      EXPECT_NEAR(r.height, logical.height * scale, 1.0) << id;
    }
    // A point inside Cancel finds Cancel.
    const UiaRect c = bounds(only(items, "cancel").provider);
    ComPtr<IRawElementProviderFragmentRoot> top;
    ASSERT_EQ(root.As(&top), S_OK);
    ComPtr<IRawElementProviderFragment> hit;
    // Hit-testing the centre of Cancel's screen rectangle must return Cancel, so hit-testing uses
    // the same scaled coordinates.
    ASSERT_EQ(top->ElementProviderFromPoint(c.left + c.width / 2, c.top + c.height / 2, &hit), S_OK);
    Provider hit_simple;
    ASSERT_TRUE(hit);
    hit.As(&hit_simple);
    EXPECT_EQ(string_property(hit_simple, UIA_AutomationIdPropertyId), "cancel");
  }
}

TEST_F(MainWindowUia, CallsFromAnotherThreadRunOnTheWindowsThread) {
  selection_page();
  const Item cancel = only(tree(), "cancel");
  std::atomic<bool> done = false;
  std::string name;
  HRESULT hr = E_FAIL;
  // The client thread reads a property. The call has to reach the window's thread, so the main
  // thread must keep pumping messages or this read would never finish.
  std::thread client([&] {
    VARIANT v = property(cancel.provider, UIA_NamePropertyId, &hr);
    if (v.vt == VT_BSTR) name = utf8(v.bstrVal);
    VariantClear(&v);
    done = true;
  });
  // The window's thread keeps its messages flowing, as its event loop does.
  while (!done) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Waits up to 10 ms for new input so the loop rechecks done without spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // Joined only after done is set, so hr and name are no longer being written.
  client.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(name, texts.cancel_label);
}

// Events are raised from the window's paint. The test does not listen for
// them; it sends every kind of change through the raising code (Wine's
// structure-change function is a stub that would end the process) and
// checks that the tree still answers afterwards.
TEST_F(MainWindowUia, ChangesAreRaisedFromTheFrameWithoutHarm) {
  selection_page();
  tree();
  HWND hwnd = static_cast<HWND>(window().native_handle());
  // Sending WM_PAINT runs the frame code that raises the change events.
  auto paint = [&] { SendMessageW(hwnd, WM_PAINT, 0, 0); };
  paint();  // takes note of the tree
  // A removed row, a focus move and a changed name all land in one frame.
  deps->erase(0);
  window().set_focus(window().find("cancel"));
  main->set_setup_version("Setup 10.3.20709.1508");
  paint();
  // Selecting row 1's card changes a switch state in the next frame.
  rows->set_row_data(1, [] {
    ComponentEntry e = console();
    e.selected = true;
    return e;
  }());
  paint();
  // The page switch replaces much of the tree; setting progress then changes the bar's value and
  // name.
  main->set_page(norvane::ui::Page::Progress);
  paint();
  main->set_progress(0.5f);
  paint();
  HRESULT hr = E_FAIL;
  // The root still answers after every kind of event has been raised.
  EXPECT_EQ(property(root, UIA_ControlTypePropertyId, &hr).lVal, uia::window_control);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(only(tree(), "progress_bar").name, "50%");
}

// Wine's own UI Automation core reads the providers through its node API
// (the part of it that Wine implements): names, control types and runtime
// ids come through as a system client sees them.
TEST_F(MainWindowUia, TheSystemsCoreReadsTheProviders) {
  // The core is loaded from the system directory and its node functions are looked up by name; all
  // four must exist.
  HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_TRUE(core);
  using NodeFromProvider = HRESULT(WINAPI*)(IRawElementProviderSimple*, HUIANODE*);
  using GetPropertyValue = HRESULT(WINAPI*)(HUIANODE, PROPERTYID, VARIANT*);
  using GetRuntimeId = HRESULT(WINAPI*)(HUIANODE, SAFEARRAY**);
  using NodeRelease = BOOL(WINAPI*)(HUIANODE);
  auto node_from_provider = reinterpret_cast<NodeFromProvider>(reinterpret_cast<void*>(GetProcAddress(core, "UiaNodeFromProvider")));
  auto get_property = reinterpret_cast<GetPropertyValue>(reinterpret_cast<void*>(GetProcAddress(core, "UiaGetPropertyValue")));
  auto get_runtime_id = reinterpret_cast<GetRuntimeId>(reinterpret_cast<void*>(GetProcAddress(core, "UiaGetRuntimeId")));
  auto release = reinterpret_cast<NodeRelease>(reinterpret_cast<void*>(GetProcAddress(core, "UiaNodeRelease")));
  ASSERT_TRUE(node_from_provider && get_property && get_runtime_id && release);

  selection_page();
  const std::vector<Item> items = tree();
  std::vector<std::vector<int>> ids;
  for (const char* id : {"install", "cancel"}) {
    SCOPED_TRACE(id);
    const Item item = only(items, id);
    HUIANODE node = nullptr;
    // Each provider is wrapped in a core node, which is read the way a system client would read it
    // and released at the end.
    ASSERT_EQ(node_from_provider(item.provider.Get(), &node), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(get_property(node, UIA_NamePropertyId, &v), S_OK);
    // A name that does not come back as a string is compared as empty, so the mismatch is reported
    // instead of crashing.
    EXPECT_EQ(v.vt == VT_BSTR ? utf8(v.bstrVal) : std::string(), item.name);
    VariantClear(&v);
    ASSERT_EQ(get_property(node, UIA_ControlTypePropertyId, &v), S_OK);
    EXPECT_EQ(v.vt == VT_I4 ? v.lVal : -1, uia::button_control);
    SAFEARRAY* runtime = nullptr;
    ASSERT_EQ(get_runtime_id(node, &runtime), S_OK);
    ASSERT_TRUE(runtime);
    int* data = nullptr;
    SafeArrayAccessData(runtime, reinterpret_cast<void**>(&data));
    // The runtime id's ints are copied out before the array is destroyed.
    ids.emplace_back(data, data + runtime->rgsabound[0].cElements);
    SafeArrayUnaccessData(runtime);
    SafeArrayDestroy(runtime);
    release(node);
  }
  // Distinct elements, distinct ids.
  EXPECT_NE(ids[0], ids[1]);
}

}  // namespace
