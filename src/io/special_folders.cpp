#include "io/special_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "error.hpp"
#include "io/path.hpp"
#include "io/registry.hpp"

namespace norvane {

std::filesystem::path special_folder_path(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) {
    fatal("Directory with CSIDL " + std::to_string(csidl) + " not found");
  }
  return std::filesystem::path(std::wstring(buffer));
}

std::filesystem::path common_app_data_dir() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    fatal("Can’t get common app data directory path");
  }
  return std::filesystem::path(folder);
}

std::filesystem::path program_files_dir() {
  // The machine's own record, never the environment: ProgramW6432 and
  // ProgramFiles are the user's to set (HKCU\Environment reaches an elevated
  // process of the same user too), and this folder receives what runs with
  // administrator rights. Windows names the 64-bit folder in the 64-bit view
  // under both values; a machine without a 64-bit view has only the second.
  // A value to expand would read the environment again, so none is taken.
  if (auto key = RegistryKey::open(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                   RegistryView::View64)) {
    for (const char* name : {"ProgramW6432Dir", "ProgramFilesDir"}) {
      auto value = key->get_string(name);
      if (!value || value->find('%') != std::string::npos) continue;
      std::filesystem::path folder = path_from_utf8(*value);
      if (folder.is_absolute()) return folder;
    }
  }
  return special_folder_path(csidl_program_files);
}

std::filesystem::path dotnet_exe_path() { return program_files_dir() / L"dotnet" / L"dotnet.exe"; }

}  // namespace norvane
