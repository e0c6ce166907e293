// The selection page's rows and rules, from a context built by hand.
#include <gtest/gtest.h>

#include <optional>

#include "view/component_rows.hpp"
#include "view/selection_rules.hpp"

namespace norvane {
namespace {

// Builds a manifest that allows both scopes, channel Testing and version 10.3.5, with a single
// component. Its register_account flag follows the argument. Text maps use the "" key, so every
// reader of a title finds the fallback entry.
PackageManifest package(std::string id, bool register_account = false) {
  PackageManifest m;
  m.id = id;
  m.title = {{"", id + " title"}};
  m.short_title = {{"", id + " short"}};
  m.description = {{"", id + " description"}};
  m.version = "10.3.5";
  m.color = "#1565c0";
  m.channel = Channel::Testing;
  m.allow_system = true;
  m.allow_current_user = true;
  PackageComponent component;
  component.register_account = register_account;
  m.components.push_back(component);
  return m;
}

// Wraps a version into the Own alternative of InstalledState. The second field is always true
// here.
InstalledState own(std::string version) { return {InstalledState::Own{std::move(version), true}}; }

TEST(ComponentRows, VersionRuleForEveryInstalledState) {
  EXPECT_EQ(version_texts(nullptr, "10.3.5").upgrade_from, "");  // no lookup result
  struct Case {
    InstalledState installed;
    const char* offered;
    const char* upgrade_from;
    const char* reinstall_version;
  } cases[] = {
      {{InstalledState::None{}}, "10.3.5", "", ""},
      {own("10.3.4"), "10.3.5", "10.3.4", ""},
      {own("10.3.5"), "10.3.5", "", "10.3.5"},
      {own("10.3.5.0"), "10.3.5", "", "10.3.5.0"},  // a missing group counts as 0
      {own("10.10"), "10.9", "", "10.10"},          // a newer version is installed
      {{InstalledState::Legacy{.version = "9.1"}}, "10.3.5", "9.1", ""},
      {own("10.3-beta"), "10.3.5", "", ""},  // not a version: neither text
      {own("10.3.4"), "latest", "", ""},
  };
  for (const Case& c : cases) {
    VersionTexts got = version_texts(&c.installed, c.offered);
    EXPECT_EQ(got.upgrade_from, c.upgrade_from) << c.offered;
    EXPECT_EQ(got.reinstall_version, c.reinstall_version) << c.offered;
  }
}

// Whatever alpha the input carries (0.9, 00), row_tint always replaces it with 0x40. Input that
// does not parse falls back to orange ff8c00, and so does a five-digit hex.
TEST(ComponentRows, TintTakesAlpha40AndFallsBackToOrange) {
  struct Case {
    const char* text;
    tk::Color expected;
  } cases[] = {
      {"#1565c0", {0x15, 0x65, 0xc0, 0x40}},
      {"rgba(46, 160, 67, 0.9)", {46, 160, 67, 0x40}},
      {"#00000000", {0, 0, 0, 0x40}},
      {"not a colour", {0xff, 0x8c, 0x00, 0x40}},
      {"", {0xff, 0x8c, 0x00, 0x40}},
      {"#12345", {0xff, 0x8c, 0x00, 0x40}},
  };
  for (const Case& c : cases) EXPECT_EQ(row_tint(c.text), c.expected) << c.text;
}

// The context is built so that each row field can be traced to one source. backup is installed as
// 10.3.4 and not in the selection. backup-ui is selected per user, has a French-only title, an
// unparseable colour and no all-users scope.
TEST(ComponentRows, RowsFollowTheContext) {
  InstallerContext context;
  context.packages = {package("backup", true), package("backup-ui")};
  context.packages[1].title = {{"fr", "seulement en français"}};  // nothing for an English user
  context.packages[1].color = "teal-ish";
  context.packages[1].allow_system = false;
  context.installed = {{"backup", own("10.3.4")}};
  context.selection = {{"backup-ui", true}};
  PackageExtensionManifest vss;
  vss.title = {{"", "Shadow copies"}};
  vss.description = {{"", "Backs up open files"}};
  context.extensions["backup"]["vss"] = vss;
  // Any key at all should set has_auth_key on every row; the bytes themselves do not matter.
  context.authentication_key = Bytes{1, 2, 3};

  std::vector<ui::ComponentEntry> rows = component_rows(context);
  ASSERT_EQ(rows.size(), 2u);
  const ui::ComponentEntry& agent = rows[0];
  EXPECT_EQ(agent.id, "backup");
  EXPECT_EQ(agent.title, "backup title");
  EXPECT_EQ(agent.short_title, "backup short");
  EXPECT_EQ(agent.description, "backup description");
  EXPECT_EQ(agent.version, "10.3.5");
  EXPECT_EQ(agent.upgrade_from, "10.3.4");
  // Channel::Testing reaches the row as the integer 1.
  EXPECT_EQ(agent.channel, 1);
  // Follows the component's register_account flag, as set through package(…, true).
  EXPECT_TRUE(agent.needs_account);
  EXPECT_TRUE(agent.has_auth_key);
  // backup has no selection entry, so it is off and shows no per-user scope.
  EXPECT_FALSE(agent.selected);
  EXPECT_FALSE(agent.current_user);
  EXPECT_EQ(agent.account, "");
  EXPECT_EQ(agent.password, "");
  ASSERT_EQ(agent.extensions->row_count(), 1u);
  // Each entry under context.extensions for the package id becomes one extension row.
  EXPECT_EQ(*agent.extensions->row_data(0), (ui::ExtensionEntry{"Backs up open files", "vss", "Shadow copies", true}));

  const ui::ComponentEntry& console = rows[1];
  // The only title is in French, so the row title comes out empty rather than falling back to it.
  EXPECT_EQ(console.title, "");
  EXPECT_EQ(console.tint, (tk::Color{0xff, 0x8c, 0x00, 0x40}));
  EXPECT_TRUE(console.selected);
  EXPECT_TRUE(console.current_user);
  // allow_system = false is what clears allow_all_users.
  EXPECT_FALSE(console.allow_all_users);
  EXPECT_TRUE(console.allow_current_user);
  EXPECT_FALSE(console.needs_account);
  EXPECT_EQ(console.extensions->row_count(), 0u);
  EXPECT_EQ(console.upgrade_from, "");
  EXPECT_EQ(console.reinstall_version, "");
}

// In the selection map, each value is the per-user flag. true needs no elevation. false means all
// users, and that needs elevation unless the process is already elevated. Selecting backup, whose
// component registers an account, blocks Install until context.verified is set. An empty selection
// never allows Install.
TEST(SelectionRules, ElevationAndInstallButtonFollowTheSelection) {
  InstallerContext context;
  context.packages = {package("backup", true), package("backup-ui")};
  struct Case {
    const char* name;
    std::map<std::string, bool> selection;
    bool elevated;
    bool verified;
    bool needs_elevation;
    bool install_allowed;
  } cases[] = {
      {"nothing selected", {}, false, false, false, false},
      {"per-user package only", {{"backup-ui", true}}, false, false, false, true},
      {"all-users package", {{"backup-ui", false}}, false, false, true, true},
      {"already elevated", {{"backup-ui", false}}, true, false, false, true},
      {"account not verified", {{"backup", true}}, false, false, false, false},
      {"account verified", {{"backup", true}}, false, true, false, true},
  };
  // No package has dependencies, so every case must produce zero rows. Only the two flags vary.
  for (const Case& c : cases) {
    context.selection = c.selection;
    context.verified = c.verified;
    DependencyView view = dependency_view(context, c.elevated);
    EXPECT_TRUE(view.rows.empty()) << c.name;
    EXPECT_EQ(view.needs_elevation, c.needs_elevation) << c.name;
    EXPECT_EQ(view.install_allowed, c.install_allowed) << c.name;
  }
}

// Wine has no .NET runtime, so a package that needs one gets a dependency row,
// which is installed for all users.
TEST(SelectionRules, PackageTogglesChangeDependenciesExtensionTogglesDoNot) {
  InstallerContext context;
  context.packages = {package("backup"), package("backup-ui")};
  context.packages[0].dependencies = {"dotnet8"};
  context.selection = {{"backup-ui", true}};
  context.selected_extensions = {{"backup", "vss"}};
  // backup is not selected yet, so its dotnet8 dependency does not show up.
  DependencyView before = dependency_view(context, false);
  EXPECT_TRUE(before.rows.empty());
  EXPECT_FALSE(before.needs_elevation);

  // Switching an extension off removes its (package, extension) pair; switching it on again puts
  // the pair back. Neither toggle changes the dependency rows or whether Install is allowed.
  apply_extension_toggle(context, "backup", "vss", false);
  EXPECT_TRUE(context.selected_extensions.empty());
  DependencyView after_extension = dependency_view(context, false);
  EXPECT_EQ(after_extension.rows, before.rows);
  EXPECT_EQ(after_extension.install_allowed, before.install_allowed);
  apply_extension_toggle(context, "backup", "vss", true);
  EXPECT_EQ(context.selected_extensions, (std::set<PackageExtensionId>{{"backup", "vss"}}));

  // component_row builds the row as the page would show it. The test then flips selected and
  // current_user the way a click would before handing it back.
  ui::ComponentEntry row = component_row(context, context.packages[0]);
  row.selected = true;
  row.current_user = true;  // the package per user, its runtime still for all users
  // Selecting backup per user adds {"backup", true}. The dotnet8 runtime it depends on still makes
  // the view ask for elevation.
  apply_component_toggle(context, row);
  EXPECT_EQ(context.selection, (std::map<std::string, bool>{{"backup", true}, {"backup-ui", true}}));
  DependencyView with_runtime = dependency_view(context, false);
  ASSERT_EQ(with_runtime.rows.size(), 1u);
  EXPECT_EQ(with_runtime.rows[0].id, "dotnet8");
  EXPECT_EQ(with_runtime.rows[0].name, ".NET Runtime 8.0");
  // The installer address is only checked for the package path and the AMD64 architecture query.
  EXPECT_NE(with_runtime.rows[0].installer_url.find("/dotnet8/?arch=AMD64"), std::string::npos);
  EXPECT_FALSE(with_runtime.rows[0].installed);
  EXPECT_TRUE(with_runtime.needs_elevation);

  row.current_user = false;  // the scope choice replaces the earlier value
  // A second toggle of a row that is still selected overwrites the stored scope instead of adding
  // a second entry.
  apply_component_toggle(context, row);
  EXPECT_FALSE(context.selection.at("backup"));
  row.selected = false;
  // Deselecting erases the map entry, so the runtime row goes away too.
  apply_component_toggle(context, row);
  EXPECT_EQ(context.selection, (std::map<std::string, bool>{{"backup-ui", true}}));
  EXPECT_TRUE(dependency_view(context, false).rows.empty());
}

// Both packages register an account, so both rows start with has_auth_key. Only rows[1] is edited.
TEST(SelectionRules, TypedCredentialsDropTheKeyAndClearOneRow) {
  InstallerContext context;
  context.packages = {package("backup", true), package("backup-ui", true)};
  context.account = "configured";
  context.password = "stored";
  context.authentication_key = Bytes{9, 9};
  std::vector<ui::ComponentEntry> rows = component_rows(context);
  ASSERT_TRUE(rows[0].has_auth_key && rows[1].has_auth_key);

  ui::ComponentEntry edited = rows[1];
  edited.account = "typed";
  edited.password = "";
  auto now = std::chrono::system_clock::now();
  // apply_credentials copies the row's account and password into the context and stamps changed_at
  // with the given time. It drops the stored key even though the typed password is empty.
  apply_credentials(context, edited, now);
  EXPECT_EQ(context.account, "typed");
  EXPECT_EQ(context.password, "");
  EXPECT_EQ(context.changed_at, now);
  EXPECT_FALSE(context.authentication_key);

  // clear_auth_key_flag clears the flag on the row with that id only. It returns false when no row
  // has the id.
  EXPECT_TRUE(clear_auth_key_flag(rows, "backup-ui"));
  EXPECT_TRUE(rows[0].has_auth_key);
  EXPECT_FALSE(rows[1].has_auth_key);
  EXPECT_FALSE(clear_auth_key_flag(rows, "nothing"));
}

// A package allowed in one scope only must never be installed in the other,
// whatever the selection or the toggled row says.
TEST(SelectionRules, ScopeIsAlwaysOneThePackageAllows) {
  // Each case is: allowed scopes, the manifest default, the stored per-user flag (if any), the
  // flag the row carries when switched back on, and the per-user result expected both from
  // component_rows and after the toggles.
  struct Case {
    bool system, user, default_user;
    std::optional<bool> selected_as;  // the selection's flag; none: not selected
    bool toggled_as;                  // the row's flag when switched on
    bool expected;
  } cases[] = {
      {false, true, false, std::nullopt, false, true},  // only this user
      {false, true, false, false, false, true},
      {true, false, true, std::nullopt, true, false},  // only all users
      {true, false, false, true, true, false},
      {true, true, false, std::nullopt, false, false},  // both: the default, then the choice
      {true, true, true, std::nullopt, true, true},
      {true, true, true, false, false, false},
      {true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    // value_or(2) prints 2 for "not selected", so traces of the three selection states differ.
    SCOPED_TRACE(testing::Message() << c.system << c.user << c.default_user << c.selected_as.value_or(2)
                                    << c.toggled_as);
    InstallerContext context;
    context.packages.push_back(package("p"));
    context.packages[0].allow_system = c.system;
    context.packages[0].allow_current_user = c.user;
    context.packages[0].default_current_user = c.default_user;
    // With both scopes allowed, a stored entry overrides default_current_user. {true, true, true,
    // false} therefore expects false, not the default.
    if (c.selected_as) context.selection["p"] = *c.selected_as;
    ui::ComponentEntry row = component_rows(context)[0];
    EXPECT_EQ(row.current_user, c.expected);
    // Switched off, then on again with the flag the row carried.
    row.selected = false;
    // Switching off and on again must end in a scope the package allows. When only one scope is
    // allowed, toggled_as is overridden; otherwise it wins.
    apply_component_toggle(context, row);
    row.selected = true;
    row.current_user = c.toggled_as;
    apply_component_toggle(context, row);
    EXPECT_EQ(context.selection.at("p"), c.expected);
  }
}

}  // namespace
}  // namespace norvane
