#include "io/system_library.hpp"

#include <windows.h>
#include <delayimp.h>

#include <string>

#include "error.hpp"
#include "util/strings.hpp"

namespace norvane {

void restrict_dll_search() {
  // Windows 8 and later, and Windows 7 with its update (KB2533623), have it;
  // a direct import would keep setup.exe from starting on Windows 7 without.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // The executable's folder stays first for what system libraries load by
  // name; load_system_library takes every library of ours by its full path.
  SetDllDirectoryW(L"");
}

HINSTANCE__* load_system_library(const wchar_t* name) {
  if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  // Without the update the flag is refused: the full path, and its
  // dependencies looked for in the library's own folder first.
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// The delay-load helper calls it before it would load a library by name
// (with the search that starts beside setup.exe): the library is loaded here
// instead, or the process ends, so that the helper never loads one itself.
FARPROC WINAPI delay_load_notify(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  const std::wstring name = to_utf16(info->szDll);
  HMODULE module = load_system_library(name.c_str());
  if (!module) {
    DWORD code = GetLastError();
    fatal("Cannot load the system library " + std::string(info->szDll) + " (error " + std::to_string(code) + " " +
          win32_message(code) + ")");
  }
  return reinterpret_cast<FARPROC>(module);
}

// A library or function every supported Windows has is missing.
FARPROC WINAPI delay_load_failure(unsigned notification, PDelayLoadInfo info) {
  std::string what = std::string(info->szDll);
  if (notification == dliFailGetProc && info->dlp.fImportByName) what += std::string(" lacks ") + info->dlp.szProcName;
  fatal("Cannot use the system library " + what);
}

}  // namespace

}  // namespace norvane

// The toolchain's delay-load helper reads these two hooks; they are set once,
// here, and never change.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = norvane::delay_load_notify;
PfnDliHook __pfnDliFailureHook2 = norvane::delay_load_failure;
}
