/*
 * Reads package manifests, component and file lists, extension manifests and lists, and channels
 * from JSON text. The text is first parsed into a JsonNode tree that keeps repeated member names.
 * Each record type has a static table of Field entries; read_record walks the table and accepts
 * either an object, matched by key, or an array, matched by position. Each entry stores through
 * read_into, which runs a typed value reader and moves the result into one member. Helpers at the
 * end derive names and paths from an already read manifest.
 */
#include "package/manifest/package_manifest.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "localization/localization.hpp"
#include "package/manifest/json_tree.hpp"
#include "io/path.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

using Type = JsonNode::Type;

// Produces messages such as: invalid type: string "x", expected a boolean.
Error invalid_type(const JsonNode& node, std::string_view expected) {
  return Error::json("invalid type: " + describe_json_node(node) + ", expected " + std::string(expected));
}

// Value readers, one per type of the manifest tables.

Result<std::string> read_text(const JsonNode& node) {
  if (node.type != Type::String) return fail(invalid_type(node, "a string"));
  return node.text;
}

// Null gives an empty optional; any other non-string value fails with the "a string" error.
Result<std::optional<std::string>> read_optional_text(const JsonNode& node) {
  if (node.type == Type::Null) return std::optional<std::string>();
  auto text = read_text(node);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

Result<bool> read_bool(const JsonNode& node) {
  if (node.type != Type::Boolean) return fail(invalid_type(node, "a boolean"));
  return node.boolean;
}

// Both Unsigned and Integer nodes are accepted as long as the value fits in Int. A Float is always
// refused, even a whole one such as 3.0. `name` is the expected type in the message, e.g.
// 4294967296 read as u32 fails with: invalid value: integer `4294967296`, expected u32.
template <typename Int>
Result<Int> read_unsigned(const JsonNode& node, std::string_view name) {
  if (node.type == Type::Unsigned) {
    if (node.unsigned_integer > std::numeric_limits<Int>::max()) {
      return fail(Error::json("invalid value: integer `" + std::to_string(node.unsigned_integer) + "`, expected " +
                              std::string(name)));
    }
    return static_cast<Int>(node.unsigned_integer);
  }
  if (node.type == Type::Integer) {
    if (node.integer < 0) {
      return fail(Error::json("invalid value: integer `" + std::to_string(node.integer) + "`, expected " +
                              std::string(name)));
    }
    // The cast cannot wrap, because negative values were refused just above.
    if (static_cast<std::uint64_t>(node.integer) > std::numeric_limits<Int>::max()) {
      return fail(Error::json("invalid value: integer `" + std::to_string(node.integer) + "`, expected " +
                              std::string(name)));
    }
    return static_cast<Int>(node.integer);
  }
  return fail(invalid_type(node, name));
}

Result<std::uint32_t> read_u32(const JsonNode& node) { return read_unsigned<std::uint32_t>(node, "u32"); }

Result<std::optional<std::uint64_t>> read_optional_u64(const JsonNode& node) {
  if (node.type == Type::Null) return std::optional<std::uint64_t>();
  auto value = read_unsigned<std::uint64_t>(node, "u64");
  if (!value) return fail(value.error());
  return std::optional<std::uint64_t>(*value);
}

// Each language maps to a string; a null or numeric value fails the whole map.
Result<LocalizedText> read_localized(const JsonNode& node) {
  if (node.type != Type::Object) return fail(invalid_type(node, "a map"));
  LocalizedText texts;
  for (const auto& [language, value] : node.members) {
    auto text = read_text(value);
    if (!text) return fail(text.error());
    texts[language] = std::move(*text);  // a repeated language keeps its last text
  }
  return texts;
}

Result<std::optional<LocalizedText>> read_optional_localized(const JsonNode& node) {
  if (node.type == Type::Null) return std::optional<LocalizedText>();
  auto texts = read_localized(node);
  if (!texts) return fail(texts.error());
  return std::optional<LocalizedText>(std::move(*texts));
}

Result<std::vector<std::string>> read_text_list(const JsonNode& node) {
  if (node.type != Type::Array) return fail(invalid_type(node, "a sequence"));
  std::vector<std::string> list;
  list.reserve(node.items.size());
  for (const JsonNode& item : node.items) {
    auto text = read_text(item);
    if (!text) return fail(text.error());
    list.push_back(std::move(*text));
  }
  return list;
}

// A malformed Base64 text becomes a Json error through deserialize_base64.
Result<Bytes> read_base64(const JsonNode& node) {
  if (node.type != Type::String) return fail(invalid_type(node, "a string"));
  return deserialize_base64(node.text);
}

// Accepts "testing" or {"testing": null}, both giving Channel::Testing. {"testing": 1} fails as
// not a unit variant, and {} fails with invalid length 0.
Result<Channel> read_channel_node(const JsonNode& node) {
  auto by_name = [](const std::string& name) -> Result<Channel> {
    if (auto channel = channel_from_name(name)) return *channel;
    return fail(Error::json("unknown variant `" + name + "`, expected one of `stable`, `testing`, `unstable`"));
  };
  if (node.type == Type::String) return by_name(node.text);
  if (node.type == Type::Object) {
    if (node.members.size() != 1) {
      return fail(Error::json("invalid length " + std::to_string(node.members.size()) +
                              ", expected map with a single key"));
    }
    const auto& [name, value] = node.members.front();
    auto channel = by_name(name);
    if (!channel) return channel;
    if (value.type != Type::Null) return fail(invalid_type(value, "unit variant"));
    return channel;
  }
  return fail(invalid_type(node, "enum Channel"));
}

// Records: a table of keys in declaration order, read from an object (by
// name) or from an array (by position).

template <typename R>
struct Field {
  std::string_view key;
  bool required;
  // Stores the member's value into the record; an error ends the read of the whole record.
  VoidResult (*read)(const JsonNode&, R&);
};

// Lets one table hold fields of different types: Member is a pointer to member and Reader a value
// reader whose result is moved into it.
template <typename R, auto Member, auto Reader>
VoidResult read_into(const JsonNode& node, R& record) {
  auto value = Reader(node);
  if (!value) return fail(value.error());
  record.*Member = std::move(*value);
  return {};
}

template <typename R, std::size_t N>
Result<R> read_record(const JsonNode& node, const std::array<Field<R>, N>& fields, std::string_view name) {
  // The record starts value-initialized, so an absent optional field keeps its default.
  R record{};
  if (node.type == Type::Object) {
    std::array<bool, N> seen{};
    // Each member is matched by a linear scan of the table. Because the tree keeps repeated names,
    // {"id":"a","id":"b"} fails with duplicate field `id`, even when both values are equal.
    for (const auto& [key, value] : node.members) {
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].key != key) continue;
        if (seen[i]) return fail(Error::json("duplicate field `" + key + "`"));
        seen[i] = true;
        if (auto r = fields[i].read(value, record); !r) return fail(r.error());
        break;
      }
      // Unknown keys are skipped, whatever they hold.
    }
    // Required fields are checked only after all members have been read, so their order in the
    // object does not matter.
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].required && !seen[i]) return fail(Error::json("missing field `" + std::string(fields[i].key) + "`"));
    }
    return record;
  }
  // Item i is read into field i in table order. Fewer items than fields are allowed while no
  // required field is left unfilled. For PackageFile, whose three fields are all optional, []
  // gives defaults and four items fail with invalid length 4.
  if (node.type == Type::Array) {
    auto length_error = [&] {
      return Error::json("invalid length " + std::to_string(node.items.size()) + ", expected struct " +
                         std::string(name) + " with " + std::to_string(N) + " elements");
    };
    if (node.items.size() > N) return fail(length_error());
    for (std::size_t i = 0; i < node.items.size(); ++i) {
      if (auto r = fields[i].read(node.items[i], record); !r) return fail(r.error());
    }
    // For PackageManifest the last required field, publisher, is at index 8, so an array needs at
    // least 9 items; with 8 items the length error is reported.
    for (std::size_t i = node.items.size(); i < N; ++i) {
      if (fields[i].required) return fail(length_error());
    }
    return record;
  }
  return fail(invalid_type(node, "struct " + std::string(name)));
}

