// A stand-in component program: it records how it was started and exits with
// the code it is told to, so an installation can be followed from outside.
//
//   --install    writes a marker "<name>.registered" into the common
//                application-data folder's "Norvane Example" folder
//   --uninstall  deletes that marker
//   no argument  exits, or stays NORVANE_STANDIN_STAY seconds (a running
//                program for the stop steps)
//
// NORVANE_STANDIN_LOG    file to which one line per start is appended:
//                        the program's path, "|" and its argument text
// NORVANE_STANDIN_EXIT   "first-argument=code" pairs separated by ";"
// NORVANE_STANDIN_WAIT   "first-argument=seconds" pairs: how long a start
//                        with that first argument takes before it acts
// NORVANE_STANDIN_TOKEN  file to which one line per start is appended: the
//                        argument text, "|" and "elevated" (with the
//                        administrator's rights) or "limited"
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  if (n == 0 || n >= 4096) return {};
  return std::wstring(buffer, n);
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The argument text: the command line after the program item.
std::wstring argument_text() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

std::wstring first_argument(const std::wstring& args) {
  std::size_t end = args.find_first_of(L" \t");
  return args.substr(0, end);
}

// Masks what follows "--password=" and "--create-with-token=" so the record
// never holds a credential in the clear.
std::wstring masked(std::wstring args) {
  for (const wchar_t* key : {L"--password=", L"--create-with-token="}) {
    std::size_t at = args.find(key);
    if (at == std::wstring::npos) continue;
    std::size_t start = at + wcslen(key);
    std::size_t end = start;
    if (end < args.size() && args[end] == L'"') {
      ++end;
      while (end < args.size()) {
        if (args[end] == L'"' && end + 1 < args.size() && args[end + 1] == L'"') end += 2;
        else if (args[end] == L'"') { ++end; break; }
        else ++end;
      }
    } else {
      end = args.find(L' ', start);
      if (end == std::wstring::npos) end = args.size();
    }
    args.replace(start, end - start, L"***");
  }
  return args;
}

std::wstring self_path() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  return std::wstring(buffer, n);
}

void append_line(const std::wstring& file, const std::string& line) {
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

// Elevated, and the Administrators group counts for access: a token made
// restricted may still read as elevated without the group's rights.
bool token_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD admins_size = sizeof admins;
  BOOL member = FALSE;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &admins_size) ||
      !CheckTokenMembership(nullptr, admins, &member))
    member = FALSE;
  return ok && elevation.TokenIsElevated != 0 && member;
}

// The number a "first-argument=number" list gives the first argument, else 0.
int rule_for(const wchar_t* variable, const std::wstring& first) {
  std::wstring rules = env(variable);
  std::size_t start = 0;
  while (start <= rules.size()) {
    std::size_t end = rules.find(L';', start);
    std::wstring rule = rules.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    std::size_t eq = rule.rfind(L'=');
    if (eq != std::wstring::npos && rule.substr(0, eq) == first) return _wtoi(rule.c_str() + eq + 1);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return 0;
}

std::wstring marker_path() {
  wchar_t folder[MAX_PATH];
  if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, TRUE)) return {};
  std::wstring dir = std::wstring(folder) + L"\\Norvane Example";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring self = self_path();
  std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
  return dir + L"\\" + name + L".registered";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wstring args = argument_text();
  std::wstring log = env(L"NORVANE_STANDIN_LOG");
  if (!log.empty()) append_line(log, utf8(self_path()) + "|" + utf8(masked(args)) + "\n");
  std::wstring token_log = env(L"NORVANE_STANDIN_TOKEN");
  if (!token_log.empty())
    append_line(token_log, utf8(masked(args)) + (token_elevated() ? "|elevated\n" : "|limited\n"));

  std::wstring first = first_argument(args);
  if (int wait = rule_for(L"NORVANE_STANDIN_WAIT", first); wait > 0) Sleep(static_cast<DWORD>(wait) * 1000);
  if (first == L"--install") {
    std::wstring marker = marker_path();
    if (!marker.empty()) append_line(marker, "registered " + utf8(masked(args)) + "\n");
  } else if (first == L"--uninstall") {
    std::wstring marker = marker_path();
    if (!marker.empty()) DeleteFileW(marker.c_str());
  } else if (first.empty()) {
    std::wstring stay = env(L"NORVANE_STANDIN_STAY");
    if (!stay.empty()) Sleep(static_cast<DWORD>(_wtoi(stay.c_str())) * 1000);
  }
  return rule_for(L"NORVANE_STANDIN_EXIT", first);
}
