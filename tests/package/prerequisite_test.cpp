/*
 * Tests the fixed catalogue of runtime prerequisites and how the needed ones are chosen from
 * manifests, explicit ids and the registry. The DotnetKeys fixture owns a scratch registry tree
 * where installed framework versions are recorded. The tests can then show a prerequisite dropping
 * out once a matching version is registered. The last test checks that only selected packages
 * contribute their dependencies.
 */
#include <gtest/gtest.h>

#include "norvane/config.hpp"
#include "package/installer_context.hpp"
#include "package/prerequisite/package_prerequisite.hpp"
#include "package/prerequisite/package_prerequisite_vcruntime140.hpp"
#include "support/package_test_support.hpp"

namespace norvane {
namespace {

// Keeps the list's order and any repeats, so the comparisons also check order and removal of
// duplicates.
std::vector<std::string> ids_of(const std::vector<Prerequisite>& list) {
  std::vector<std::string> ids;
  for (const auto& entry : list) ids.push_back(entry.id);
  return ids;
}

TEST(PrerequisiteCatalogue, EntriesInCatalogueOrder) {
  auto catalogue = prerequisite_catalogue();
  EXPECT_EQ(ids_of(catalogue), (std::vector<std::string>{"dotnet6", "dotnetdesktop6", "dotnet8", "dotnetdesktop8",
                                                          "dotnet9", "dotnetdesktop9", "vcruntime140"}));
  const Prerequisite& desktop8 = catalogue[3];
  EXPECT_EQ(desktop8.name, ".NET Desktop Runtime 8.0");
  // The estimated sizes are whole multiples of 1,048,576; here 54 × 1,048,576.
  EXPECT_EQ(desktop8.estimated_size, 56'623'104u);
  // Because the desktop runtime includes the base runtime, asking for both gives only the desktop
  // runtime, as the registry test shows.
  EXPECT_EQ(desktop8.includes, std::vector<std::string>{"dotnet8"});
  EXPECT_TRUE(desktop8.system_wide);
  EXPECT_EQ(desktop8.installers.at(Architecture::Arm64).url,
            std::string(config::dotnet_host) + "/dotnet8/desktop/?arch=ARM64");
  EXPECT_EQ(catalogue[2].name, ".NET Runtime 8.0");
  EXPECT_EQ(catalogue[2].estimated_size, 27'262'976u);
  EXPECT_EQ(catalogue[2].installers.at(Architecture::X86).url, std::string(config::dotnet_host) + "/dotnet8/?arch=x86");
  EXPECT_EQ(catalogue[2].installers.at(Architecture::Amd64).passive_arguments, "/passive /norestart");
  EXPECT_EQ(catalogue[2].installers.at(Architecture::Amd64).silent_arguments, "/silent /norestart");

  const Prerequisite& vc = catalogue[6];
  EXPECT_EQ(vc.name, "Microsoft Visual C++ runtime");
  EXPECT_EQ(vc.estimated_size, 14'680'064u);
  EXPECT_EQ(vc.installers.at(Architecture::Amd64).url, std::string(config::vcredist_host) + "/vc14/vc_redist.x64.exe");
  EXPECT_EQ(vc.installers.at(Architecture::X86).url, std::string(config::vcredist_host) + "/vc14/vc_redist.x86.exe");
  EXPECT_EQ(vc.installers.at(Architecture::Arm64).passive_arguments, "/install /passive");
  EXPECT_EQ(vc.installers.at(Architecture::Arm64).silent_arguments, "/install /quiet");
  // Each catalogue entry has exactly one installer for each of the three architectures.
  for (const auto& entry : catalogue) EXPECT_EQ(entry.installers.size(), 3u) << entry.id;
  // Only the Visual C++ redistributable's "already installed" (1638) is a success.
  for (const auto& entry : catalogue)
    for (const auto& [machine, installer] : entry.installers)
      EXPECT_EQ(installer.already_installed_is_success, entry.id == "vcruntime140") << entry.id;
}

// The runtimes' registration keys, as a 32-bit process on a 64-bit machine
// reads them; removed again afterwards.
class DotnetKeys : public testing::Test {
 protected:
  // ScopedKey clears this tree when it is built and again when it is destroyed, so leftover keys
  // from an earlier run cannot satisfy a prerequisite.
  test::ScopedKey root_{RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\dotnet", RegistryView::Default};

  void add_version(std::string_view framework, std::string_view version) {
    // Creates the sharedfx subkey for the framework and records the version as a value name with
    // DWORD 1. An ASSERT failure leaves only this helper, not the test.
    auto key = root_.key().create_subkey("Setup\\InstalledVersions\\x64\\sharedfx\\" + std::string(framework));
    ASSERT_TRUE(key) << key.error().debug();
    ASSERT_TRUE(key->set_dword(version, 1));
  }
};

// Builds a minimal manifest whose only content is an id and the given dependency ids.
PackageManifest needing(std::vector<std::string> dependencies) {
  PackageManifest manifest;
  manifest.id = "p";
  manifest.dependencies = std::move(dependencies);
  return manifest;
}

TEST_F(DotnetKeys, NeededPrerequisitesFollowTheRegistryAndTheIncludes) {
  // The expected ids assume an amd64 machine, and the Visual C++ runtime must count as installed.
  ASSERT_EQ(native_machine(), Architecture::Amd64);
  // Wine ships its own vcruntime140.dll, so the Visual C++ runtime always counts as installed here.
  EXPECT_TRUE(vcruntime140_installed());

  std::vector<PackageManifest> both{needing({"dotnet8"}), needing({"dotnetdesktop8", "unknown"})};
  // "unknown" is not in the catalogue and is dropped; dotnet8 is covered by dotnetdesktop8's
  // includes. Only dotnetdesktop8 remains.
  EXPECT_EQ(ids_of(known_prerequisites({}, both)), std::vector<std::string>{"dotnetdesktop8"});

  const std::string ids[] = {"vcruntime140", "dotnet9", "dotnet6", "dotnet9"};
  // vcruntime140 is dropped because it is installed, the second dotnet9 is merged, and the result
  // follows catalogue order, with dotnet6 before dotnet9.
  EXPECT_EQ(ids_of(known_prerequisites(ids, {})), (std::vector<std::string>{"dotnet6", "dotnet9"}));

  std::vector<PackageManifest> runtime8{needing({"dotnet8"})};
  add_version("Microsoft.NETCore.App", "9.0.1");
  // A 9.0.1 registration does not satisfy dotnet8, so the major version must match.
  EXPECT_EQ(ids_of(known_prerequisites({}, runtime8)), std::vector<std::string>{"dotnet8"});
  add_version("Microsoft.NETCore.App", "8.0.11");
  EXPECT_TRUE(known_prerequisites({}, runtime8).empty());
  // The desktop runtime has its own key.
  std::vector<PackageManifest> desktop8{needing({"dotnetdesktop8"})};
  // The NETCore.App registration does not satisfy the desktop runtime.
  EXPECT_EQ(ids_of(known_prerequisites({}, desktop8)), std::vector<std::string>{"dotnetdesktop8"});
  add_version("Microsoft.WindowsDesktop.App", "8.0.2");
  EXPECT_TRUE(known_prerequisites({}, desktop8).empty());
}

TEST(SelectionPrerequisites, OnlySelectedPackagesCount) {
  InstallerContext context;
  PackageManifest a = needing({"dotnet6"});
  a.id = "a";
  PackageManifest b = needing({"dotnet9"});
  b.id = "b";
  context.packages = {a, b};
  // Only b appears in the selection, and only b's dependency is returned; a's dotnet6 is left out.
  context.selection = {{"b", false}};
  EXPECT_EQ(ids_of(selection_prerequisites(context)), std::vector<std::string>{"dotnet9"});
}

}  // namespace
}  // namespace norvane
