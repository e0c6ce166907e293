/*
 * Creates temporary folders with unique names, reads and writes whole files, and makes or removes
 * Unix symbolic links from inside Wine. TempDir takes its name from unique_name and removes its
 * whole tree when destroyed, ignoring errors. The link functions first turn both Windows paths
 * into Unix paths through Wine's kernel32 export, then run the host's /bin/ln or /bin/rm through
 * drive Z:, and finally poll the Windows side until the change shows. Where the export is missing,
 * both return before running anything.
 */
#include "test_files.hpp"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_common {

std::string unique_name(const std::string& stem) {
  // Shared by every caller and atomic, so two names from one process differ even when the random
  // draw repeats.
  static std::atomic<unsigned> counter{0};
  // The draw is reduced to 0..99999: stem "nrtest", process 412, draw 7310 and counter 0 give
  // "nrtest-412-7310-0".
  std::random_device random;
  return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random() % 100000) + "-" +
         std::to_string(counter++);
}

TempDir::TempDir(const std::string& stem) {
  path_ = std::filesystem::temp_directory_path() / unique_name(stem);
  // create_directories throws on failure, so a constructed TempDir always has its folder.
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; files still held open are left
  // behind without a report.
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // ofstream does not create folders, so they are made before the open.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // When the file cannot be opened, nothing is copied and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

namespace {

std::string unix_path(const std::filesystem::path& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // The export is present only under Wine; elsewhere this is null and the caller gets an empty
  // path.
  auto get = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!get) return {};
  char* name = get(path.c_str());
  if (!name) return {};
  std::string text(name);
  // The Unix name lives on the process heap; it is copied before that buffer is freed.
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

std::wstring quoted_wide(const std::string& utf8) {
  // UTF-8 never takes fewer bytes than UTF-16 takes code units, so utf8.size() is enough room; the
  // text is then cut to the count converted, which is zero when conversion fails.
  std::wstring text(utf8.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                              static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(n));
  return L"\"" + text + L"\"";
}

// Runs a program of the host with the argument text and waits.
bool run_host_program(const wchar_t* program, std::wstring line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  // At most ten seconds; a slower host program is left running and the caller's poll decides.
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

// Wine does not always wait for a host program: the change shows when made.
bool wait_until_present(const std::filesystem::path& path, bool present) {
  for (int i = 0; i < 100; ++i) {
    // With present true this waits for the path to appear, with false for it to vanish; 100 tries
    // of 20 ms give about two seconds.
    if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

bool make_unix_link(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::string from = unix_path(link);
  std::string to = unix_path(target);
  // Outside Wine both paths are empty and no host program runs.
  if (from.empty() || to.empty()) return false;
  // The target comes before the link name; -n treats an existing link to a folder as a file
  // instead of descending into it.
  if (!run_host_program(L"Z:\\bin\\ln", L"ln -s -n " + quoted_wide(to) + L" " + quoted_wide(from))) return false;
  return wait_until_present(link, true);
}

void remove_unix_link(const std::filesystem::path& link) {
  std::string path = unix_path(link);
  // -f lets rm succeed when the link is already gone.
  if (path.empty() || !run_host_program(L"Z:\\bin\\rm", L"rm -f " + quoted_wide(path))) return;
  wait_until_present(link, false);
}

}  // namespace test_common
