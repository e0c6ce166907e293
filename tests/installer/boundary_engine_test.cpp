// What a user can set up without the administrator's rights must not steer an
// elevated run: the environment's program files folders, a command line too
// long to start whole, a link in the publisher folder. (Every process is
// elevated under Wine, so every run here is an elevated one.)
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "installer/actions/copy_installer.hpp"
#include "io/command_line.hpp"
#include "io/process.hpp"
#include "package/backup_configuration.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  for (auto& line : norvane::split(read_file(log), '\n'))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs a stored command line as Windows would run the Uninstall entry.
void run_command_line(const std::string& line) {
  auto split = norvane::split_command_line(line);
  run(std::filesystem::path(to_utf16(split.program)), split.arguments);
}

// The 64-bit program files folder as the shell of this 64-bit test knows it.
std::filesystem::path real_program_files() {
  wchar_t folder[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return {};
  return folder;
}

// BackupAgent.conf with the given text while it lives.
struct ConfiguredAccount {
  std::filesystem::path path = norvane::agent_configuration_path();
  explicit ConfiguredAccount(const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, text);
  }
  ~ConfiguredAccount() { std::filesystem::remove(path); }
};

// ProgramW6432 and ProgramFiles are the user's to set (a process of the user
// can put them into HKCU\Environment, which an elevated process of the same
// user inherits). Pointed at a folder the user writes, the installation, its
// registration with administrator rights and its Uninstall entry still go to
// the machine's Program Files.
TEST(ElevatedInstallation, LandsInTheMachinesProgramFilesWhateverTheEnvironmentSays) {
  TempDir dir;
  const auto users_folder = dir.path() / L"users-program-files";
  std::filesystem::create_directories(users_folder);
  const auto log = dir.path() / L"standin.log";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  ScopedEnv w6432(L"ProgramW6432", users_folder.wstring()), files(L"ProgramFiles", users_folder.wstring());
  SourceFolder source(dir.path() / L"source");
  const std::string id = unique_name("pkgroot"), publisher = unique_name("NrTest Root");
  source.add(manifest_json(id, "1.0", publisher, "Product",
                           {{{"autoRegister", true}, {"files", {{{"targetPath", id + ".exe"}}}}}}),
             {{id + ".exe", read_file(agent_exe())}});

  auto result = run(setup_exe(), "--silent --source=\"" + to_utf8(source.root().wstring()) + "\"");
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  const auto root = real_program_files();
  ASSERT_FALSE(root.empty());
  const auto publisher_folder = root / to_utf16(publisher);
  const auto program = publisher_folder / L"Product" / to_utf16(id + ".exe");
  EXPECT_TRUE(std::filesystem::exists(program));
  EXPECT_EQ(files_below(users_folder), std::vector<std::string>{}) << "nothing in the user's folder";
  EXPECT_EQ(lines_of(log), std::vector<std::string>{to_utf8(program.wstring()) + "|--install"});
  const std::string entry = uninstall_root + id + "-entry";
  EXPECT_EQ(reg_string(true, entry, "InstallLocation"), to_utf8((publisher_folder / L"Product").wstring()));
  const auto uninstall = reg_string(true, entry, "QuietUninstallString");
  ASSERT_TRUE(uninstall);
  EXPECT_TRUE(uninstall->starts_with("\"" + to_utf8((publisher_folder / L"setup.exe").wstring()) + "\""))
      << *uninstall;

  run_command_line(*uninstall);
  EXPECT_FALSE(std::filesystem::exists(program));
  std::filesystem::remove_all(publisher_folder);
}

