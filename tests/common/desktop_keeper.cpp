// Holds Wine's desktop open for the life of a build's wine server. Wine
// closes the desktop when the last program on it ends, and the next program
// that needs one starts Wine's explorer with its own standard handles: a
// test's output pipe then stays open long after the test has ended.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (!GetDesktopWindow()) return 1;
  // The runner waits for this file before it starts any test program.
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args && count > 1) {
    HANDLE ready = CreateFileW(args[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  }
  if (args) LocalFree(args);
  Sleep(INFINITE);
  return 0;
}
