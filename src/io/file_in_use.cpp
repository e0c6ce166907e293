/*
 * A held file is freed by renaming it to a numbered name beside it. Such files can be put back or
 * deleted. remove_moved_aside finds what earlier runs left by listing the folder and matching the
 * name pattern. It asks the LinkGuard to check each match before removing it.
 */
#include "io/file_in_use.hpp"

#include <windows.h>

#include <string>
#include <system_error>

#include "io/folder_listing.hpp"
#include "io/path.hpp"

namespace norvane {
namespace {

constexpr std::wstring_view aside_suffix = L".norvane-old";

// Example with name `app.exe`: `app.exe.12.norvane-old` matches. The size test rejects
// `app.exe..norvane-old`, so at least one digit is required. Any non-digit between the dots also
// rejects the name.
bool is_moved_aside_name(std::wstring_view file, std::wstring_view name) {
  // "<name>.<digits>.norvane-old"
  if (file.size() <= name.size() + 1 + aside_suffix.size()) return false;
  if (!file.starts_with(name) || file[name.size()] != L'.' || !file.ends_with(aside_suffix)) return false;
  std::wstring_view number = file.substr(name.size() + 1, file.size() - name.size() - 1 - aside_suffix.size());
  for (wchar_t c : number)
    if (c < L'0' || c > L'9') return false;
  return !number.empty();
}

}  // namespace

Result<std::filesystem::path> move_aside(const std::filesystem::path& target) {
  // A missing target gives an empty path and no error, because there is nothing to move.
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) return std::filesystem::path();
  const std::wstring name = target.filename().wstring();
  // Numbers 1 to 10000 are tried in order. A name that is taken moves on to the next number, and
  // any other rename failure ends the search at once with an in-use error.
  for (unsigned n = 1; n <= 10000; ++n) {
    auto aside = target.parent_path() / (name + L"." + std::to_wstring(n) + std::wstring(aside_suffix));
    if (MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return aside;
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
    return fail(Error::io_from_win32(code, path_to_utf8(target) + " is in use by another program and cannot be replaced"));
  }
  return fail(Error::io(IoKind::AlreadyExists, "no free name beside " + path_to_utf8(target)));
}

VoidResult move_back(const std::filesystem::path& aside, const std::filesystem::path& target) {
  if (!MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return fail(Error::io_from_last_error("cannot put " + path_to_utf8(aside) + " back"));
  return {};
}

void discard_moved_aside(const LinkGuard& guard, const std::filesystem::path& aside) {
  // A path the guard refuses is left untouched.
  if (!guard.check(aside)) return;
  // A running image cannot be deleted, only renamed.
  if (!guard.remove(aside)) MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

VoidResult remove_moved_aside(const LinkGuard& guard, const std::filesystem::path& folder, std::wstring_view name) {
  // A folder that cannot be listed is tried again by a later run.
  auto entries = list_folder(folder);
  if (!entries) return {};
  for (const auto& entry : *entries) {
    if (!is_moved_aside_name(entry.name, name)) continue;
    const auto aside = folder / entry.name;
    // The first entry the guard refuses ends the loop with its error. Entries handled before it
    // have already been removed.
    if (auto checked = guard.check(aside); !checked) return checked;
    (void)guard.remove(aside);  // still held: a later run tries again
  }
  return {};
}

}  // namespace norvane
