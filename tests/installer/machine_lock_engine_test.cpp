// One setup plan at a time on the machine: a second worker waits for the
// first and plans against what it left; a setup that a plan starts does not
// wait for the one that started it.
#include <gtest/gtest.h>

#include "arguments.hpp"
#include "io/command_line.hpp"
#include "io/registry.hpp"
#include "support/engine_test_support.hpp"

namespace engine_test {
namespace {

struct Fixture {
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  std::string publisher = unique_name("NrTest Lock");
  std::string id = unique_name("pkglock");
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(program_files() / to_utf16(publisher), ec);
  }
  std::string source_arg() const { return "--source=\"" + to_utf8(source.root().wstring()) + "\""; }
  std::string worker(const std::string& version) const {
    return "--install=" + id + "/" + version + " --silent " + source_arg();
  }
};

bool wait_for_output(const Started& started, const std::string& text) {
  for (int i = 0; i < 2400; ++i) {
    if (started.output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(MachineLock, ASecondWorkerWaitsForTheFirstAndPlansAgainstWhatItLeft) {
  Fixture f;
  auto manifest = [&](const std::string& version) {
    return manifest_json(f.id, version, f.publisher, "Product",
                         {{{"autoRegister", true}, {"files", {{{"targetPath", "bin/tool.exe"}}, {{"targetPath", "a.txt"}}}}}});
  };
  const std::string tool = read_file(agent_exe());
  f.source.add(manifest("1.0"), {{"bin/tool.exe", tool}, {"a.txt", "1"}});
  const std::string text2 = f.source.add(manifest("2.0"), {{"bin/tool.exe", tool}, {"a.txt", "2"}});
  // Each registration takes a few seconds: the first worker holds the lock
  // while its registration runs.
  ScopedEnv slow(L"NORVANE_STANDIN_WAIT", L"--install=4");
  Started first(setup_exe(), f.worker("1.0"));
  ASSERT_TRUE(wait_for_output(first, "Starting (already elevated) ")) << first.output();
  Started second(setup_exe(), f.worker("2.0"));
  EXPECT_TRUE(wait_for_output(second, "Waiting for another setup to finish")) << second.output();
  RunOutput a = first.finish();
  RunOutput b = second.finish();
  // The second upgrades the installation the first left: its removal
  // stops the first's program.
  EXPECT_EQ(a.exit_code, 0u) << a.out << a.err;
  EXPECT_EQ(b.exit_code, 0u) << b.out << b.err;
  EXPECT_NE(b.out.find("Killing 0 process(es) running from"), std::string::npos) << "no removal planned: " << b.out;
  const auto install = program_files() / to_utf16(f.publisher) / L"Product";
  EXPECT_EQ(read_file(install / L"a.txt"), "2");
  EXPECT_EQ(read_file(install / L"manifest.json"), text2);
  auto quiet = reg_string(true, uninstall_root + f.id + "-entry", "QuietUninstallString");
  ASSERT_TRUE(quiet);
  auto split = norvane::split_command_line(*quiet);
  EXPECT_EQ(run(std::filesystem::path(to_utf16(split.program)), split.arguments).exit_code, 0u);
}

// A legacy product whose uninstall command is our own setup.exe: run from
// inside the plan, it must not wait for the worker that holds the lock.
TEST(MachineLock, OurOwnSetupRunAsALegacyUninstallDoesNotWaitForItsParent) {
  Fixture f;
  const std::string legacy_key = uninstall_root + unique_name("Legacy Setup");
  {
    auto key = norvane::RegistryKey::create(norvane::RegistryRoot::LocalMachine, legacy_key,
                                            norvane::RegistryView::View64);
    ASSERT_TRUE(key);
    const std::string remove_other = " --uninstall=" + unique_name("gone") + " --silent";
    ASSERT_TRUE(key->set_string("DisplayVersion", "0.9"));
    ASSERT_TRUE(key->set_string("UninstallString", norvane::program_command_line(setup_exe(), remove_other)));
    ASSERT_TRUE(key->set_string("QuietUninstallString", norvane::program_command_line(setup_exe(), remove_other)));
  }
  auto manifest = manifest_json(f.id, "3.0", f.publisher, "Product", {{{"files", {{{"targetPath", "a.txt"}}}}}});
  manifest["legacyUninstallPath"] = legacy_key;
  manifest["allowCurrentUser"] = false;
  f.source.add(manifest, {{"a.txt", "a"}});
  RunOutput result = run(setup_exe(), "--silent " + f.source_arg());
  EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
  EXPECT_FALSE(reg_key_exists(true, legacy_key));
  EXPECT_EQ(reg_string(true, uninstall_root + f.id + "-entry", "DisplayVersion"), "3.0");
  auto quiet = reg_string(true, uninstall_root + f.id + "-entry", "QuietUninstallString");
  if (quiet) {
    auto split = norvane::split_command_line(*quiet);
    run(std::filesystem::path(to_utf16(split.program)), split.arguments);
  }
  (void)norvane::RegistryKey::delete_tree(norvane::RegistryRoot::LocalMachine, legacy_key,
                                          norvane::RegistryView::View64);
}

}  // namespace
}  // namespace engine_test