// Names the member only once and ties it to the matching read_into instantiation.
#define NORVANE_FIELD(Record, key, required, member, reader) \
  Field<Record> { key, required, &read_into<Record, &Record::member, reader> }

Result<PackageFile> read_file_node(const JsonNode& node) {
  static constexpr std::array<Field<PackageFile>, 3> fields{{
      NORVANE_FIELD(PackageFile, "targetPath", false, target_path, read_text),
      NORVANE_FIELD(PackageFile, "sha1", false, sha1, read_base64),
      NORVANE_FIELD(PackageFile, "size", false, size, read_u32),
  }};
  return read_record(node, fields, "PackageFile");
}

// Stops at the first bad item; the error does not say which position failed.
template <typename T, auto Reader>
Result<std::vector<T>> read_list(const JsonNode& node) {
  if (node.type != Type::Array) return fail(invalid_type(node, "a sequence"));
  std::vector<T> list;
  list.reserve(node.items.size());
  for (const JsonNode& item : node.items) {
    auto value = Reader(item);
    if (!value) return fail(value.error());
    list.push_back(std::move(*value));
  }
  return list;
}

Result<std::vector<PackageFile>> read_files_node(const JsonNode& node) {
  return read_list<PackageFile, read_file_node>(node);
}

Result<PackageComponent> read_component_node(const JsonNode& node) {
  static constexpr std::array<Field<PackageComponent>, 11> fields{{
      NORVANE_FIELD(PackageComponent, "files", false, files, read_files_node),
      NORVANE_FIELD(PackageComponent, "displayName", false, display_name, read_optional_text),
      NORVANE_FIELD(PackageComponent, "autoRegister", false, auto_register, read_bool),
      NORVANE_FIELD(PackageComponent, "registerAccount", false, register_account, read_bool),
      NORVANE_FIELD(PackageComponent, "registerAccountOverride", false, register_account_override, read_bool),
      NORVANE_FIELD(PackageComponent, "configurationApplication", false, configuration_application, read_bool),
      NORVANE_FIELD(PackageComponent, "uninstallLegacyArgument", false, uninstall_legacy_argument,
                    read_optional_text),
      NORVANE_FIELD(PackageComponent, "isUninstallIcon", false, is_uninstall_icon, read_bool),
      NORVANE_FIELD(PackageComponent, "isService", false, is_service, read_bool),
      NORVANE_FIELD(PackageComponent, "isStartup", false, is_startup, read_bool),
      NORVANE_FIELD(PackageComponent, "startMenuShortcut", false, start_menu_shortcut, read_optional_localized),
  }};
  return read_record(node, fields, "PackageComponent");
}

