/*
 * Checks installed_state against real registry keys. A package's own uninstall entry is looked up
 * under HKCU and HKLM by compact_product_name, and it counts only if it has a DisplayVersion. A
 * legacy entry is found either at an explicit path or by a wildcard search on DisplayName, and an
 * own entry always takes precedence over it. Each fixture key is scoped, so the tests start and
 * end without these entries.
 */
#include <gtest/gtest.h>

#include "package/installed_state.hpp"
#include "support/package_test_support.hpp"

namespace norvane {
namespace {

const std::string uninstall = std::string(uninstall_key_path);

PackageManifest package(bool current_user, bool system) {
  PackageManifest manifest;
  manifest.id = "norvane-test-package";
  manifest.compact_product_name = "NorvaneTestPackage";
  manifest.allow_current_user = current_user;
  manifest.allow_system = system;
  return manifest;
}

class InstalledStateTest : public testing::Test {
 protected:
  test::ScopedKey user_{RegistryRoot::CurrentUser, uninstall + "\\NorvaneTestPackage"};
  test::ScopedKey machine_{RegistryRoot::LocalMachine, uninstall + "\\NorvaneTestPackage"};
  test::ScopedKey legacy_{RegistryRoot::CurrentUser, "Software\\NorvaneTestLegacy"};
};

TEST_F(InstalledStateTest, OwnEntryNeedsADisplayVersion) {
  // With no entry, or with an entry that has only InstallLocation, the state is empty.
  EXPECT_EQ(installed_state(package(true, true)), InstalledState{});
  ASSERT_TRUE(user_.key().set_string("InstallLocation", "C:\\x"));
  EXPECT_EQ(installed_state(package(true, true)), InstalledState{});

  ASSERT_TRUE(machine_.key().set_string("DisplayVersion", "1.0"));
  // A machine entry gives Own with the flag true. When a user entry also exists it wins and the
  // flag is false.
  EXPECT_EQ(installed_state(package(true, true)), (InstalledState{InstalledState::Own{"1.0", true}}));
  ASSERT_TRUE(user_.key().set_string("DisplayVersion", "2.0"));
  EXPECT_EQ(installed_state(package(true, true)), (InstalledState{InstalledState::Own{"2.0", false}}));
  // Scopes the package does not allow are not looked at.
  EXPECT_EQ(installed_state(package(false, true)), (InstalledState{InstalledState::Own{"1.0", true}}));
  EXPECT_EQ(installed_state(package(false, false)), InstalledState{});

  auto entry = read_uninstall_entry(RegistryRoot::CurrentUser, uninstall + "\\NorvaneTestPackage");
  ASSERT_TRUE(entry);
  // Fields the entry lacks come back as empty strings.
  EXPECT_EQ(*entry, (UninstallEntry{"2.0", "C:\\x", "", ""}));
  // false maps to CurrentUser and true to LocalMachine, under the same uninstall path.
  EXPECT_EQ(uninstall_key(false), (std::pair{RegistryRoot::CurrentUser, uninstall}));
  EXPECT_EQ(uninstall_key(true), (std::pair{RegistryRoot::LocalMachine, uninstall}));
}

TEST_F(InstalledStateTest, LegacyEntryByPath) {
  auto old = legacy_.key().create_subkey("Old");
  ASSERT_TRUE(old);
  ASSERT_TRUE(old->set_string("DisplayVersion", "9.1"));
  ASSERT_TRUE(old->set_string("UninstallString", "\"C:\\Program Files\\Old\\unins.exe\" /S"));
  ASSERT_TRUE(old->set_string("QuietUninstallString", "C:\\Old\\unins.exe /quiet /x"));
  PackageManifest manifest = package(true, false);
  manifest.legacy_uninstall_path = "Software\\NorvaneTestLegacy\\Old";
  manifest.auto_uninstall_legacy = true;

  auto state = installed_state(manifest);
  ASSERT_TRUE(state) << state.error().debug();
  ASSERT_NE(state->legacy(), nullptr);
  const auto& legacy = *state->legacy();
  EXPECT_EQ(legacy.version, "9.1");
  // A quoted program is unquoted and its arguments keep their leading space (" /S"). An unquoted
  // line splits at the first space, which is dropped ("/quiet /x").
  EXPECT_EQ(legacy.uninstall, (SplitCommandLine{"C:\\Program Files\\Old\\unins.exe", " /S"}));
  EXPECT_EQ(legacy.quiet_uninstall, (SplitCommandLine{"C:\\Old\\unins.exe", "/quiet /x"}));
  EXPECT_EQ(legacy.root, RegistryRoot::CurrentUser);
  EXPECT_EQ(legacy.key, "Software\\NorvaneTestLegacy\\Old");
  EXPECT_FALSE(legacy.all_users);
  EXPECT_TRUE(legacy.auto_uninstall);

  // The own entry wins over a legacy one.
  ASSERT_TRUE(user_.key().set_string("DisplayVersion", "10.0"));
  EXPECT_NE(installed_state(manifest)->own(), nullptr);
}

TEST_F(InstalledStateTest, LegacyEntryByValueSearch) {
  // Subkeys B and C both carry "Old Product". The test expects B, with version 2.
  for (const auto& [name, product, version] : {std::tuple{"A", "Something else", "1"}, std::tuple{"B", "Old Product", "2"},
                                               std::tuple{"C", "Old Product", "3"}}) {
    auto key = legacy_.key().create_subkey(name);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_string("DisplayName", product));
    ASSERT_TRUE(key->set_string("DisplayVersion", version));
  }
  PackageManifest manifest = package(true, false);
  manifest.legacy_uninstall_path = "Software\\NorvaneTestLegacy\\*";
  manifest.legacy_uninstall_value = "*=Old Product";
  auto state = installed_state(manifest);
  ASSERT_TRUE(state) << state.error().debug();
  ASSERT_NE(state->legacy(), nullptr);
  EXPECT_EQ(state->legacy()->key, "Software\\NorvaneTestLegacy\\B");
  EXPECT_EQ(state->legacy()->version, "2");

  manifest.legacy_uninstall_value = "*=Nobody";
  // When no subkey matches, the state is empty, not an error.
  EXPECT_EQ(installed_state(manifest), InstalledState{});

  manifest.legacy_uninstall_value = "DisplayName=Old Product";
  // A value name other than "*" is refused with an error, not searched.
  auto refused = installed_state(manifest);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().debug().find("Ask the tech guy to implement it if you need it"), std::string::npos);

  manifest.legacy_uninstall_value = "*=Old Product";
  manifest.legacy_uninstall_path = "Software\\NorvaneTestLegacyMissing\\*";
  // A wildcard search under a missing key fails with a Windows error instead of returning an empty
  // state.
  auto missing = installed_state(manifest);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Error::Kind::Windows);
}

}  // namespace
}  // namespace norvane
