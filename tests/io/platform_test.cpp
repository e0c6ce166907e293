/*
 * Exercises the platform layer against a real Windows or Wine system: command-line splitting,
 * matching a process's image path against a program path, finding running processes including
 * dotnet hosts, elevation and machine detection, folder lookups, the 64-bit file-system scope, and
 * registry keys. Several tests start copies of NORVANE_CHILD_STUB and terminate them before
 * returning. Others capture stdout to compare exact trace lines, so it matters which calls print
 * and when; native_machine, for example, traces only on its first call. Registry tests work under
 * one test key in the current user's hive and delete it before and after.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "io/command_line.hpp"
#include "io/elevation.hpp"
#include "io/filesystem64scope.hpp"
#include "io/path.hpp"
#include "io/platform.hpp"
#include "io/process.hpp"
#include "io/process_list.hpp"
#include "io/registry.hpp"
#include "io/special_folders.hpp"
#include "testing_support.hpp"
#include "util/strings.hpp"

namespace {

using namespace norvane;
using testing_support::capture_stdout;

// A quoted program keeps the text after its closing quote, leading blank included (" /S"). An
// unquoted one splits at the first blank and drops it ("--x y"). An unclosed quote leaves the
// whole line, quote and all, as the program.
TEST(Platform, SplitCommandLine) {
  const std::pair<const char*, SplitCommandLine> cases[] = {
      {"", {"", ""}},
      {"\"C:\\Program Files\\Société\\uninst.exe\" /S", {"C:\\Program Files\\Société\\uninst.exe", " /S"}},
      {"C:\\tool.exe", {"C:\\tool.exe", ""}},
      {"\"C:\\Program Files\\x.exe", {"\"C:\\Program Files\\x.exe", ""}},
      {"C:\\a.exe --x y", {"C:\\a.exe", "--x y"}},
      {"\"\"", {"", ""}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(split_command_line(line), expected) << line;
}

TEST(Platform, ProcessPathMatching) {
  const std::tuple<const wchar_t*, const wchar_t*, bool> cases[] = {
      {L"C:\\Program Files\\N\\AGENT.EXE", L"c:\\program files\\n\\agent.exe", true},
      {L"D:\\x\\agent.exe", L"C:\\Program Files\\N\\agent.exe", false},  // same name elsewhere
      {L"C:\\windows\\system32\\notepad.exe", L"C:\\N\\NotePad.exe", false},
      {L"\\\\?\\C:\\N\\agent.exe", L"C:\\N\\agent.exe", true},
      {L"C:\\N\\agent.exe", L"\\\\?\\C:\\N\\agent.exe", true},
      {L"\\\\?\\UNC\\srv\\share\\agent.exe", L"\\\\srv\\share\\agent.exe", true},
      {L"C:\\N\\sub\\..\\agent.exe", L"C:/N/agent.exe", true},
      {L"C:\\N\\agent.dll", L"C:\\N\\agent.exe", true},
      {L"C:\\N\\agent", L"C:\\N\\agent.exe", true},
      {L"C:\\M\\agent.dll", L"C:\\N\\agent.exe", false},
      {L"C:\\N\\agentx.exe", L"C:\\N\\agent.exe", false},
      {L"C:\\N\\", L"C:\\N\\agent.exe", false},
      {L"C:\\N\\Agént.exe", L"C:\\N\\agÉnt.exe", true},  // the file system ignores case beyond ASCII
  };
  for (const auto& [candidate, program, matches] : cases) {
    EXPECT_EQ(process_path_matches(candidate, program), matches)
        << path_to_utf8(candidate) << " / " << path_to_utf8(program);
  }
}

// A dotnet host counts when its argument after the host names the program's .dll in the program's
// folder; a relative name is resolved against the host's folder (the last field, C:\N). A host
// with no argument, a process known only by name and a non-dotnet host with the same argument do
// not count.
TEST(Platform, DotnetHostRunningTheAssembly) {
  ProcessInfo host{1, L"C:\\Program Files\\dotnet\\dotnet.exe", "dotnet.exe", {"dotnet", "agent.dll", "--run"},
                   std::filesystem::path(L"C:\\N")};
  EXPECT_TRUE(process_runs_program(host, L"C:\\N\\agent.exe"));
  EXPECT_FALSE(process_runs_program(host, L"C:\\Other\\agent.exe"));
  host.command_line = {"dotnet", "\\\\?\\C:\\N\\agent.dll"};
  EXPECT_TRUE(process_runs_program(host, L"C:\\N\\agent.exe"));
  host.command_line = {"dotnet"};
  EXPECT_FALSE(process_runs_program(host, L"C:\\N\\agent.exe"));
  // Only a name: where its file lies is unknown, so it is nobody's program.
  ProcessInfo other{2, {}, "Agent.exe", {}, std::nullopt};
  EXPECT_FALSE(process_runs_program(other, L"C:\\N\\agent.exe"));
  ProcessInfo not_dotnet{3, L"C:\\x\\host.exe", "host.exe", {"host", "agent.dll"}, std::nullopt};
  EXPECT_FALSE(process_runs_program(not_dotnet, L"C:\\N\\agent.exe"));
}

// Returns the ids found for the program. If the lookup fails, it records a test failure with the
// error's debug text and returns an empty list.
std::vector<std::uint32_t> running_from(const std::filesystem::path& program) {
  auto running = processes_running_from(program);
  EXPECT_TRUE(running) << running.error().debug();
  std::vector<std::uint32_t> ids;
  if (running)
    for (const FoundProcess& process : *running) ids.push_back(process.id);
  return ids;
}

bool holds(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Real processes: a copy of the child stub named AGENT.EXE in one folder, an
// unrelated agent.exe in another, and a dotnet.exe whose first argument is a
// relative agent.dll. Only the first folder's program is matched.
TEST(Platform, ProcessesRunningFromMatchTheFullPath) {
  testing_support::TempDir dir;
  auto ours = dir.path() / L"Product Folder";
  auto elsewhere = dir.path() / L"elsewhere";
  std::filesystem::create_directories(ours);
  std::filesystem::create_directories(elsewhere);
  // One stub is copied under three names, so the processes differ only in their path; the
  // dotnet.exe copy carries the host's file name so its agent.dll argument is looked at.
  std::filesystem::copy_file(NORVANE_CHILD_STUB, ours / "AGENT.EXE");
  std::filesystem::copy_file(NORVANE_CHILD_STUB, ours / "dotnet.exe");
  std::filesystem::copy_file(NORVANE_CHILD_STUB, elsewhere / "agent.exe");
  // sleep=20000 keeps each stub alive long enough for the polling below.
  auto agent = start_process(ours / "AGENT.EXE", "sleep=20000", false, false);
  ASSERT_TRUE(agent);
  auto unrelated = start_process(elsewhere / "agent.exe", "sleep=20000", false, false);
  ASSERT_TRUE(unrelated);
  // The host runs in the stub's folder so the relative dll resolves there.
  std::wstring host_line = L"\"" + (ours / "dotnet.exe").wstring() + L"\" agent.dll sleep=20000";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // CreateProcessW is called directly so the host's current folder can be ours; it needs a
  // writable command-line buffer, hence host_line.data().
  ASSERT_TRUE(CreateProcessW(nullptr, host_line.data(), nullptr, nullptr, FALSE, 0, nullptr, ours.c_str(), &si, &pi));
  // A new process's command line is readable once it runs: ask until both
  // are found, for at most 20 s.
  for (int i = 0; i < 400; ++i) {
    auto ids = running_from(ours / L"agent.exe");
    if (holds(ids, agent->process_id) && holds(ids, pi.dwProcessId)) break;
    Sleep(50);
  }

  auto program = ours / L"agent.exe";
  wchar_t short_form[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(program.c_str(), short_form, MAX_PATH), 0u);
  std::string trace_out;
  for (const std::filesystem::path& named :
       {program, std::filesystem::path(short_form), std::filesystem::path(L"\\\\?\\" + program.wstring())}) {
    std::vector<std::uint32_t> ids;
    // Only the last lookup's stdout is kept, and it must contain the trace of the token-privilege
    // adjustment.
    trace_out = capture_stdout([&] { ids = running_from(named); });
    EXPECT_TRUE(holds(ids, agent->process_id)) << path_to_utf8(named);
    EXPECT_TRUE(holds(ids, pi.dwProcessId)) << path_to_utf8(named);
    EXPECT_FALSE(holds(ids, unrelated->process_id)) << path_to_utf8(named);
  }
  EXPECT_NE(trace_out.find("AdjustTokenPrivileges OK\n"), std::string::npos) << trace_out;
  // The name's case differs from the copied agent.exe, so only case-insensitive matching finds the
  // unrelated process, and it must be the only one found.
  auto others = running_from(elsewhere / L"AGENT.exe");
  EXPECT_EQ(others, std::vector<std::uint32_t>{unrelated->process_id});
  // A path no process runs from gives an empty list, not an error; an error would have recorded a
  // failure in running_from.
  EXPECT_TRUE(running_from(ours / L"nothing-runs-this.exe").empty());
  // Each child is terminated and waited for, up to 5 s each; only the CreateProcessW handles are
  // closed by hand, as agent and unrelated keep theirs in owning objects.
  TerminateProcess(agent->process.get(), 0);
  TerminateProcess(unrelated->process.get(), 0);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(agent->process.get(), 5000);
  WaitForSingleObject(unrelated->process.get(), 5000);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Platform, ElevationMachineAndFolders) {
  EXPECT_TRUE(is_elevated());  // every process is elevated under Wine
  // The trace line appears only when kernel32 exports IsWow64Process2, and its text is compared
  // exactly.
  std::string trace_out = capture_stdout([] { EXPECT_EQ(native_machine(), Architecture::Amd64); });
  if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")) {
    EXPECT_EQ(trace_out, "Process machine: IMAGE_FILE_MACHINE(0), native machine: IMAGE_FILE_MACHINE(34404)\n");
  } else {
    EXPECT_EQ(trace_out, "");
  }
  // Once only: no second trace line.
  EXPECT_EQ(capture_stdout([] { native_machine(); }), "");
  // Known image machine values map to architectures; an unmapped value gives nullopt.
  EXPECT_EQ(architecture_of_image_machine(0x014C), Architecture::X86);
  EXPECT_EQ(architecture_of_image_machine(0xAA64), Architecture::Arm64);
  EXPECT_EQ(architecture_of_image_machine(0x1C4), std::nullopt);
  EXPECT_TRUE(load_kernel32());

  // The machine's record of the folder (here its ProgramFilesDir, as Wine has
  // no ProgramW6432Dir), never what the user's environment says.
  for (const wchar_t* user_folder : {static_cast<const wchar_t*>(nullptr), L"C:\\users\\Public\\Planted"}) {
    // Each pass clears both variables (nullptr) or plants a user folder in them. Afterwards it
    // restores the saved values, where nullptr deletes a variable that was unset, so later tests
    // see the original environment.
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> saved;
    for (const wchar_t* name : {L"ProgramW6432", L"ProgramFiles"}) {
      saved.emplace_back(name, get_environment_variable(name));
      SetEnvironmentVariableW(name, user_folder);
    }
    // Both lookups must give the same result in both passes, whatever the variables hold.
    EXPECT_EQ(program_files_dir(), std::filesystem::path(L"C:\\Program Files"));
    EXPECT_EQ(dotnet_exe_path(), std::filesystem::path(L"C:\\Program Files\\dotnet\\dotnet.exe"));
    for (const auto& [name, value] : saved) SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  // The common application-data folder must resolve to a folder that exists.
  EXPECT_TRUE(std::filesystem::is_directory(special_folder_path(csidl_common_appdata)));
}

TEST(Platform, Filesystem64ScopeOnA64BitMachine) {
  // Called outside the capture, so its one-time trace line does not land in out; the scope then
  // prints once on entry and once when it is destroyed.
  native_machine();
  std::string out = capture_stdout([] {
    Filesystem64Scope scope;
    EXPECT_TRUE(scope.active());
  });
  EXPECT_EQ(out, "Escaping encapsulated filesystem\nReverting to encapsulated filesystem\n");
}

TEST(Registry, WriteReadEnumerateDelete) {
  const char* base = "Software\\NorvaneFoundationTest";
  (void)RegistryKey::delete_tree(RegistryRoot::CurrentUser, base, RegistryView::View64);
  // The child name holds a non-ASCII letter, so its creation, the string value and the later
  // subkey listing all check UTF-8 round trips.
  auto key = RegistryKey::create(RegistryRoot::CurrentUser, std::string(base) + "\\Child é", RegistryView::View64);
  ASSERT_TRUE(key) << key.error().debug();
  ASSERT_TRUE(key->set_string("Name", "Société"));
  ASSERT_TRUE(key->set_dword("Count", 7));
  ASSERT_TRUE(key->set_qword("Big", 1ull << 40));
  EXPECT_EQ(key->get_string("Name").value(), "Société");
  EXPECT_EQ(key->get_dword("Count").value(), 7u);
  EXPECT_EQ(key->get_qword("Big").value(), 1ull << 40);
  // A DWORD value read as a string fails instead of being converted.
  EXPECT_FALSE(key->get_string("Count"));
  auto missing = key->get_string("Missing");
  ASSERT_FALSE(missing);
  // A missing value is an error of the not-found kind, which callers can tell apart from other
  // failures.
  EXPECT_TRUE(is_not_found(missing.error()));
  auto names = key->value_names().value();
  // Names are sorted before comparing, so the test does not depend on enumeration order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Big", "Count", "Name"}));
  ASSERT_TRUE(key->delete_value("Big"));
  EXPECT_FALSE(key->has_value("Big"));
  auto parent = RegistryKey::open(RegistryRoot::CurrentUser, base, RegistryView::View64);
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->subkey_names().value(), std::vector<std::string>{"Child é"});
  // delete_tree removes the key together with its subkey; opening it afterwards gives not-found.
  ASSERT_TRUE(RegistryKey::delete_tree(RegistryRoot::CurrentUser, base, RegistryView::View64));
  auto gone = RegistryKey::open(RegistryRoot::CurrentUser, base, RegistryView::View64);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(is_not_found(gone.error()));
}

// An empty name, a stray separator or a NUL would make a create or delete act
// on the parent key (another product's entries with it) or on a shorter name.
TEST(Registry, CreateAndDeleteRefuseEmptyAndCutNames) {
  const std::string base = "Software\\NorvaneFoundationTest";
  (void)RegistryKey::delete_tree(RegistryRoot::CurrentUser, base, RegistryView::View64);
  auto parent = RegistryKey::create(RegistryRoot::CurrentUser, base, RegistryView::View64);
  ASSERT_TRUE(parent) << parent.error().debug();
  ASSERT_TRUE(parent->create_subkey("x"));
  ASSERT_TRUE(parent->create_subkey("other product"));
  // Each name is empty, has a separator at its start, at its end or doubled, or holds a NUL; all
  // four operations below must refuse every one.
  const std::string names[] = {"", "\\", "\\x", "x\\", "x\\\\y", std::string("x\0y", 3)};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    // A NUL is reported as InteriorNul, every other refused name as an IO error.
    auto kind = name.find('\0') == std::string::npos ? Error::Kind::IO : Error::Kind::InteriorNul;
    auto created = RegistryKey::create(RegistryRoot::CurrentUser, base + "\\" + name, RegistryView::View64);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind(), kind);
    auto sub = parent->create_subkey(name);
    ASSERT_FALSE(sub);
    EXPECT_EQ(sub.error().kind(), kind);
    auto deleted = parent->delete_subkey_tree(name);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().kind(), kind);
    auto tree = RegistryKey::delete_tree(RegistryRoot::CurrentUser, base + "\\" + name, RegistryView::View64);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind(), kind);
    // After each refusal the parent must still hold exactly its two subkeys, with nothing created
    // or deleted.
    EXPECT_EQ(parent->subkey_names().value(), (std::vector<std::string>{"other product", "x"}));
  }
  // A subkey below is deleted by the key that holds it, not through a path.
  EXPECT_FALSE(RegistryKey::open(RegistryRoot::CurrentUser, base, RegistryView::View64)->delete_subkey_tree("x\\y"));
  // Cleanup is checked with EXPECT, so a failure is reported but the test still ends normally.
  EXPECT_TRUE(RegistryKey::delete_tree(RegistryRoot::CurrentUser, base, RegistryView::View64));
}

}  // namespace