Result<std::vector<PackageComponent>> read_components_node(const JsonNode& node) {
  return read_list<PackageComponent, read_component_node>(node);
}

Result<PackageManifest> read_manifest_node(const JsonNode& node) {
  // The order of this table is the positional order used when a manifest is an array, so
  // reordering entries changes how such manifests are read.
  static constexpr std::array<Field<PackageManifest>, 26> fields{{
      NORVANE_FIELD(PackageManifest, "id", true, id, read_text),
      NORVANE_FIELD(PackageManifest, "title", true, title, read_localized),
      NORVANE_FIELD(PackageManifest, "fullTitle", true, full_title, read_localized),
      NORVANE_FIELD(PackageManifest, "shortTitle", true, short_title, read_localized),
      NORVANE_FIELD(PackageManifest, "compactProductName", false, compact_product_name, read_text),
      NORVANE_FIELD(PackageManifest, "color", true, color, read_text),
      NORVANE_FIELD(PackageManifest, "description", true, description, read_localized),
      NORVANE_FIELD(PackageManifest, "version", true, version, read_text),
      NORVANE_FIELD(PackageManifest, "publisher", true, publisher, read_text),
      NORVANE_FIELD(PackageManifest, "contact", false, contact, read_text),
      NORVANE_FIELD(PackageManifest, "helpLink", false, help_link, read_text),
      NORVANE_FIELD(PackageManifest, "helpTelephone", false, help_telephone, read_text),
      NORVANE_FIELD(PackageManifest, "urlInfoAbout", false, url_info_about, read_text),
      NORVANE_FIELD(PackageManifest, "urlUpdateInfo", false, url_update_info, read_text),
      NORVANE_FIELD(PackageManifest, "target", false, target, read_text),
      NORVANE_FIELD(PackageManifest, "channel", false, channel, read_channel_node),
      NORVANE_FIELD(PackageManifest, "components", false, components, read_components_node),
      NORVANE_FIELD(PackageManifest, "allowSystem", false, allow_system, read_bool),
      NORVANE_FIELD(PackageManifest, "allowCurrentUser", false, allow_current_user, read_bool),
      NORVANE_FIELD(PackageManifest, "defaultCurrentUser", false, default_current_user, read_bool),
      NORVANE_FIELD(PackageManifest, "dependencies", false, dependencies, read_text_list),
      NORVANE_FIELD(PackageManifest, "dependency", false, dependency, read_optional_text),
      NORVANE_FIELD(PackageManifest, "literal", false, literal, read_text),
      NORVANE_FIELD(PackageManifest, "legacyUninstallPath", false, legacy_uninstall_path, read_text),
      NORVANE_FIELD(PackageManifest, "legacyUninstallValue", false, legacy_uninstall_value, read_text),
      NORVANE_FIELD(PackageManifest, "autoUninstallLegacy", false, auto_uninstall_legacy, read_bool),
  }};
  return read_record(node, fields, "PackageManifest");
}