// A line longer than Windows starts would reach the program cut short (Wine's
// shell cuts it, dropping the account): the step that would start it fails
// with an InvalidInput error naming the program and the line's length, and
// the program never runs. The configured account travels first on the
// worker's own line; a password that still fits there meets the limit on the
// registration's line, whose program path is longer.
TEST(ChildLine, ALineTooLongToStartWholeFailsItsStepAndRunsNothing) {
  TempDir dir;
  const auto log = dir.path() / L"standin.log";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  SourceFolder source(dir.path() / L"source");
  const std::string id = unique_name("pkglong");
  // A long program path below Program Files, within what the shell starts.
  const std::string publisher = unique_name("NrTest Long") + std::string(100, 'p');
  const std::string target(60, 't');
  source.add(manifest_json(id, "1.0", publisher, target,
                           {{{"autoRegister", true}, {"registerAccount", true},
                             {"files", {{{"targetPath", id + ".exe"}}}}}}),
             {{id + ".exe", read_file(agent_exe())}});
  const std::string source_arg = "--source=\"" + to_utf8(source.root().wstring()) + "\"";
  const auto publisher_folder = real_program_files() / to_utf16(publisher);
  const auto program = publisher_folder / to_utf16(target) / to_utf16(id + ".exe");

  struct Case {
    const char* name;
    bool configured;      // the password in BackupAgent.conf, else on the worker's line
    std::string program;  // whose line the error names
  };
  for (const Case& c : {Case{"configured for the silent installation", true, "setup.exe is "},
                        Case{"given to the worker", false, id + ".exe is "}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log);
    RunOutput result;
    if (c.configured) {
      ConfiguredAccount conf("account: someone\npassword: " + std::string(32800, 'x') + "\n");
      result = run(setup_exe(), "--silent " + source_arg);
    } else {
      // The worker's line just fits; the registration's, with the same
      // password and the longer program path, does not.
      const std::wstring head = L"\"" + setup_exe().wstring() + L"\" --install=" + to_utf16(id) + L"/1.0 " +
                                to_utf16(source_arg) + L" --silent --account=someone --password=";
      const std::size_t password = norvane::command_line_limit - head.size();
      const std::size_t registration = program.wstring().size() + 3 + std::string(" --install --password=").size() +
                                       password + std::string(" --account=someone").size();
      ASSERT_GT(registration, norvane::command_line_limit);
      result = Started(head + std::wstring(password, L'x')).finish();
    }
    EXPECT_EQ(result.exit_code, 1u) << result.out << result.err;
    EXPECT_NE(result.err.find("InvalidInput"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("characters long"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.program), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("xxxxxxxx"), std::string::npos) << "the password is not shown";
    EXPECT_FALSE(std::filesystem::exists(log)) << read_file(log);
    if (auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString")) run_command_line(*quiet);
    std::filesystem::remove_all(publisher_folder);
  }
}

// The publisher folder's setup.exe, its partial copy and the copies earlier
// runs moved aside get the install folder's link checks: a link among them is
// refused with an error naming it, and nothing it leads to is written,
// renamed or deleted. Wine makes no Windows links; a Unix link stands in for
// one (and shows as the file it points to).
TEST(SetupCopy, NeverWritesRenamesOrDeletesThroughALink) {
  struct Case {
    const char* name;
    const wchar_t* link;  // in the publisher folder ("" for the folder itself)
  };
  for (const Case& c : {Case{"the setup copy", L"setup.exe"}, Case{"its partial copy", L"setup.exe.norvane-part"},
                        Case{"a copy moved aside", L"setup.exe.1.norvane-old"},
                        Case{"the publisher folder", L""}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto other = dir.path() / L"Other";
    write_file(other / L"theirs.exe", "theirs");
    const auto publisher = dir.path() / L"Pub";
    std::filesystem::create_directories(publisher);
    const bool folder = !*c.link;
    std::optional<test_common::UnixLink> link;
    if (folder) {
      std::filesystem::remove(publisher);
      link.emplace(publisher, other);
    } else {
      link.emplace(publisher / c.link, other / L"theirs.exe");
    }
    ASSERT_TRUE(link->made());

    auto copied = norvane::copy_installer_step(setup_exe(), publisher / L"setup.exe");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().kind(), norvane::Error::Kind::IO);
    const auto named = folder ? publisher : publisher / c.link;
    EXPECT_NE(copied.error().debug().find("refusing " + to_utf8(named.wstring())), std::string::npos)
        << copied.error().debug();
    EXPECT_EQ(files_below(other), std::vector<std::string>{"theirs.exe"});
    EXPECT_EQ(read_file(other / L"theirs.exe"), "theirs");
  }
}

}  // namespace
}  // namespace engine_test
