// Path helpers: UTF-8 texts of paths, this executable, the temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace norvane {

// The path as UTF-8 (invalid parts become U+FFFD).
std::string path_to_utf8(const std::filesystem::path& path);
// Nothing when the path is not valid Unicode.
std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);
// The last component as text ("" when there is none or it is not valid text).
std::string path_file_name(const std::filesystem::path& path);

// Creates the folder and its missing parents.
VoidResult create_folders(const std::filesystem::path& folder);

// This executable's own path.
Result<std::filesystem::path> current_exe();
// The user's temporary folder (the user's environment names it).
std::filesystem::path temp_dir();
// The machine's temporary folder below the Windows folder, which no user can
// move and whose entries users cannot replace.
std::filesystem::path machine_temp_dir();
// The system folder (System32), as the system reports it.
std::filesystem::path system_dir();

// True when both paths name one existing file (its volume and file index),
// whatever their texts: case, short names, "\\?\" forms or links.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// Names ordered as the file system compares them (ordinal, any case):
// negative, zero or positive.
int compare_file_names(std::wstring_view a, std::wstring_view b);

// The "\\?\" form of an absolute path too long for the plain form, which
// the system then takes as it is written (so it is normalized here first);
// a shorter or relative path unchanged, keeping the plain form's rules.
std::filesystem::path extended_length_path(const std::filesystem::path& path);

// Reads an environment variable; nothing when absent.
std::optional<std::wstring> get_environment_variable(const wchar_t* name);

}  // namespace norvane
