// Stands for a program that a link opens: it waits until the test tells it
// to end (a file beside its result file), reports through the result file
// and leaves a mark that it did.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main() {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(L"NR_IPC_PIPE", buffer, 1024);
  if (n == 0 || n >= 1024) return 2;
  std::filesystem::path result(std::wstring(buffer, n));
  std::filesystem::path go = result;
  go += L".go";
  for (int i = 0; i < 1200 && !std::filesystem::exists(go); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ofstream(result) << "outcome=ignored\n";
  std::filesystem::path seen = go;
  seen += L".seen";
  std::ofstream(seen).put('1');
  return 3;
}
