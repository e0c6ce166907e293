// setup.exe is started from download folders, elevated too: no library that
// lies beside it is ever loaded, neither one it uses itself nor one that the
// system libraries it calls load in turn. Windows looks beside the program
// first for every library that is not a KnownDLL; Wine does the same for the
// names WINEDLLOVERRIDES gives "n,b" (set by tests/installer/CMakeLists.txt
// through the build's wine-run.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "io/command_line.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

// Libraries setup.exe calls (delay-loaded) and those Windows' system libraries
// load on its behalf (themes, composition, TLS, cryptography, networking,
// accessibility, WMI), comma-separated (tests/installer/CMakeLists.txt, which
// also gives Wine the overrides). Left out are the names Wine's own system
// libraries import when any process starts (version, shcore, combase, win32u,
// ucrtbase, zlib1): Wine, which has no KnownDLLs, looks for those beside the
// program before main runs; Windows takes the imports of its KnownDLLs from
// the KnownDLLs.
std::vector<std::wstring> planted_names() {
  std::vector<std::wstring> names;
  for (const auto& name : norvane::split(NORVANE_PLANTED_NAMES, ',')) names.push_back(to_utf16(name));
  return names;
}

// A copy of setup.exe in a folder full of planted libraries, while it lives.
struct PlantedFolder {
  TempDir dir;
  std::filesystem::path folder = dir.path() / L"Downloads";
  std::filesystem::path setup = folder / L"setup.exe";
  std::filesystem::path log = dir.path() / L"planted.log";
  ScopedEnv log_env{L"NORVANE_PLANTED_LOG", log.wstring()};

  // A planted library lacks the functions of the real one: a call into it
  // would end the process at once (the crash debugger is off).
  PlantedFolder() {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(setup_exe(), setup);
    const auto planted = std::filesystem::path(to_utf16(NORVANE_PLANTED_LIBRARY));
    for (const auto& name : planted_names()) std::filesystem::copy_file(planted, folder / (name + L".dll"));
  }
  std::vector<std::string> loaded() const {
    std::vector<std::string> lines;
    for (auto& line : norvane::split(read_file(log), '\n'))
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
};

bool wait_for(std::uint32_t process_id, int seconds) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (!process) return true;
  bool ended = WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

HWND window_of(std::uint32_t process_id, const wchar_t* title) {
  for (HWND window = FindWindowW(nullptr, title); window; window = FindWindowExW(nullptr, window, nullptr, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process_id) return window;
  }
  return nullptr;
}

TEST(DllSearch, NoLibraryBesideSetupExeIsLoaded) {
  PlantedFolder planted;
  // The planting works: a program with the default search, copied there,
  // loads every planted library.
  {
    const auto probe = planted.folder / L"probe.exe";
    std::filesystem::copy_file(std::filesystem::path(to_utf16(NORVANE_LIBRARY_PROBE)), probe);
    std::wstring line = L"\"" + probe.wstring() + L"\"";
    for (const auto& name : planted_names()) line += L" " + name + L".dll";
    Started control(line);
    ASSERT_TRUE(wait_for(control.process_id(), 60));
    control.finish();
    // Wine takes its own library for a name that the starting process (this
    // test) has loaded, planted or not; those names cannot be shown here.
    auto plantable = planted.loaded();
    EXPECT_NE(std::find(plantable.begin(), plantable.end(), to_utf8((planted.folder / L"bcrypt.dll").wstring())),
              plantable.end())
        << read_file(planted.log);
    EXPECT_GE(plantable.size(), 10u) << read_file(planted.log);
    std::filesystem::remove(planted.log);
    std::filesystem::remove(probe);
  }

  TempDir dir;
  SourceFolder source(dir.path() / L"source");
  const std::string id = unique_name("pkgplanted"), publisher = unique_name("NrTest Planted");
  source.add(manifest_json(id, "1.0", publisher, "Product",
                           {{{"autoRegister", true}, {"files", {{{"targetPath", id + ".exe"}}}}}}),
             {{id + ".exe", read_file(agent_exe())}});
  // A folder source: WinHTTP would load Wine's own crypt32, which imports
  // bcrypt by a search that starts beside the program (Wine does not apply
  // the restricted search to its own libraries' imports).
  const std::string source_arg = "--source=\"" + to_utf8(source.root().wstring()) + "\"";
  const auto log = dir.path() / L"standin.log";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  auto uninstall = [&] {
    if (auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString")) {
      auto split = norvane::split_command_line(*quiet);
      run(std::filesystem::path(to_utf16(split.program)), split.arguments);
    }
    std::filesystem::remove_all(program_files() / to_utf16(publisher));
  };

  // The silent installation with its worker children, and the worker with
  // its progress window.
  struct Case {
    const char* name;
    std::string arguments;
  };
  for (const Case& c : {Case{"silent installation", "--silent " + source_arg},
                        Case{"worker with its progress window", "--install=" + id + " " + source_arg}}) {
    SCOPED_TRACE(c.name);
    Started run(planted.setup, c.arguments);
    bool ended = wait_for(run.process_id(), 120);
    if (!ended) run.terminate(1);
    auto result = run.finish();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
    EXPECT_TRUE(std::filesystem::exists(program_files() / to_utf16(publisher) / L"Product" / to_utf16(id + ".exe")));
    EXPECT_EQ(planted.loaded(), std::vector<std::string>{});
    uninstall();
  }

  // The dialog, closed as a user closes it once it shows.
  {
    SCOPED_TRACE("dialog");
    Started dialog(planted.setup, source_arg);
    HWND window = nullptr;
    for (int i = 0; i < 600 && !window; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window = window_of(dialog.process_id(), L"Norvane installer");
    }
    EXPECT_TRUE(window);
    // Its preparation reads the source on its own thread meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    bool ended = wait_for(dialog.process_id(), 60);
    if (!ended) dialog.terminate(1);
    EXPECT_TRUE(ended);
    dialog.finish();
    EXPECT_EQ(planted.loaded(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace engine_test
