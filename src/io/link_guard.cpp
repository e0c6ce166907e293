#include "io/link_guard.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "io/file_location.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"

namespace norvane {
namespace {

// The link itself when the path ends in one; folders too.
OwnedHandle open_unfollowed(const std::filesystem::path& path, DWORD access) {
  return OwnedHandle(CreateFileW(extended_length_path(path).c_str(), access | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool exists_unfollowed(const std::filesystem::path& path) {
  if (GetFileAttributesW(extended_length_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Wine's final path of a path longer than about 260 characters fails with
// ERROR_MORE_DATA whatever the buffer; Windows gives it at any length.
bool unresolvable_length(const Error& error) {
  const IoFailure* failure = error.io_failure();
  return failure && failure->os_code &&
         (*failure->os_code == ERROR_MORE_DATA || *failure->os_code == ERROR_FILENAME_EXCED_RANGE);
}

// The full path of `path` as the system reads its text, links not followed.
std::filesystem::path as_written(const std::filesystem::path& path) {
  std::wstring full = extended_length_path(path).native();
  if (full.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + full.substr(8);
  if (full.starts_with(L"\\\\?\\")) return full.substr(4);
  return full;
}

bool same_volume(void* handle, void* other) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return GetFileInformationByHandle(handle, &a) && GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber;
}

// The open file's path within its volume ("\\folder\\file"), at any length.
Result<std::filesystem::path> volume_relative_name(void* handle) {
  std::vector<std::uint8_t> buffer(sizeof(FILE_NAME_INFO) + 65536);
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size())))
    return fail(Error::io_from_last_error("cannot tell where a file lies"));
  return std::filesystem::path(std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
}

bool same_location(const std::filesystem::path& a, const std::filesystem::path& b) {
  return lies_within(a, b) && lies_within(b, a);
}

// The final path of the nearest part of `path` that exists, with the parts
// that do not exist yet appended.
Result<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::filesystem::path rest;
  for (auto at = path;; at = at.parent_path()) {
    if (exists_unfollowed(at)) {
      auto where = final_folder_path(at);
      // Above the guarded folder links are followed anyway: a path Wine
      // cannot resolve for its length is taken as written.
      if (!where && unresolvable_length(where.error())) where = as_written(at);
      if (!where) return where;
      return rest.empty() ? *where : *where / rest;
    }
    if (at == at.parent_path() || at.parent_path().empty())
      return fail(Error::io(IoKind::NotFound, "no part of " + path_to_utf8(path) + " exists"));
    rest = rest.empty() ? at.filename() : at.filename() / rest;
  }
}

// The attribute alone: GetFileInformationByHandle costs a volume query.
bool is_link(void* handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

Error refused(const std::filesystem::path& path, const std::filesystem::path& where) {
  return Error::io(IoKind::Other, "refusing " + path_to_utf8(path) + ": it is a link or lies behind one (it leads to " +
                                      path_to_utf8(where) + ")");
}

}  // namespace

Result<LinkGuard> LinkGuard::below(const std::filesystem::path& folder) {
  auto parent = resolved(folder.parent_path());
  if (!parent) return fail(parent.error());
  return LinkGuard(folder, *parent / folder.filename());
}

Result<std::filesystem::path> LinkGuard::expected(const std::filesystem::path& path) const {
  auto relative = path.lexically_normal().lexically_relative(folder_.lexically_normal());
  if (relative.empty() || *relative.begin() == L"..")
    return fail(Error::io(IoKind::Other, "refusing " + path_to_utf8(path) + ": it is not below " +
                                             path_to_utf8(folder_)));
  return relative == L"." ? location_ : location_ / relative;
}

VoidResult LinkGuard::check_handle(void* handle, const std::filesystem::path& path) const {
  auto want = expected(path);
  if (!want) return fail(want.error());
  auto where = final_path(handle);
  if (!where && unresolvable_length(where.error())) return check_volume_name(handle, path);
  if (!where) return fail(where.error());
  if (!same_location(*where, *want)) return fail(refused(path, *where));
  return {};
}

VoidResult LinkGuard::check_volume_name(void* handle, const std::filesystem::path& path) const {
  // Where the final path cannot be had: the handle's name within its volume,
  // which the system gives at any length with every link on the way
  // resolved, must be the expected path's, on the guarded folder's volume.
  auto want = expected(path);
  if (!want) return fail(want.error());
  auto name = volume_relative_name(handle);
  if (!name) return fail(name.error());
  const std::filesystem::path where = want->root_name() / *name;
  OwnedHandle folder = open_unfollowed(folder_, 0);
  if (!folder) return fail(Error::io_from_last_error("cannot open " + path_to_utf8(folder_)));
  if (!same_volume(handle, folder.get()) || !same_location(std::filesystem::path(L"\\") / want->relative_path(), *name))
    return fail(refused(path, where));
  return {};
}

VoidResult LinkGuard::check(const std::filesystem::path& path) const {
  if (auto want = expected(path); !want) return fail(want.error());
  for (auto at = path;; at = at.parent_path()) {
    // Above the folder all was resolved when the guard was made.
    if (!expected(at)) return {};
    if (OwnedHandle handle = open_unfollowed(at, 0)) return check_handle(handle.get(), at);
    if (exists_unfollowed(at)) return fail(Error::io_from_last_error("cannot open " + path_to_utf8(at)));
  }
}

VoidResult LinkGuard::make_folder(const std::filesystem::path& folder,
                                  std::initializer_list<std::filesystem::path> files) const {
  // One check of the folder serves its files: an existing folder is checked
  // on its own handle, a missing one where its nearest part exists and again
  // once made. A link at the end of a path written into would be followed,
  // so it is refused as well.
  if (!checked_before(folder)) {
    if (OwnedHandle handle = open_unfollowed(folder, 0)) {
      if (is_link(handle.get())) return fail(refused(folder, folder));
      if (auto checked = check_handle(handle.get(), folder); !checked) return checked;
    } else {
      if (auto checked = check(folder); !checked) return checked;
      if (auto made = create_folders(folder); !made) return made;
      if (auto checked = check(folder); !checked) return checked;
    }
    // A few of the latest are enough to spare most checks.
    if (checked_.size() >= 16) checked_.erase(checked_.begin());
    checked_.push_back(folder);
  }
  for (const auto& file : files) {
    if (OwnedHandle handle = open_unfollowed(file, 0)) {
      if (is_link(handle.get())) return fail(refused(file, file));
      if (auto checked = check_handle(handle.get(), file); !checked) return checked;
      continue;
    }
    // Not there: it will lie in the folder just checked.
    if (GetLastError() == ERROR_FILE_NOT_FOUND && file.parent_path() == folder) continue;
    if (auto checked = check(file); !checked) return checked;
  }
  return {};
}

bool LinkGuard::checked_before(const std::filesystem::path& folder) const {
  // The latest first: the files of one folder mostly come together.
  return std::find(checked_.rbegin(), checked_.rend(), folder) != checked_.rend();
}

namespace {

bool rename_handle(void* handle, const std::filesystem::path& target, bool replace) {
  const std::wstring name = extended_length_path(target).native();
  std::vector<std::uint8_t> info(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
  rename->ReplaceIfExists = replace;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), rename->FileName);
  return SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(info.size()));
}

}  // namespace

VoidResult LinkGuard::move_over(const std::filesystem::path& part, const std::filesystem::path& target) const {
  OwnedHandle handle = open_unfollowed(part, DELETE);
  if (!handle) return fail(Error::io_from_last_error("cannot write " + path_to_utf8(target)));
  if (is_link(handle.get())) return fail(refused(part, part));
  if (auto checked = check_handle(handle.get(), part); !checked) return checked;
  // The checked handle itself is renamed: what moves is what was checked.
  // A target not there needs no check (and no lookup of its own).
  if (rename_handle(handle.get(), target, false)) return {};
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
    return fail(Error::io_from_last_error("cannot write " + path_to_utf8(target)));
  if (OwnedHandle existing = open_unfollowed(target, 0)) {
    if (is_link(existing.get())) return fail(refused(target, target));
    if (auto checked = check_handle(existing.get(), target); !checked) return checked;
  } else if (auto checked = check(target); !checked) {
    return checked;
  }
  if (!rename_handle(handle.get(), target, true))
    return fail(Error::io_from_last_error("cannot write " + path_to_utf8(target)));
  return {};
}

VoidResult LinkGuard::remove(const std::filesystem::path& path) const {
  OwnedHandle handle = open_unfollowed(path, DELETE);
  if (!handle) return fail(Error::io_from_last_error("cannot remove " + path_to_utf8(path)));
  if (auto checked = check_handle(handle.get(), path); !checked) return checked;
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &dispose, sizeof dispose))
    return fail(Error::io_from_last_error("cannot remove " + path_to_utf8(path)));
  return {};
}

}  // namespace norvane
