// Where a removal worker looks for the package it removes: its own folder
// always, the current directory only when it runs without elevation.
#include <gtest/gtest.h>
#include <windows.h>

#include "io/elevation.hpp"
#include "io/registry.hpp"
#include "support/engine_test_support.hpp"

namespace engine_test {
namespace {

// The process's current directory while it lives; children inherit it.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }

 private:
  std::filesystem::path saved_;
};

// A package planted in a folder the user writes: its kept manifest, a program
// that records each start, and the Uninstall entry the manifest names.
struct PlantedPackage {
  TempDir dir;
  std::filesystem::path log = dir.path() / L"standin.log";
  ScopedEnv log_env{L"NORVANE_STANDIN_LOG", log.wstring()};
  std::string id = unique_name("pkgplanted");
  std::filesystem::path folder = dir.path() / L"cwd" / L"Product";
  std::filesystem::path program = folder / L"bin" / L"tool.exe";
  bool all_users;

  explicit PlantedPackage(bool all_users_entry) : all_users(all_users_entry) {
    SourceFolder source(dir.path() / L"source");
    std::string agent = read_file(agent_exe());
    auto manifest = manifest_json(id, "1.0", "NrTest Planted", "Product",
                                  {{{"autoRegister", true}, {"files", {{{"targetPath", "bin/tool.exe"}}}}}});
    write_file(folder / L"manifest.json", source.add(manifest, {{"bin/tool.exe", agent}}));
    write_file(program, agent);
    auto key = norvane::RegistryKey::create(root(), entry(), norvane::RegistryView::View64);
    if (!key || !key->set_string("DisplayVersion", "1.0")) throw std::runtime_error("cannot plant the entry");
  }
  ~PlantedPackage() {
    (void)norvane::RegistryKey::delete_tree(root(), entry(), norvane::RegistryView::View64);
  }
  norvane::RegistryRoot root() const {
    return all_users ? norvane::RegistryRoot::LocalMachine : norvane::RegistryRoot::CurrentUser;
  }
  std::string entry() const { return uninstall_root + id + "-entry"; }
  std::filesystem::path cwd() const { return folder.parent_path(); }
};

// Every process starts elevated here, so the worker started plainly is an
// elevated one, as an UninstallString started from a user's folder would be.
TEST(Worker, AnElevatedRemovalIgnoresThePackagesOfItsCurrentFolder) {
  ASSERT_TRUE(norvane::is_elevated());
  PlantedPackage planted(true);
  RunOutput result;
  {
    ScopedCurrentDirectory here(planted.cwd());
    result = run(setup_exe(), "--uninstall=" + planted.id + " --silent");
  }
  EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
  EXPECT_EQ(read_file(planted.log), "") << "the planted program never runs";
  EXPECT_TRUE(std::filesystem::exists(planted.program));
  EXPECT_TRUE(std::filesystem::exists(planted.folder / L"manifest.json"));
  EXPECT_TRUE(reg_key_exists(true, planted.entry())) << "the entry the manifest names stays";
}

// A worker with the user's limited token removes the package of its current
// folder, with no more rights than the user has anyway.
TEST(Worker, AUserRemovalTakesThePackageOfItsCurrentFolder) {
  PlantedPackage planted(false);
  RunOutput result;
  {
    ScopedCurrentDirectory here(planted.cwd());
    result = test_common::run_program(
        L"\"" + setup_exe().wstring() + L"\" --uninstall=" + to_utf16(planted.id) + L" --current-user --silent", true);
  }
  EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
  EXPECT_EQ(read_file(planted.log), to_utf8(planted.program.wstring()) + "|--uninstall\n");
  EXPECT_FALSE(std::filesystem::exists(planted.folder));
  EXPECT_FALSE(reg_key_exists(false, planted.entry()));
}

}  // namespace
}  // namespace engine_test
