#include "installer/safe_path.hpp"

#include <array>
#include <string>

#include "util/strings.hpp"

namespace norvane {
namespace {

Error refused(std::string_view what, std::string_view name, std::string_view why) {
  return Error::io(IoKind::InvalidInput,
                   std::string(what) + " \"" + std::string(name) + "\" " + std::string(why));
}

bool is_device_name(std::string_view name) {
  // Windows maps these names to devices whatever extension follows them.
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
  static constexpr std::array<std::string_view, 6> plain{"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (auto device : plain)
    if (stem == device) return true;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
    return true;
  return false;
}

}  // namespace

VoidResult check_plain_name(std::string_view what, std::string_view name) {
  if (name.empty()) return fail(refused(what, name, "is empty"));
  if (name == "." || name == "..") return fail(refused(what, name, "would leave its folder"));
  for (unsigned char c : name) {
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' ||
        c == '*')
      return fail(refused(what, name, "would leave its folder or is not a valid name"));
  }
  // Windows drops trailing dots and blanks, so "..." or ".. " would name the parent.
  if (name.back() == '.' || name.back() == ' ') return fail(refused(what, name, "ends with a dot or a blank"));
  if (is_device_name(name)) return fail(refused(what, name, "names a device"));
  return {};
}

Result<std::filesystem::path> safe_relative_path(std::string_view what, std::string_view slashes_path) {
  std::filesystem::path result;
  for (const auto& piece : split(slashes_path, '/')) {
    if (auto checked = check_plain_name(what, piece); !checked)
      return fail(refused(what, slashes_path, "would leave its folder or is not a valid path"));
    result /= std::filesystem::path(to_utf16(piece));
  }
  return result;
}

bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& inner) {
  auto b = base.lexically_normal();
  auto i = inner.lexically_normal();
  auto rel = i.lexically_relative(b);
  if (rel.empty() || rel == ".") return false;
  auto first = *rel.begin();
  return first != ".." && !rel.is_absolute() && !rel.has_root_name();
}

}  // namespace norvane
