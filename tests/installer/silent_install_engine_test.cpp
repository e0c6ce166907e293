// The silent installer end to end: setup.exe under Wine installs packages from
// a folder or an HTTP source, and what Windows then holds is read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <fstream>

#include "arguments.hpp"
#include "installer/actions/uninstall_entry.hpp"
#include "io/command_line.hpp"
#include "io/elevation.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "io/registry.hpp"
#include "io/special_folders.hpp"
#include "package/backup_configuration.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

// One test's world: a source folder, a stand-in log and unique names.
struct Fixture {
  // Fixture members are built in the order they are declared, so this folder must come first: the
  // source and log paths below are built inside it.
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  std::filesystem::path log = dir.path() / L"standin.log";
  ScopedEnv log_env{L"NORVANE_STANDIN_LOG", log.wstring()};
  // A unique publisher gives each test its own folder under Program Files or LocalAppData and its
  // own start menu folder, so tests do not meet each other's files or shortcuts.
  std::string publisher = unique_name("NrTest Pub");
  std::string agent = read_file(agent_exe());

  // The log is split on line feeds and empty pieces are dropped, so the trailing line feed of the
  // last entry yields no empty line.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    for (auto& line : norvane::split(read_file(log), '\n'))
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // The source path is quoted because a temporary folder's path may hold blanks.
  std::string source_arg() const { return "--source=\"" + to_utf8(source.root().wstring()) + "\""; }
};

// Each test's program has a name of its own, as a real component has.
json agent_component(const std::string& shortcut, const std::string& program) {
  // Gives one component that is registered, a service, started at logon, the entry's icon and a
  // start menu shortcut. Its two files are bin/<program> and bin/data.txt. The checks below expect
  // its Run value under the name "<id> title service".
  return {{"displayName", "{productName} service"},
          {"autoRegister", true},
          {"isService", true},
          {"isStartup", true},
          {"isUninstallIcon", true},
          {"startMenuShortcut", {{"", shortcut}}},
          {"files", {{{"targetPath", "bin/" + program}}, {{"targetPath", "bin/data.txt"}}}}};
}

// The expected InstallDate comes from the installer's own date function, so its format is not
// restated here.
std::string today_utc() { return norvane::utc_install_date(); }

// Runs a stored command line as Windows would run the Uninstall entry.
RunOutput run_command_line(const std::string& line) {
  // The stored line is split into the program and its argument text. The program is then started
  // directly, as Windows starts an Uninstall entry's command.
  auto split = norvane::split_command_line(line);
  return run(std::filesystem::path(to_utf16(split.program)), split.arguments);
}

// Matching only the end of each line allows for the program path at its start. Any one matching
// line is enough.
bool has_line_ending(const std::vector<std::string>& lines, const std::string& suffix) {
  for (const auto& l : lines)
    if (l.ends_with(suffix)) return true;
  return false;
}

