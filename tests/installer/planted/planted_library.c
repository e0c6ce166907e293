/* A library planted beside a program under a system library's name: it
   appends its own path and a line feed to the file NORVANE_PLANTED_LOG
   names when it is loaded, and offers no function at all. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  static wchar_t log[MAX_PATH], path[MAX_PATH + 1];
  static char line[4 * (MAX_PATH + 1)];
  DWORD n = GetEnvironmentVariableW(L"NORVANE_PLANTED_LOG", log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  path[length++] = L'\n';
  int bytes = WideCharToMultiByte(CP_UTF8, 0, path, (int)length, line, sizeof line, NULL, NULL);
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  WriteFile(file, line, (DWORD)bytes, &written, NULL);
  CloseHandle(file);
  return TRUE;
}
