#include "package/manifest/manifest_names.hpp"

#include <array>
#include <optional>
#include <string>

#include "util/strings.hpp"

namespace norvane {
namespace {

// The name as an error may show it: control characters as \xNN.
std::string shown(std::string_view name) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

Error refused(std::string_view what, std::string_view name, std::string_view why) {
  return Error::io(IoKind::InvalidInput, std::string(what) + " \"" + shown(name) + "\" " + std::string(why));
}

bool is_device_name(std::string_view name) {
  // Windows maps these names to devices whatever extension follows them.
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 6> plain{"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (auto device : plain)
    if (stem == device) return true;
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  std::string_view number = std::string_view(stem).substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // Superscript one, two and three count as digits there too.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Why a name without NUL is no name of its own inside a folder, if it is not.
std::optional<std::string_view> name_problem(std::string_view name) {
  if (name.empty()) return "is empty";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return "holds a control character";
    if (c == '/' || c == '\\') return "holds a path separator";
    if (c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*')
      return "holds a character that Windows refuses in names";
  }
  // Windows drops trailing dots and blanks ("x." is "x"): what is left must be
  // a name of its own, not the folder itself or its parent.
  if (name.find_last_not_of(". ") == std::string_view::npos) return "names its folder or the one above it";
  if (is_device_name(name)) return "names a device";
  return std::nullopt;
}

}  // namespace

VoidResult check_plain_name(std::string_view what, std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return fail(Error::interior_nul(std::string(what) + " \"" + shown(name) + "\" holds a NUL character"));
  if (auto why = name_problem(name)) return fail(refused(what, name, *why));
  return {};
}

VoidResult check_line_value(std::string_view what, std::string_view value) {
  if (auto checked = check_plain_name(what, value); !checked) return checked;
  if (value.find_first_of(" \"',") != std::string_view::npos)
    return fail(refused(what, value, "holds a blank, a quote or a comma"));
  if (value.front() == '-') return fail(refused(what, value, "starts with \"-\""));
  return {};
}

Result<std::filesystem::path> safe_relative_path(std::string_view what, std::string_view path) {
  if (path.empty()) return fail(refused(what, path, "is empty"));
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (separator(path.front())) return fail(refused(what, path, "is not a path below its folder"));
  if (separator(path.back())) return fail(refused(what, path, "names a folder, not a file"));
  std::filesystem::path result;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !separator(path[end])) ++end;
    std::string_view piece = path.substr(start, end - start);
    if (!piece.empty()) {
      if (piece.find('\0') != std::string_view::npos) return fail(check_plain_name(what, piece).error());
      if (auto why = name_problem(piece))
        return fail(refused(what, path, "is not a path below its folder: \"" + shown(piece) + "\" " + std::string(*why)));
      result /= std::filesystem::path(to_utf16(piece));
    }
    start = end + 1;
  }
  return result;
}

VoidResult check_folder_names(const PackageManifest& manifest) {
  if (auto checked = check_plain_name("publisher", manifest.publisher); !checked) return checked;
  // A package in the publisher folder itself could not be told from the
  // shared setup.exe and the publisher's other packages, nor be removed.
  if (manifest.target.empty())
    return fail(refused("target", manifest.target, "is empty: the package would install into its publisher's folder"));
  return check_plain_name("target", manifest.target);
}

VoidResult check_manifest_names(const PackageManifest& manifest) {
  if (auto checked = check_line_value("id", manifest.id); !checked) return checked;
  if (auto checked = check_line_value("version", manifest.version); !checked) return checked;
  if (!manifest.compact_product_name.empty())
    if (auto checked = check_plain_name("compactProductName", manifest.compact_product_name); !checked) return checked;
  if (auto checked = check_folder_names(manifest); !checked) return checked;
  for (const auto& component : manifest.components) {
    for (const auto& file : component.files) {
      if (auto checked = safe_relative_path("targetPath", file.target_path); !checked) return fail(checked.error());
      // The suffix of the files an installation stages beside their targets:
      // the removal of an earlier installation must never reach one.
      std::string kept = ascii_lower(file.target_path);
      while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.pop_back();
      if (kept.ends_with(".norvane-part"))
        return fail(refused("targetPath", file.target_path, "ends with the suffix of the setup's part files"));
    }
    // A shortcut is made for a program only; its fallback name is the
    // program's targetPath, checked above.
    if (!component.start_menu_shortcut || !first_exe_file(component)) continue;
    for (const auto& [language, name] : *component.start_menu_shortcut)
      if (auto checked = check_plain_name("startMenuShortcut", name); !checked) return checked;
  }
  return {};
}

}  // namespace norvane