void check_installed_then_removed(Fixture& f, const std::string& id, const std::string& manifest_text, bool all_users,
                                  const std::string& shortcut) {
  // All-users installs go below Program Files and per-user installs below LocalAppData. In both
  // cases the folder is <root>/<publisher>/Product.
  const auto root = all_users ? program_files() : local_app_data();
  const auto publisher_folder = root / to_utf16(f.publisher);
  const auto install = publisher_folder / L"Product";
  // files_below gives sorted paths relative to the publisher folder, with '/' between parts. The
  // setup.exe copy sits beside Product, not inside it.
  EXPECT_EQ(files_below(publisher_folder),
            (std::vector<std::string>{"Product/bin/data.txt", "Product/bin/" + id + ".exe", "Product/docs/readme.txt",
                                      "Product/manifest.json", "setup.exe"}));
  // The copy in the publisher folder must hold the same bytes as the setup.exe that ran.
  EXPECT_EQ(read_file(publisher_folder / L"setup.exe"), read_file(setup_exe()));
  EXPECT_EQ(read_file(install / L"manifest.json"), manifest_text);
  EXPECT_EQ(read_file(install / L"bin" / L"data.txt"), "data of " + id);

  // The Uninstall key is named after the package id with "-entry" appended.
  const std::string entry = uninstall_root + id + "-entry";
  const std::string setup_copy = to_utf8((publisher_folder / L"setup.exe").wstring());
  // The expected string is exact, including the two blanks before --uninstall and the "/1.2.3"
  // version. Per-user entries end with --current-user.
  const std::string uninstall = "\"" + setup_copy + "\"  --uninstall=" + id + "/1.2.3" +
                                (all_users ? "" : " --current-user");
  EXPECT_EQ(reg_string(all_users, entry, "DisplayName"), id + " full title");
  EXPECT_EQ(reg_string(all_users, entry, "UninstallString"), uninstall);
  EXPECT_EQ(reg_string(all_users, entry, "QuietUninstallString"), uninstall + " --silent");
  EXPECT_EQ(reg_string(all_users, entry, "DisplayVersion"), "1.2.3");
  // VersionMajor and VersionMinor come from the first two parts of "1.2.3": 1 and 2.
  EXPECT_EQ(reg_dword(all_users, entry, "VersionMajor"), 1u);
  EXPECT_EQ(reg_dword(all_users, entry, "VersionMinor"), 2u);
  EXPECT_EQ(reg_dword(all_users, entry, "NoModify"), 1u);
  EXPECT_EQ(reg_string(all_users, entry, "InstallDate"), today_utc());
  EXPECT_EQ(reg_string(all_users, entry, "InstallLocation"), to_utf8(install.wstring()));
  // The install folder is joined to the manifest's targetPath with a backslash, and the targetPath
  // keeps its forward slash, giving "...\\Product\\bin/<id>.exe".
  EXPECT_EQ(reg_string(all_users, entry, "DisplayIcon"), to_utf8(install.wstring()) + "\\bin/" + id + ".exe");
  std::uint32_t total = static_cast<std::uint32_t>(f.agent.size() + ("data of " + id).size() + 6);
  EXPECT_EQ(reg_dword(all_users, entry, "EstimatedSize"), total / 1024);
  EXPECT_EQ(reg_string(all_users, entry, "Publisher"), f.publisher);

  // The program path is built as UTF-8 because the log lines and registry values are compared as
  // UTF-8.
  const std::string program = to_utf8((install / L"bin" / to_utf16(id + ".exe")).wstring());
  // Program Files holds a blank, so the value is quoted; the publisher name too.
  EXPECT_EQ(reg_string(all_users, run_key, id + " title service"), "\"" + program + "\"");

  // The start menu of the scope itself, not its Programs subfolder.
  auto menu = norvane::special_folder_path(all_users ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
  // The shortcut lies in a publisher folder of the scope's start menu and is named after the
  // manifest's shortcut text.
  auto lnk = menu / to_utf16(f.publisher) / to_utf16(shortcut + ".lnk");
  auto link = read_link(lnk);
  ASSERT_TRUE(link) << to_utf8(lnk.wstring());
  // Both sides are lowered to ASCII lower case, so a difference only in letter case does not fail
  // the check.
  EXPECT_EQ(norvane::ascii_lower(to_utf8(link->target)), norvane::ascii_lower(program));

  // The --install start happens during the run and is waited for, so it must already be logged
  // when the run returns.
  auto lines = f.log_lines();
  EXPECT_TRUE(has_line_ending(lines, program + "|--install")) << read_file(f.log);
  // The startup start is not waited for: give the program time to log.
  for (int i = 0; i < 100 && !has_line_ending(lines, program + "|"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lines = f.log_lines();
  }
  EXPECT_TRUE(has_line_ending(lines, program + "|")) << "the startup start";

  // Windows runs the UninstallString: everything goes but the shared setup.exe.
  auto removed = run_command_line(uninstall);
  EXPECT_EQ(removed.exit_code, 0u) << removed.out << removed.err;
  // After removal only the shared setup.exe is left in the publisher folder.
  EXPECT_EQ(files_below(publisher_folder), std::vector<std::string>{"setup.exe"});
  EXPECT_FALSE(std::filesystem::exists(install));
  EXPECT_FALSE(reg_key_exists(all_users, entry));
  // reg_string gives an empty optional once the Run value is gone.
  EXPECT_FALSE(reg_string(all_users, run_key, id + " title service"));
  EXPECT_FALSE(std::filesystem::exists(lnk));
  // Removal started the installed program with --uninstall before deleting it.
  EXPECT_TRUE(has_line_ending(f.log_lines(), program + "|--uninstall"));
  // The shared setup.exe stays after removal, so the test deletes the publisher folder itself.
  std::filesystem::remove_all(publisher_folder);
}

// Builds version 1.2.3 with the agent component plus a second component holding docs/readme.txt.
// It returns the manifest text as the source stored it, which the installed manifest.json must
// equal.
std::string add_agent_package(Fixture& f, const std::string& id, bool current_user, const std::string& shortcut) {
  auto manifest = manifest_json(id, "1.2.3", f.publisher, "Product",
                                {agent_component(shortcut, id + ".exe"), {{"files", {{{"targetPath", "docs/readme.txt"}}}}}});
  // defaultCurrentUser picks the scope a silent run installs into: false means all users, true
  // means the current user.
  manifest["defaultCurrentUser"] = current_user;
  return f.source.add(manifest, {{"bin/" + id + ".exe", f.agent}, {"bin/data.txt", "data of " + id}, {"docs/readme.txt", "readme"}});
}

TEST(SilentInstallation, InstallsFromAFolderAndTheUninstallStringRemovesIt) {
  Fixture f;
  const std::string id = unique_name("pkgfolder");
  const std::string shortcut = "Agent " + id;
  // With false the package installs for all users, so the check is called with all_users true.
  std::string text = add_agent_package(f, id, false, shortcut);

  auto result = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  check_installed_then_removed(f, id, text, true, shortcut);
}

// BackupAgent.conf is outside input: a NUL in its account or password must not
// end the run at the command-line builder; the run goes on without an account.
TEST(SilentInstallation, ANulInTheConfiguredAccountIsNoAccount) {
  // The configuration file is written where the installer reads BackupAgent.conf. It is removed
  // when the scope ends.
  const auto conf = norvane::agent_configuration_path();
  std::filesystem::create_directories(conf.parent_path());
  // The destructor removes the file however the scope ends, including through a failed check.
  struct Remove {
    std::filesystem::path path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{conf};
  // The NUL is built as a one-character string and joined with std::string operator+. A NUL inside
  // a string literal would end that literal's text when it becomes a std::string.
  const std::string nul(1, '\0');
  // The first text puts the NUL in the account and the second puts it in the password. Each gets a
  // fresh Fixture and package.
  for (const std::string& text : {"account: a" + nul + "b\npassword: p\n", "account: a\npassword: p" + nul + "q\n"}) {
    Fixture f;
    const std::string id = unique_name("pkgnul");
    auto manifest = manifest_json(id, "1.0", f.publisher, "Product",
                                  {{{"autoRegister", true}, {"registerAccount", true},
                                    {"files", {{{"targetPath", id + ".exe"}}}}}});
    f.source.add(manifest, {{id + ".exe", f.agent}});
    // Each pass overwrites the file, so only one configuration text is in place per run.
    write_file(conf, text);

    auto result = run(setup_exe(), "--silent " + f.source_arg());
    EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
    EXPECT_NE(result.out.find("No configured account: "), std::string::npos) << result.out;
    const auto program = program_files() / to_utf16(f.publisher) / L"Product" / to_utf16(id + ".exe");
    // Exactly one log line is expected: the program's --install start, with nothing added for an
    // account.
    EXPECT_EQ(f.log_lines(), std::vector<std::string>{to_utf8(program.wstring()) + "|--install"})
        << "registered without an account";
    // The package is removed only if its entry was written. The publisher folder is then deleted
    // to clear the shared setup.exe.
    if (auto uninstall = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString"))
      run_command_line(*uninstall);
    std::filesystem::remove_all(program_files() / to_utf16(f.publisher));
  }
}

TEST(SilentInstallation, InstallsForTheCurrentUserFromHttpWhenTheServerFailsTwice) {
  Fixture f;
  const std::string id = unique_name("pkghttp");
  const std::string shortcut = "Agent " + id;
  std::string text = add_agent_package(f, id, true, shortcut);
  // The server serves the same folder the package was added to, so the package is offered over
  // HTTP.
  HttpFixture server(f.source.root());
  // The first two requests for data.txt fail and later ones are served.
  server.fail_next("/" + id + "/v1.2.3/bin/data.txt", 2);

  auto result = run(setup_exe(), "--silent --source=" + server.base());
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  // Three requests to data.txt, two failed and one served, show that the run retried the download.
  EXPECT_EQ(server.requests("/" + id + "/v1.2.3/bin/data.txt"), 3);
  // A current-user package writes its entry under the user's registry only.
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + id + "-entry")) << "nothing for all users";
  check_installed_then_removed(f, id, text, false, shortcut);
}

TEST(SilentInstallation, UpgradesAnOwnInstallation) {
  Fixture f;
  const std::string id = unique_name("pkgup");
  auto v1 = manifest_json(id, "1.0", f.publisher, "Product",
                          {{{"autoRegister", true}, {"files", {{{"targetPath", id + ".exe"}}, {{"targetPath", "old.txt"}}, {{"targetPath", "a.txt"}}}}}});
  f.source.add(v1, {{id + ".exe", f.agent}, {"old.txt", "old"}, {"a.txt", "a1"}});
  auto first = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(first.exit_code, 0u) << first.err;

  auto v2 = manifest_json(id, "2.0", f.publisher, "Product",
                          {{{"autoRegister", true}, {"files", {{{"targetPath", id + ".exe"}}, {{"targetPath", "new.txt"}}, {{"targetPath", "a.txt"}}}}}});
  std::string text2 = f.source.add(v2, {{id + ".exe", f.agent}, {"new.txt", "new"}, {"a.txt", "a2"}});
  auto second = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(second.exit_code, 0u) << second.err;

  auto publisher_folder = program_files() / to_utf16(f.publisher);
  // old.txt is gone and new.txt is present: the upgrade removed the files of 1.0 that 2.0 no
  // longer lists.
  EXPECT_EQ(files_below(publisher_folder), (std::vector<std::string>{"Product/a.txt", "Product/manifest.json",
                                                                      "Product/new.txt", "Product/" + id + ".exe",
                                                                      "setup.exe"}));
  EXPECT_EQ(read_file(publisher_folder / L"Product" / L"a.txt"), "a2");
  EXPECT_EQ(read_file(publisher_folder / L"Product" / L"manifest.json"), text2);
  EXPECT_EQ(reg_string(true, uninstall_root + id + "-entry", "DisplayVersion"), "2.0");
  std::vector<std::string> calls;
  // Keeps the text after the first '|'. A line without '|' gives npos + 1, which is 0, so the
  // whole line is kept.
  for (const auto& line : f.log_lines()) calls.push_back(line.substr(line.find('|') + 1));
  // The 1.0 program is started with --uninstall before the 2.0 program is started with --install.
  EXPECT_EQ(calls, (std::vector<std::string>{"--install", "--uninstall", "--install"}));

  // The quiet command is used so that removal shows no dialog.
  auto removed = run_command_line(*reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u) << removed.err;
  EXPECT_EQ(files_below(publisher_folder), std::vector<std::string>{"setup.exe"});
  std::filesystem::remove_all(publisher_folder);
}

// The copy in the publisher folder, run to reinstall, finds itself in place:
// the same file is not copied onto itself.
TEST(SilentInstallation, TheInstalledCopyReinstallsOverItself) {
  Fixture f;
  const std::string id = unique_name("pkgself");
  f.source.add(manifest_json(id, "1.0", f.publisher, "Product", {{{"files", {{{"targetPath", "a.txt"}}}}}}),
               {{"a.txt", "a"}});
  auto first = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  auto publisher_folder = program_files() / to_utf16(f.publisher);
  auto copy = publisher_folder / L"setup.exe";

  // This time the copy in the publisher folder runs, so the copy it places is the file it runs
  // from.
  auto again = run(copy, "--silent " + f.source_arg());
  EXPECT_EQ(again.exit_code, 0u) << again.out << again.err;
  // The copy still holds setup.exe's bytes, so it was neither emptied nor damaged by copying onto
  // itself.
  EXPECT_EQ(read_file(copy), read_file(setup_exe()));
  EXPECT_EQ(read_file(publisher_folder / L"Product" / L"a.txt"), "a");

  auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString");
  if (quiet) run_command_line(*quiet);
  std::filesystem::remove_all(publisher_folder);
}

// The publisher's setup.exe held by another program during a reinstall or
// an upgrade: a running copy is renamed aside and replaced (and the renamed
// file goes on a later run); a copy that cannot be renamed fails the run
// before anything of the earlier installation is removed.
TEST(SetupCopy, ACopyInUseIsReplacedOrTheOldInstallationStaysWhole) {
  Fixture f;
  const std::string id = unique_name("pkgheld");
  const std::string shortcut = "Agent " + id;
  // Each version's data.txt holds "data <version>", so reading it tells which version is
  // installed.
  auto add_version = [&](const std::string& version) {
    f.source.add(manifest_json(id, version, f.publisher, "Product", {agent_component(shortcut, id + ".exe")}),
                 {{"bin/" + id + ".exe", f.agent}, {"bin/data.txt", "data " + version}});
  };
  add_version("1.0");
  auto first = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  const auto publisher_folder = program_files() / to_utf16(f.publisher);
  const auto copy = publisher_folder / L"setup.exe";
  const std::string entry = uninstall_root + id + "-entry";
  // These bytes are kept to check the replaced copy and to put a real setup.exe back before the
  // final removal.
  const std::string setup_bytes = read_file(setup_exe());

  struct Case {
    const char* name;
    const char* version;
  };
  // The reinstall case keeps version 1.0 and the upgrade case moves to 2.0. Both meet a copy that
  // is running.
  for (const Case& c : {Case{"reinstall", "1.0"}, Case{"upgrade", "2.0"}}) {
    SCOPED_TRACE(c.name);
    add_version(c.version);
    // Another build's copy, running from the publisher folder.
    write_file(copy, f.agent);
    ScopedEnv stay(L"NORVANE_STANDIN_STAY", L"120");
    Started running(copy, std::string());
    auto result = run(setup_exe(), "--silent " + f.source_arg());
    EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
    // The comparison is made with == inside EXPECT_TRUE, so a mismatch does not print two program
    // images.
    EXPECT_TRUE(read_file(copy) == setup_bytes) << "the new copy in place";
    EXPECT_EQ(read_file(publisher_folder / L"Product" / L"bin" / L"data.txt"), std::string("data ") + c.version);
    EXPECT_EQ(reg_string(true, entry, "DisplayVersion"), c.version);
    running.terminate(1);
  }

  // Held open without leave to rename it: the run fails at once, and what a
  // later run removes of the earlier copies is only what was moved aside.
  write_file(copy, f.agent);
  // Only read sharing is granted. Any other open for writing or delete access is refused while
  // this handle is open, and renaming the file needs delete access.
  HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  add_version("3.0");
  auto refused = run(setup_exe(), "--silent " + f.source_arg());
  // The handle is closed only after the run, so the copy is held for the run's whole length.
  CloseHandle(held);
  EXPECT_EQ(refused.exit_code, 1u) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("setup.exe is in use by another program and cannot be replaced"), std::string::npos)
      << refused.err;
  // The installation is still that of version 2.0, with no file of 3.0 and nothing of 2.0 missing.
  EXPECT_EQ(files_below(publisher_folder), (std::vector<std::string>{"Product/bin/data.txt", "Product/bin/" + id + ".exe",
                                                                      "Product/manifest.json", "setup.exe"}));
  EXPECT_EQ(read_file(publisher_folder / L"Product" / L"bin" / L"data.txt"), "data 2.0");
  EXPECT_EQ(reg_string(true, entry, "DisplayVersion"), "2.0");
  EXPECT_TRUE(reg_string(true, run_key, id + " title service"));
  auto menu = norvane::special_folder_path(CSIDL_COMMON_STARTMENU);
  EXPECT_TRUE(std::filesystem::exists(menu / to_utf16(f.publisher) / to_utf16(shortcut + ".lnk")));

  write_file(copy, setup_bytes);
  auto quiet = reg_string(true, entry, "QuietUninstallString");
  if (quiet) run_command_line(*quiet);
  std::filesystem::remove_all(publisher_folder);
}

// Every listed package left out (a manifest the name checks refuse, a
// maintenance page answering every request, a server failing every package
// request) or none listed: the run fails and says why, and each package left
// out has its trace line.
TEST(SilentInstallation, ASourceThatOffersNothingFailsWithTheFirstLeftOutPackage) {
  Fixture f;
  const std::string refused = unique_name("pkgnotarget");
  // A manifest with an empty product folder and no components is the one the name checks refuse.
  f.source.add(manifest_json(refused, "1.0", f.publisher, "", json::array()), {});
  // The empty folder serves two roles: the maintenance server's root and the source of the "empty
  // list" case.
  TempDir empty;
  HttpFixture maintenance(empty.path());
  // Every request to the maintenance server gets the same HTML page, so no answer is a package
  // list or a manifest.
  maintenance.route("/", [](const std::string&, std::string& headers, int&) -> std::optional<std::string> {
    headers += "Content-Type: text/html\r\n";
    return "<!DOCTYPE html>\n<html>Down for maintenance</html>\n";
  });
  TempDir served;
  SourceFolder failing_source(served.path());
  const std::string failing = unique_name("pkg500");
  failing_source.add(manifest_json(failing, "1.0", f.publisher, "Product", json::array()), {});
  HttpFixture failing_server(served.path());
  // Requests below the package's path fail with status 500 for far more tries than the run's
  // retries use.
  failing_server.fail_next("/" + failing + "/", 1000, 500);

  struct Case {
    const char* name;
    std::string source;
    std::string left_out;  // empty: nothing listed
    std::string why;
  };
  // In the HTML case the left-out name reported is the answer's opening text "<!DOCTYPE html>".
  // Each why is only the start of the reason, because the checks match by prefix or search.
  const Case cases[] = {
      {"refused manifest", f.source_arg(), refused, "IO(InvalidInput: "},
      {"HTML answer", "--source=" + maintenance.base(), "<!DOCTYPE html>", "IO(InvalidInput: "},
      {"500", "--source=" + failing_server.base(), failing, "IO(NotFound: HTTP status 500 for "},
      {"empty list", "--source=\"" + to_utf8(empty.path().wstring()) + "\"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(setup_exe(), "--silent " + c.source);
    EXPECT_EQ(result.exit_code, 1u) << result.out << result.err;
    // The error begins with this text. When a package was left out, that package's name and reason
    // follow. Otherwise the text closes with ")".
    std::string expected = "Error: IO(NotFound: the package source offers no package";
    if (!c.left_out.empty()) {
      expected += "; the first one left out: " + c.left_out + ": " + c.why;
      EXPECT_NE(result.out.find("Leaving out a listed package: " + c.left_out + ": " + c.why), std::string::npos)
          << result.out;
    } else {
      expected += ")";
    }
    // starts_with allows any text after the expected part, such as the rest of the reason.
    EXPECT_TRUE(result.err.starts_with(expected)) << result.err;
  }
  // No case installed anything for the test's publisher.
  EXPECT_FALSE(std::filesystem::exists(program_files() / to_utf16(f.publisher)));
}

// Packages offered with nothing new to do is still a success, whatever else
// the source leaves out.
TEST(SilentInstallation, AnInstalledUpToDatePackageBesideARefusedOneSucceeds) {
  Fixture f;
  const std::string id = unique_name("pkgcurrent");
  f.source.add(manifest_json(id, "1.0", f.publisher, "Product", {{{"files", {{{"targetPath", "a.txt"}}}}}}),
               {{"a.txt", "a"}});
  auto first = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  const std::string refused = unique_name("pkgnotarget");
  // The refused manifest is added only after the first run, so the second run meets the installed
  // package beside it.
  f.source.add(manifest_json(refused, "1.0", f.publisher, "", json::array()), {});

  auto again = run(setup_exe(), "--silent " + f.source_arg());
  EXPECT_EQ(again.exit_code, 0u) << again.out << again.err;
  EXPECT_NE(again.out.find("Leaving out a listed package: " + refused + ": "), std::string::npos) << again.out;
  // The version stays 1.0 because the installed package had nothing new to install.
  EXPECT_EQ(reg_string(true, uninstall_root + id + "-entry", "DisplayVersion"), "1.0");

  auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString");
  if (quiet) run_command_line(*quiet);
  std::filesystem::remove_all(program_files() / to_utf16(f.publisher));
}

// A worker asked only for packages whose version the source cannot name has
// nothing it was asked to do: it fails instead of succeeding with nothing.
TEST(Worker, AskedOnlyForPackagesTheSourceCannotNameFails) {
  Fixture f;
  const std::string missing = unique_name("pkgmissing");
  // The result pipe is what a worker reports its result through. The NR_IPC_PIPE variable is
  // cleared afterwards so that later runs do not report to this pipe.
  auto pipe = norvane::create_process_result_pipe();
  auto result = run(setup_exe(), "--install=" + missing + " --current-user --silent " + f.source_arg());
  SetEnvironmentVariableW(L"NR_IPC_PIPE", nullptr);
  EXPECT_EQ(result.exit_code, 1u) << result.out << result.err;
  // The same reason must appear both in the worker's stderr and in the "err" value it sends
  // through the pipe.
  const std::string why = "IO(NotFound: the package source offers no package; the first one left out: " + missing + ": ";
  EXPECT_TRUE(result.err.starts_with("Error: " + why)) << result.err;
  auto err = norvane::get_result_value(norvane::read_process_result(pipe.path()), "err");
  EXPECT_TRUE(err && err->starts_with(why)) << err.value_or("no err");
  EXPECT_NE(result.out.find("Leaving out a listed package: " + missing + ": "), std::string::npos) << result.out;
}

// An older product's Uninstall entry whose commands start a stand-in with
// "/legacy" or "/legacy-quiet".
bool plant_legacy_product(Fixture& f, norvane::RegistryRoot root, const std::string& key_path) {
  auto program = f.dir.path() / L"legacy" / to_utf16(unique_name("uninst") + ".exe");
  write_file(program, f.agent);
  auto key = norvane::RegistryKey::create(root, key_path, norvane::RegistryView::View64);
  // Fails as soon as any step fails: the key cannot be created or any of its three values cannot
  // be set.
  return key && key->set_string("DisplayVersion", "0.9") &&
         key->set_string("UninstallString", norvane::program_command_line(program, "/legacy")) &&
         key->set_string("QuietUninstallString", norvane::program_command_line(program, "/legacy-quiet"));
}

TEST(SilentInstallation, ReplacesALegacyProduct) {
  Fixture f;
  const std::string id = unique_name("pkglegacy");
  const std::string legacy_key = uninstall_root + unique_name("Legacy Product");
  ASSERT_TRUE(plant_legacy_product(f, norvane::RegistryRoot::LocalMachine, legacy_key));
  auto manifest = manifest_json(id, "3.0", f.publisher, "Product",
                                {{{"uninstallLegacyArgument", "--remove-legacy"}, {"files", {{{"targetPath", id + ".exe"}}}}}});
  // legacyUninstallPath names the older product's Uninstall key, relative to the root it lives
  // under.
  manifest["legacyUninstallPath"] = legacy_key;
  // allowCurrentUser set to false keeps the run in the all-users scope, where the legacy key was
  // planted.
  manifest["allowCurrentUser"] = false;
  f.source.add(manifest, {{id + ".exe", f.agent}});

  auto result = run(setup_exe(), "--silent " + f.source_arg());
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  std::vector<std::string> calls;
  for (const auto& line : f.log_lines()) calls.push_back(line.substr(line.find('|') + 1));
  // The legacy product's quiet command runs first. The new program is then started with the
  // manifest's uninstallLegacyArgument.
  EXPECT_EQ(calls, (std::vector<std::string>{"/legacy-quiet", "--remove-legacy"}));
  // The legacy key is gone after the replacement.
  EXPECT_FALSE(reg_key_exists(true, legacy_key));
  EXPECT_EQ(reg_string(true, uninstall_root + id + "-entry", "DisplayVersion"), "3.0");

  run_command_line(*reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString"));
  std::filesystem::remove_all(program_files() / to_utf16(f.publisher));
}

TEST(SilentInstallation, FailsWithTheChildsErrorAndSkipsThePerUserChild) {
  Fixture f;
  ScopedEnv exit_env(L"NORVANE_STANDIN_EXIT", L"--install=2");
  const std::string system_id = unique_name("pkgsys");
  const std::string user_id = unique_name("pkguser");
  auto system = manifest_json(system_id, "1.0", f.publisher, "System",
                              {{{"autoRegister", true}, {"files", {{{"targetPath", system_id + ".exe"}}}}}});
  f.source.add(system, {{system_id + ".exe", f.agent}});
  // This second package installs per user. The check that its folder is missing shows the per-user
  // child was never started after the first child failed.
  auto user = manifest_json(user_id, "1.0", f.publisher, "User", {{{"files", {{{"targetPath", "u.txt"}}}}}});
  user["defaultCurrentUser"] = true;
  f.source.add(user, {{"u.txt", "u"}});

  auto result = run(setup_exe(), "--silent " + f.source_arg());
  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
  // The error text passes on what the failed child reported, not a generic end-of-child message.
  EXPECT_NE(result.err.find("Unknown"), std::string::npos) << "the child's own error text: " << result.err;
  EXPECT_EQ(result.err.find("ended before it finished"), std::string::npos) << "a failed child has finished: " << result.err;
  EXPECT_FALSE(std::filesystem::exists(local_app_data() / to_utf16(f.publisher))) << "no per-user child";
  EXPECT_EQ(result.out.find("--current-user"), std::string::npos) << result.out;

  // What the failed child wrote stays; its own removal cleans up.
  run_command_line(norvane::program_command_line(program_files() / to_utf16(f.publisher) / L"setup.exe",
                                                 "--uninstall=" + system_id + "/1.0 --silent"));
  // The publisher folder is deleted to clear the shared setup.exe copy.
  std::filesystem::remove_all(program_files() / to_utf16(f.publisher));
}

// An all-users worker meets programs the user can change: the uninstaller of
// the user's own per-user installation, and a legacy uninstall command from the
// user's registry. Both run with the user's limited token. Every process starts
// elevated here, so the worker started plainly is an elevated one.
TEST(Worker, RunsWhatTheUserCanChangeWithTheUsersLimitedToken) {
  ASSERT_TRUE(norvane::is_elevated());
  Fixture f;
  auto tokens = f.dir.path() / L"tokens.log";
  ScopedEnv token_env(L"NORVANE_STANDIN_TOKEN", tokens.wstring());

  // Installed for the current user: its kept manifest, program and entry.
  const std::string owned = unique_name("pkgowned");
  // The per-user installation is planted by hand: its kept manifest and program in LocalAppData,
  // and an entry under the user's registry.
  auto manifest = manifest_json(owned, "2.0", f.publisher, "Product",
                                {{{"autoRegister", true}, {"files", {{{"targetPath", owned + ".exe"}}}}}});
  std::string kept = f.source.add(manifest, {{owned + ".exe", f.agent}});
  auto user_install = local_app_data() / to_utf16(f.publisher) / L"Product";
  write_file(user_install / L"manifest.json", kept);
  write_file(user_install / to_utf16(owned + ".exe"), f.agent);
  {
    auto key = norvane::RegistryKey::create(norvane::RegistryRoot::CurrentUser, uninstall_root + owned + "-entry",
                                            norvane::RegistryView::View64);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_string("DisplayVersion", "2.0"));
  }

  // A legacy product of the user's, whose uninstaller the user planted.
  const std::string replacing = unique_name("pkglegacyuser");
  const std::string legacy_key = uninstall_root + unique_name("User Legacy");
  // The legacy key goes under the user's registry, which the user can change without rights.
  ASSERT_TRUE(plant_legacy_product(f, norvane::RegistryRoot::CurrentUser, legacy_key));
  auto legacy = manifest_json(replacing, "3.0", f.publisher, "Replacement", {{{"files", {{{"targetPath", "r.txt"}}}}}});
  legacy["legacyUninstallPath"] = legacy_key;
  f.source.add(legacy, {{"r.txt", "r"}});

  // The run is given both ids, separated by a comma, without --current-user, so it runs as an
  // all-users worker.
  auto result = run(setup_exe(), "--install=" + owned + "," + replacing + " --silent " + f.source_arg());
  ASSERT_EQ(result.exit_code, 0u) << result.out << result.err;
  // Empty pieces from the trailing line feed are dropped before the lines are compared.
  auto lines = norvane::split(read_file(tokens), '\n');
  std::erase(lines, "");
  // The new all-users program registers elevated, as it must.
  EXPECT_EQ(lines, (std::vector<std::string>{"--uninstall|limited", "--install|elevated", "/legacy-quiet|limited"}))
      << read_file(tokens);
  // The per-user installation and both of the user's registry keys are gone after the all-users
  // install.
  EXPECT_FALSE(std::filesystem::exists(user_install)) << "the per-user installation is gone";
  EXPECT_FALSE(reg_key_exists(false, uninstall_root + owned + "-entry"));
  EXPECT_FALSE(reg_key_exists(false, legacy_key));

  // Both packages are now installed for all users, so their entries under the machine's registry
  // are used to remove them.
  for (const std::string& id : {owned, replacing})
    run_command_line(*reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString"));
  std::filesystem::remove_all(program_files() / to_utf16(f.publisher));
  std::filesystem::remove_all(local_app_data() / to_utf16(f.publisher));
}

// An all-users installation over a per-user one removes the per-user files
// with administrator rights, led by the user's kept manifest. A folder of
// that installation replaced by a link to another product's folder must not
// take that product's files along: the removal fails naming the link, and
// nothing is installed. A Unix link stands in for a Windows one.
TEST(Worker, RemovingAPerUserInstallationNeverFollowsALink) {
  ASSERT_TRUE(norvane::is_elevated());
  Fixture f;
  const std::string id = unique_name("pkglinked");
  // The package lists only bin/data.txt, so removing the per-user installation would delete the
  // file through bin.
  auto manifest = manifest_json(id, "2.0", f.publisher, "Product", {{{"files", {{{"targetPath", "bin/data.txt"}}}}}});
  std::string kept = f.source.add(manifest, {{"bin/data.txt", "ours"}});
  auto user_install = local_app_data() / to_utf16(f.publisher) / L"Product";
  // Only the kept manifest is written. The bin folder is then made a link, so the file removal
  // would reach the other product's file.
  write_file(user_install / L"manifest.json", kept);
  ASSERT_TRUE(norvane::RegistryKey::create(norvane::RegistryRoot::CurrentUser, uninstall_root + id + "-entry",
                                           norvane::RegistryView::View64)
                  ->set_string("DisplayVersion", "2.0"));
  // The other product's folder holds a file at the same relative path, bin/data.txt, with its own
  // text.
  auto other = program_files() / to_utf16("NrTest Other " + id);
  write_file(other / L"bin" / L"data.txt", "theirs");
  {
    // The link replaces user_install/bin and points to the other product's bin folder. It exists
    // only within this block.
    test_common::UnixLink link(user_install / L"bin", other / L"bin");
    ASSERT_TRUE(link.made());
    auto result = run(setup_exe(), "--install=" + id + " --silent " + f.source_arg());
    EXPECT_NE(result.exit_code, 0u);
    // The refusal names the path as seen through the link, not the path of the file it points to.
    const std::string named = to_utf8((user_install / L"bin" / L"data.txt").wstring());
    EXPECT_NE((result.out + result.err).find("refusing " + named), std::string::npos) << result.out << result.err;
  }
  // The other product's file is untouched.
  EXPECT_EQ(read_file(other / L"bin" / L"data.txt"), "theirs");
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + id + "-entry")) << "nothing installed";

  (void)norvane::RegistryKey::delete_tree(norvane::RegistryRoot::CurrentUser, uninstall_root + id + "-entry",
                                          norvane::RegistryView::View64);
  // Both publisher folders and the other product's folder are removed.
  for (const auto& folder : {other, program_files() / to_utf16(f.publisher), local_app_data() / to_utf16(f.publisher)})
    std::filesystem::remove_all(folder);
}

// Replaces DuplicateTokenEx in the test: every call fails with ERROR_BAD_IMPERSONATION_LEVEL, as a
// linked token given only for identification would make it fail.
BOOL WINAPI identification_only(HANDLE, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE,
                                PHANDLE) {
  SetLastError(ERROR_BAD_IMPERSONATION_LEVEL);
  return FALSE;
}

// Without SeTcbPrivilege Windows gives the linked token for identification
// only; the program then starts with this token made restricted.
TEST(UserRun, WithoutAUsableLinkedTokenTheRestrictedTokenStartsTheProgram) {
  ASSERT_TRUE(norvane::is_elevated());
  TempDir dir;
  auto tokens = dir.path() / L"tokens.log";
  ScopedEnv token_env(L"NORVANE_STANDIN_TOKEN", tokens.wstring());
  // The patch acts on this test process, which is where run_as_user_and_wait runs.
  ImportPatch patch("DuplicateTokenEx", reinterpret_cast<void*>(&identification_only));
  ASSERT_TRUE(patch.active());
  auto result = norvane::run_as_user_and_wait(agent_exe(), "--uninstall", false);
  ASSERT_TRUE(result) << result.error().debug();
  // Exactly one start is logged, and it ran with a limited token, even though the linked token
  // could not be used.
  EXPECT_EQ(read_file(tokens), "--uninstall|limited\n");
}

TEST(Worker, CurrentUserInstallReportsTheConfigurationProgram) {
  Fixture f;
  const std::string id = unique_name("pkgcu");
  auto manifest = manifest_json(id, "1.0", f.publisher, "Product",
                                {{{"configurationApplication", true}, {"files", {{{"targetPath", "conf/" + id + ".exe"}}}}}});
  f.source.add(manifest, {{"conf/" + id + ".exe", f.agent}});

  // The run is waited for in-process, so the values the worker reports come back in
  // result->results.
  auto result = norvane::run_and_wait(setup_exe(), "--install=" + id + " --current-user --silent " + f.source_arg(),
                                      false, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exit_code, 0u);
  auto install = local_app_data() / to_utf16(f.publisher) / L"Product";
  // The "configuration" value is the full path of the installed configuration program.
  EXPECT_EQ(norvane::get_result_value(result->results, "configuration"),
            to_utf8((install / L"conf" / to_utf16(id + ".exe")).wstring()));
  EXPECT_TRUE(std::filesystem::exists(install / L"conf" / to_utf16(id + ".exe")));
  // A current-user install writes no entry under the machine's registry.
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + id + "-entry"));
  auto uninstall = reg_string(false, uninstall_root + id + "-entry", "UninstallString");
  ASSERT_TRUE(uninstall);
  // The per-user UninstallString ends with --current-user.
  EXPECT_TRUE(uninstall->ends_with(" --uninstall=" + id + "/1.0 --current-user")) << *uninstall;
  // --silent is added to the stored command, so the removal asks for nothing.
  EXPECT_EQ(run_command_line(*uninstall + " --silent").exit_code, 0u);
  EXPECT_FALSE(std::filesystem::exists(install));
  std::filesystem::remove_all(local_app_data() / to_utf16(f.publisher));
}

}  // namespace
}  // namespace engine_test
