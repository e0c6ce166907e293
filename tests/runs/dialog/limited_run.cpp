// Runs a command line with this process's linked, not elevated token (under
// Wine every process starts elevated), passing on its standard handles, and
// exits with the program's exit code.
//
//   limited_run.exe <program> [arguments...]
#include <windows.h>
#include <shlwapi.h>

#include <string>

namespace {

HANDLE limited_token() {
  HANDLE self = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &self)) return nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  BOOL ok = GetTokenInformation(self, TokenLinkedToken, &linked, sizeof linked, &size);
  CloseHandle(self);
  if (!ok) return nullptr;
  HANDLE primary = nullptr;
  ok = DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
  CloseHandle(linked.LinkedToken);
  return ok ? primary : nullptr;
}

}  // namespace

int wmain() {
  std::wstring line = PathGetArgsW(GetCommandLineW());
  HANDLE token = limited_token();
  if (token == nullptr) return 90;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessAsUserW(token, nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(token);
  if (!ok) return 91;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 92;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