Result<PackageExtensionManifest> read_extension_node(const JsonNode& node) {
  static constexpr std::array<Field<PackageExtensionManifest>, 7> fields{{
      NORVANE_FIELD(PackageExtensionManifest, "title", true, title, read_localized),
      NORVANE_FIELD(PackageExtensionManifest, "description", true, description, read_localized),
      NORVANE_FIELD(PackageExtensionManifest, "id", false, id, read_text),
      NORVANE_FIELD(PackageExtensionManifest, "version", false, version, read_text),
      NORVANE_FIELD(PackageExtensionManifest, "color", false, color, read_text),
      NORVANE_FIELD(PackageExtensionManifest, "sha1", false, sha1, read_base64),
      NORVANE_FIELD(PackageExtensionManifest, "size", false, size, read_optional_u64),
  }};
  return read_record(node, fields, "PackageExtensionManifest");
}

#undef NORVANE_FIELD

// The return type follows Reader's, so one template serves every document kind.
template <auto Reader>
auto read_document(std::string_view text) -> decltype(Reader(std::declval<const JsonNode&>())) {
  auto tree = parse_json_tree(text);
  if (!tree) return fail(tree.error());
  return Reader(*tree);
}

}  // namespace

Result<PackageManifest> read_package_manifest(std::string_view text) {
  return read_document<read_manifest_node>(text);
}

Result<std::vector<PackageComponent>> read_package_components(std::string_view text) {
  return read_document<read_components_node>(text);
}

Result<std::vector<PackageFile>> read_package_files(std::string_view text) {
  return read_document<read_files_node>(text);
}

Result<PackageExtensionManifest> read_package_extension_manifest(std::string_view text) {
  return read_document<read_extension_node>(text);
}

