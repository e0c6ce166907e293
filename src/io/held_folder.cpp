/*
 * A folder with a random name is created under the given security descriptor, retrying while the
 * name is taken. It is then reopened without delete sharing and without following reparse points.
 * The open handle must show a real directory, or the folder is removed and the call fails.
 */
#include "io/held_folder.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <string>

#include "io/path.hpp"

namespace norvane {

Result<HeldFolder> create_held_folder(const std::filesystem::path& parent, std::wstring_view stem,
                                      const SecurityDescriptor& access, std::string_view what) {
  // FALSE keeps the handles made with these attributes from being inherited.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, access.get(), FALSE};
  std::filesystem::path folder;
  DWORD code = ERROR_ALREADY_EXISTS;
  // Up to 16 names are tried, and only ERROR_ALREADY_EXISTS leads to another try. Any other
  // failure ends the loop, and its code becomes the error.
  for (int attempt = 0; attempt < 16 && code == ERROR_ALREADY_EXISTS; ++attempt) {
    std::uint32_t number = 0;
    BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    folder = parent / (std::wstring(stem) + std::to_wstring(number));
    code = CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
  }
  if (code != ERROR_SUCCESS) return fail(Error::io_from_win32(code, "cannot create " + path_to_utf8(folder)));
  // Read and write sharing are allowed but delete sharing is not, so while held the folder cannot
  // be renamed or deleted. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its
  // target, so a link swapped in shows up in the attribute check.
  OwnedHandle held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!held || !GetFileInformationByHandle(held.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The new folder is removed, and the failure is reported as a permission error.
    RemoveDirectoryW(folder.c_str());
    return fail(Error::io(IoKind::PermissionDenied, "the " + std::string(what) + " " + path_to_utf8(folder) + " was changed"));
  }
  return HeldFolder{std::move(folder), std::move(held)};
}

}  // namespace norvane
