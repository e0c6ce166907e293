// Folders whose paths are longer than the plain form allows: every listing
// lists the folder it was given, not the current directory.
#include <gtest/gtest.h>

#include "io/command_line.hpp"
#include "support/engine_test_support.hpp"

namespace engine_test {
namespace {

// A name of `length` characters, unique to the run.
std::string long_name(const std::string& stem, std::size_t length) {
  std::string name = unique_name(stem);
  name.resize(std::max(name.size(), length), 'n');
  return name;
}

// Removes the trees at any length when it goes (the runtime library's
// remove_all would list the current directory below a long path).
struct RemovedTrees {
  std::vector<std::filesystem::path> paths;
  ~RemovedTrees() {
    for (const auto& path : paths) remove_tree(path);
  }
};

// Restores the current directory when it goes.
struct CurrentDirectory {
  std::filesystem::path saved = std::filesystem::current_path();
  explicit CurrentDirectory(const std::filesystem::path& to) { std::filesystem::current_path(to); }
  ~CurrentDirectory() { std::filesystem::current_path(saved); }
};

TEST(LongPaths, ASourceAndAnInstallFolderOverThreeHundredCharactersAreListedThemselves) {
  TempDir dir;
  // The source below two long folders; the current directory holds a folder
  // named like a package with a manifest of its own: taken for the source's
  // listing, it would be installed too.
  const auto source_top = dir.path() / to_utf16(long_name("src", 150));
  const auto source_root = source_top / to_utf16(long_name("deep", 150));
  ASSERT_GT(source_root.native().size(), 300u);
  SourceFolder source(source_root);
  const std::string publisher = long_name("NrLong Pub", 150);
  const std::string target = long_name("Product", 150);
  const std::string id = unique_name("pkglong");
  const std::string text = source.add(
      manifest_json(id, "1.0", publisher, target,
                    {{{"files", {{{"targetPath", "bin/a.txt"}}, {{"targetPath", "b.txt"}}}}}}),
      {{"bin/a.txt", "a"}, {"b.txt", "b"}});
  TempDir here;
  SourceFolder decoy(here.path());
  const std::string decoy_id = unique_name("pkgdecoy");
  decoy.add(manifest_json(decoy_id, "1.0", "NrDecoy", "Decoy", {{{"files", {{{"targetPath", "d.txt"}}}}}}),
            {{"d.txt", "d"}});
  const auto publisher_folder = program_files() / to_utf16(publisher);
  const auto install = publisher_folder / to_utf16(target);
  ASSERT_GT(install.native().size(), 300u);
  RemovedTrees removed_trees{{source_top, publisher_folder, program_files() / L"NrDecoy"}};
  CurrentDirectory cd(here.path());

  RunOutput installed = run(setup_exe(), "--silent --source=\"" + to_utf8(source_root.wstring()) + "\"");
  EXPECT_EQ(installed.exit_code, 0u) << installed.out << installed.err;
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + decoy_id + "-entry")) << "the current directory was listed";
  EXPECT_EQ(read_file(install / L"bin" / L"a.txt"), "a");
  EXPECT_EQ(read_file(install / L"manifest.json"), text);
  EXPECT_EQ(reg_string(true, uninstall_root + id + "-entry", "DisplayVersion"), "1.0");

  // The same again (an installation found in a long folder and replaced),
  // then the removal, which lists that folder to find the package.
  RunOutput again = run(setup_exe(), "--silent --source=\"" + to_utf8(source_root.wstring()) + "\"");
  EXPECT_EQ(again.exit_code, 0u) << again.out << again.err;
  EXPECT_EQ(files_below(publisher_folder),
            (std::vector<std::string>{target + "/b.txt", target + "/bin/a.txt", target + "/manifest.json", "setup.exe"}));
  auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString");
  ASSERT_TRUE(quiet);
  auto split = norvane::split_command_line(*quiet);
  RunOutput removed = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
  EXPECT_EQ(removed.exit_code, 0u) << removed.out << removed.err;
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + id + "-entry"));
  EXPECT_EQ(files_below(publisher_folder), std::vector<std::string>{"setup.exe"});
}

}  // namespace
}  // namespace engine_test
