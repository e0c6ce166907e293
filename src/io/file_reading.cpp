/*
 * A file is opened for reading with read sharing only, so writes and deletes by others fail while
 * the handle is open. Its size is read through GetFileSizeEx.
 */
#include "io/file_reading.hpp"

#include <windows.h>

namespace norvane {

Result<OwnedHandle> open_file_for_reading(const std::filesystem::path& path, std::string context) {
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return fail(Error::io_from_last_error(std::move(context)));
  return file;
}

std::optional<std::uint64_t> file_size(const OwnedHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
  // QuadPart is signed, and the system reports sizes as non-negative.
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace norvane
