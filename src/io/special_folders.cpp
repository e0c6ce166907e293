#include "io/special_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "error.hpp"
#include "io/path.hpp"

namespace norvane {

std::filesystem::path special_folder_path(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) {
    fatal("Directory with CSIDL " + std::to_string(csidl) + " not found");
  }
  return std::filesystem::path(std::wstring(buffer));
}

std::filesystem::path program_files_dir() {
  if (auto value = get_environment_variable(L"ProgramW6432")) return std::filesystem::path(*value);
  return special_folder_path(csidl_program_files);
}

std::filesystem::path dotnet_exe_path() { return program_files_dir() / L"dotnet" / L"dotnet.exe"; }

}  // namespace norvane