Result<std::vector<std::pair<std::string, PackageExtensionManifest>>> read_package_extension_list(
    std::string_view text) {
  auto tree = parse_json_tree(text);
  if (!tree) return fail(tree.error());
  if (tree->type != Type::Object) return fail(invalid_type(*tree, "a map"));
  std::vector<std::pair<std::string, PackageExtensionManifest>> list;
  // A repeated id keeps its first place and its last value; the names live
  // in the tree as long as the map.
  std::unordered_map<std::string_view, std::size_t> position;
  position.reserve(tree->members.size());
  for (const auto& [name, value] : tree->members) {
    // Every value is read before the duplicate check, so an entry that a later one replaces must
    // still be valid.
    auto extension = read_extension_node(value);
    if (!extension) return fail(extension.error());
    // For {"a":X,"b":Y,"a":Z} the result is [("a",Z),("b",Y)].
    auto [at, added] = position.try_emplace(name, list.size());
    if (added) {
      list.emplace_back(name, std::move(*extension));
    } else {
      list[at->second].second = std::move(*extension);
    }
  }
  return list;
}

Result<Channel> read_channel(std::string_view text) { return read_document<read_channel_node>(text); }

// Names must match channel_name exactly; any other text, including a different case, gives
// nullopt.
std::optional<Channel> channel_from_name(std::string_view name) {
  for (Channel channel : {Channel::Stable, Channel::Testing, Channel::Unstable}) {
    if (channel_name(channel) == name) return channel;
  }
  return std::nullopt;
}

Result<Bytes> deserialize_base64(std::string_view text) {
  if (auto bytes = base64_decode(text)) return std::move(*bytes);
  return fail(Error::json("invalid Base64 encoding"));
}

// An empty compact product name falls back to the id.
std::string compact_name(const PackageManifest& manifest) {
  return manifest.compact_product_name.empty() ? manifest.id : manifest.compact_product_name;
}

// Only the last path piece after "/" is looked at, from its last dot onwards. "a.b.exe" matches,
// "tool.EXE" does not (the comparison is case-sensitive), and ".exe" is skipped.
const PackageFile* first_exe_file(const PackageComponent& component) {
  for (const PackageFile& file : component.files) {
    std::string name = path_file_name(path_from_slashes(file.target_path));
    std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) continue;
    if (name.compare(dot + 1, std::string::npos, "exe") == 0) return &file;
  }
  return nullptr;
}

namespace {

// With neither a display name nor a program, the name is "" and both replacements have no effect.
std::string display_name_with_title(const PackageComponent& component, const PackageManifest& manifest,
                                    std::string_view title) {
  std::string name;
  if (component.display_name) {
    name = *component.display_name;
  } else if (const PackageFile* program = first_exe_file(component)) {
    name = program->target_path;
  }
  replace_all(name, "{productName}", title);
  replace_all(name, "{compactProductName}", compact_name(manifest));
  return name;
}

}  // namespace

std::string component_display_name(const PackageComponent& component, const PackageManifest& manifest) {
  // When localize finds no text, "{productName}" is replaced by "".
  const std::string* title = localize(manifest.title);
  return display_name_with_title(component, manifest, title ? *title : std::string());
}

// Gives one name per language of the title, without duplicates, in the map's order. This lets a
// caller compare against the name under which any language may have shown the component.
std::vector<std::string> component_display_names(const PackageComponent& component, const PackageManifest& manifest) {
  std::vector<std::string> names;
  auto add = [&](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (const auto& [language, title] : manifest.title) add(display_name_with_title(component, manifest, title));
  // A user whose language the title lacks, and which has no default text, gets "".
  if (!manifest.title.contains("")) add(display_name_with_title(component, manifest, ""));
  return names;
}

// Splits only on "/" and appends each piece converted from UTF-8.
std::filesystem::path path_from_slashes(std::string_view text) {
  std::filesystem::path path;
  for (const std::string& piece : split(text, '/')) path /= path_from_utf8(piece);
  return path;
}

// Pairs the id with the version and nothing else.
PackageRef manifest_ref(const PackageManifest& manifest) { return PackageRef{manifest.id, manifest.version}; }

}  // namespace norvane
