/*
 * Rebuilds the bytes of an .ico file from the program's icon resources. The group resource
 * supplies the 6-byte header and one directory entry per image. Each image's bytes are looked up
 * by the resource id in its entry and appended after the directory. The file's directory therefore
 * holds each image's byte count and file offset where the group held the id.
 */
#include "toolkit/icon_resource.hpp"

#include <windows.h>

#include <cstring>
#include <span>

namespace tk {

namespace {
// Resources are mapped from the image: nothing to free.
std::span<const unsigned char> resource(const wchar_t* name, const wchar_t* type) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const unsigned char*>(data), SizeofResource(module, found)};
}

unsigned read16(const unsigned char* p) { return p[0] | (p[1] << 8u); }

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
}  // namespace

Result<std::vector<unsigned char>> icon_file_from_resources(int group_id) {
  // The group: a 6-byte header, then 14 bytes an image ending in the image's
  // resource id where the file has its data's offset (16 bytes an image).
  auto group = resource(MAKEINTRESOURCEW(group_id), RT_GROUP_ICON);
  if (group.size() < 6) return fail("The program has no icon resource " + std::to_string(group_id), GetLastError());
  // The image count is the little-endian 16-bit field at byte 4 of the header.
  const unsigned count = read16(group.data() + 4);
  if (group.size() < 6 + 14 * std::size_t{count}) return fail("The icon resource is cut short");
  std::vector<unsigned char> out(group.begin(), group.begin() + 6);
  out.resize(6 + 16 * std::size_t{count});
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = group.data() + 6 + 14 * i;
    auto image = resource(MAKEINTRESOURCEW(read16(entry + 12)), RT_ICON);
    if (image.empty()) return fail("An image of the icon resource is missing", GetLastError());
    const std::size_t at = 6 + 16 * std::size_t{i};
    // The first 8 bytes of a group entry match the file entry's; bytes 8 and 12 then get the
    // image's size and offset.
    std::memcpy(out.data() + at, entry, 8);
    put32(out, at + 8, static_cast<std::uint32_t>(image.size()));
    // The offset is the output's current end, where the image is appended next: with two images
    // the first starts at 38 and the second at 38 plus the first's size.
    put32(out, at + 12, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), image.begin(), image.end());
  }
  return out;
}

}  // namespace tk
