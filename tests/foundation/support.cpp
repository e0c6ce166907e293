/*
 * Runs a callback or a child program with its standard output, and for programs also its standard
 * error, sent to files in a temporary folder, then returns what those files hold as strings.
 * capture_stdout swaps this process's standard output handle around the callback. run_program
 * gives inheritable file handles to a new process, which can be started with the token from
 * limited_token. Both close their write handles before reading the files back.
 */
#include "support.hpp"

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

HANDLE inheritable_file(const std::filesystem::path& path) {
  // bInheritHandle is TRUE so that a child created with handle inheritance receives this handle.
  // The wide share mode lets other opens of the same path coexist with it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns a primary token built from the linked token of this process; the caller owns it and
// closes it. Throws runtime_error when a step fails.
HANDLE limited_token() {
  HANDLE self = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &self)) throw std::runtime_error("token");
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  BOOL ok = GetTokenInformation(self, TokenLinkedToken, &linked, sizeof linked, &size);
  CloseHandle(self);
  if (!ok) throw std::runtime_error("TokenLinkedToken");
  HANDLE primary = nullptr;
  // CreateProcessAsUserW needs a primary token, so the linked token is duplicated as TokenPrimary;
  // the linked handle is closed whether or not this works.
  ok = DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
  CloseHandle(linked.LinkedToken);
  if (!ok) throw std::runtime_error("DuplicateTokenEx");
  return primary;
}

}  // namespace

std::string capture_stdout(const std::function<void()>& body) {
  TempDir dir;
  std::filesystem::path file = dir.path() / "out.txt";
  HANDLE handle = inheritable_file(file);
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, handle);
  body();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(handle);
  return read_file(file);
}

RunOutput run_program(const std::wstring& command_line, bool limited) {
  TempDir dir;
  HANDLE out = inheritable_file(dir.path() / "out.txt");
  HANDLE err = inheritable_file(dir.path() / "err.txt");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy rather than
  // the caller's string.
  std::wstring line = command_line;
  BOOL ok;
  if (limited) {
    HANDLE token = limited_token();
    ok = CreateProcessAsUserW(token, nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(token);
  } else {
    ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  }
  // The child already holds inherited copies, so the parent's handles are closed right away, and
  // before any throw.
  CloseHandle(out);
  CloseHandle(err);
  if (!ok) throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return {code, read_file(dir.path() / "out.txt"), read_file(dir.path() / "err.txt")};
}

}  // namespace testing_support
