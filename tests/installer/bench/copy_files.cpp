// The plainest installer there is: copies every file below a folder into
// another with CopyFileW, one after the other. The engine benchmark times it
// beside setup.exe as the floor of what copying the same files costs.
//   bench_copy_files <source folder> <target folder>
// Exit code 1 when any file or folder could not be copied.
#include <windows.h>

#include <string>

namespace {

bool copy_tree(const std::wstring& from, const std::wstring& to) {
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring source = from + L"\\" + name;
    const std::wstring target = to + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = copy_tree(source, target) && ok;
    else
      ok = CopyFileW(source.c_str(), target.c_str(), FALSE) && ok;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  return copy_tree(argv[1], argv[2]) ? 0 : 1;
}
