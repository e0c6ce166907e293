// The shell's special folders and the paths below them that the setup uses.
#pragma once

#include <filesystem>

namespace norvane {

// Ends the process when Windows does not know the folder.
std::filesystem::path special_folder_path(int csidl);
inline constexpr int csidl_program_files = 0x26;
inline constexpr int csidl_local_appdata = 0x1c;
inline constexpr int csidl_common_appdata = 0x23;
inline constexpr int csidl_common_programs = 0x17;
inline constexpr int csidl_programs = 0x02;
inline constexpr int csidl_common_startmenu = 0x16;
inline constexpr int csidl_startmenu = 0x0b;
// The folder of every user's application data (ProgramData), as it is now;
// ends the process when Windows does not tell it.
std::filesystem::path common_app_data_dir();
// The 64-bit program files folder, as the machine records it.
std::filesystem::path program_files_dir();
std::filesystem::path dotnet_exe_path();

}  // namespace norvane
