/*
 * Checks build_installer_context. It turns Arguments into an InstallerContext by reading a package
 * source, each package's installed state and the agent configuration file, and it applies
 * pre-selection words. The tests use either the fixture folder or the test server as source. The
 * last test checks install_allowed, which combines the selection with the verified flag.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "io/path.hpp"
#include "package/backup_configuration.hpp"
#include "package/installer_context.hpp"
#include "support/package_test_support.hpp"

namespace norvane {
namespace {

Arguments fixture_arguments() {
  Arguments arguments;
  // Only the source is set. The other arguments keep their defaults.
  arguments.source = path_to_utf8(test::fixture_source());
  return arguments;
}

std::vector<std::string> ids_of(const InstallerContext& context) {
  std::vector<std::string> ids;
  for (const auto& manifest : context.packages) ids.push_back(manifest.id);
  return ids;
}

TEST(InstallerContext, NothingInstalledSelectsEveryPackage) {
  Arguments arguments = fixture_arguments();
  arguments.account = "cli-account";
  arguments.create_with_token = "token";
  arguments.override_account = true;
  arguments.channel = Channel::Unstable;
  auto context = build_installer_context(arguments);
  ASSERT_TRUE(context) << context.error().debug();
  EXPECT_EQ(ids_of(*context), (std::vector<std::string>{"backup", "backup-ui"}));
  // On the Unstable channel the fixture's latest backup is 10.5.2.
  EXPECT_EQ(context->packages[0].version, "10.5.2");
  // With nothing installed and no pre-selection, both packages appear: backup maps to false and
  // backup-ui to true.
  EXPECT_EQ(context->selection, (std::map<std::string, bool>{{"backup", false}, {"backup-ui", true}}));
  EXPECT_EQ(context->installed.size(), 2u);
  EXPECT_TRUE(context->installed.at("backup").is_none());
  // A folder source offers every package with no extensions.
  EXPECT_EQ(context->extensions.size(), 2u);
  EXPECT_TRUE(context->extensions.at("backup-ui").empty());
  EXPECT_TRUE(context->selected_extensions.empty());
  EXPECT_EQ(context->account, "cli-account");
  EXPECT_EQ(context->token, "token");
  EXPECT_FALSE(context->authentication_key);
  EXPECT_EQ(context->source, arguments.source);
  EXPECT_EQ(context->channel, Channel::Unstable);
  EXPECT_TRUE(context->override_account);
  EXPECT_FALSE(context->verified);
}

TEST(InstallerContext, PreSelectionWordsPinAndSelect) {
  Arguments arguments = fixture_arguments();
  arguments.channel = Channel::Testing;
  // "backup-10.3.5" splits at its first '-' into package "backup" and version "10.3.5", which pins
  // that version.
  arguments.pre_select = std::vector<std::string>{"backup-10.3.5"};
  auto pinned = build_installer_context(arguments);
  ASSERT_TRUE(pinned) << pinned.error().debug();
  EXPECT_EQ(pinned->packages[0].version, "10.3.5");
  EXPECT_EQ(pinned->packages[1].version, "10.4.1");
  EXPECT_EQ(pinned->selection.size(), 2u);  // the word itself names no package

  arguments.pre_select = std::vector<std::string>{"backup-ui", "nothing"};
  // "backup-ui" matches a package id whole, so it selects that package instead of pinning backup
  // to "ui". "nothing" matches nothing and is ignored.
  auto chosen = build_installer_context(arguments);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->packages[0].version, "10.4.1");  // "backup" at version "ui" does not exist
  EXPECT_EQ(chosen->selection, (std::map<std::string, bool>{{"backup-ui", true}}));
}

TEST(InstallerContext, InstalledPackagesAreSelectedInTheirScope) {
  // Uses the same uninstall path and key name that installed_state reads for backup, so backup
  // counts as installed machine-wide.
  test::ScopedKey entry{RegistryRoot::LocalMachine, std::string(uninstall_key_path) + "\\NorvaneBackupAgent"};
  ASSERT_TRUE(entry.key().set_string("DisplayVersion", "10.0.1"));
  Arguments arguments = fixture_arguments();
  arguments.pre_select = std::vector<std::string>{"backup-ui"};
  auto context = build_installer_context(arguments);
  ASSERT_TRUE(context) << context.error().debug();
  EXPECT_EQ(context->installed.at("backup"), (InstalledState{InstalledState::Own{"10.0.1", true}}));
  // Being installed brings backup back into the selection, even though only backup-ui was named.
  EXPECT_EQ(context->selection, (std::map<std::string, bool>{{"backup", false}, {"backup-ui", true}}));
}

TEST(InstallerContext, AgentConfigurationReplacesTheCommandLineAccount) {
  std::filesystem::path path = agent_configuration_path();
  std::filesystem::create_directories(path.parent_path());
  struct Remove {
    std::filesystem::path path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  {
    std::ofstream file(path, std::ios::binary);
    file << "account: configured\npassword: pw\n";
  }
  Arguments arguments = fixture_arguments();
  arguments.account = "cli";
  arguments.password = "cli-pw";
  arguments.create_with_token = "t";
  auto context = build_installer_context(arguments);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->account, "configured");
  EXPECT_EQ(context->password, "pw");
  EXPECT_EQ(context->token, "t");
}

TEST(InstallerContext, WebSourceOffersItsExtensionsAllSelected) {
  Arguments arguments;
  arguments.source = test::server_base();
  // The test server offers two extensions for backup, both pre-selected. backup-ui has no
  // extension entry at all.
  auto context = build_installer_context(arguments);
  ASSERT_TRUE(context) << context.error().debug();
  EXPECT_EQ(ids_of(*context), (std::vector<std::string>{"backup", "backup-ui"}));
  ASSERT_TRUE(context->extensions.contains("backup"));
  EXPECT_EQ(context->extensions.at("backup").size(), 2u);
  EXPECT_EQ(context->extensions.at("backup").at("vss").version, "1.0.0");
  EXPECT_FALSE(context->extensions.contains("backup-ui"));
  EXPECT_EQ(context->selected_extensions,
            (std::set<PackageExtensionId>{{"backup", "sql"}, {"backup", "vss"}}));
}

TEST(InstallerContext, UnreadablePackageListIsAnError) {
  Arguments arguments;
  // A 503 from the server and a missing folder both fail the whole build.
  arguments.source = test::server_base() + "/status/503";
  EXPECT_FALSE(build_installer_context(arguments));
  arguments.source = "Z:\\no\\such\\folder";
  EXPECT_FALSE(build_installer_context(arguments));
}

TEST(InstallAllowed, AccountComponentsWaitForTheCheck) {
  auto context = build_installer_context(fixture_arguments());
  ASSERT_TRUE(context);
  // While backup is selected, install_allowed waits for verified. A selection of backup-ui alone
  // is allowed either way, and an empty selection is refused even when verified.
  EXPECT_FALSE(install_allowed(*context));  // backup registers the account
  context->verified = true;
  EXPECT_TRUE(install_allowed(*context));
  context->verified = false;
  context->selection = {{"backup-ui", true}};
  EXPECT_TRUE(install_allowed(*context));
  context->selection.clear();
  context->verified = true;
  EXPECT_FALSE(install_allowed(*context));
}

}  // namespace
}  // namespace norvane
