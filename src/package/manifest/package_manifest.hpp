// The package model read from "manifest.json" and from extension lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "channel.hpp"
#include "package_ref.hpp"
#include "util/crypto.hpp"

namespace norvane {

// Language code ("" the default) -> text; shown with `localize`.
using LocalizedText = std::map<std::string, std::string>;

struct PackageFile {
  std::string target_path;  // below the install folder, "/"-separated
  Bytes sha1;               // 20 bytes when correct; not checked when read
  std::uint32_t size = 0;

  bool operator==(const PackageFile&) const = default;
};

struct PackageComponent {
  std::vector<PackageFile> files;
  std::optional<std::string> display_name;
  bool auto_register = false;
  bool register_account = false;
  bool register_account_override = false;
  bool configuration_application = false;
  std::optional<std::string> uninstall_legacy_argument;
  bool is_uninstall_icon = false;
  bool is_service = false;
  bool is_startup = false;
  std::optional<LocalizedText> start_menu_shortcut;

  bool operator==(const PackageComponent&) const = default;
};

struct PackageManifest {
  std::string id;
  LocalizedText title;
  LocalizedText full_title;
  LocalizedText short_title;
  std::string compact_product_name;
  std::string color;
  LocalizedText description;
  std::string version;
  std::string publisher;
  std::string contact;
  std::string help_link;
  std::string help_telephone;
  std::string url_info_about;
  std::string url_update_info;
  std::string target;
  Channel channel = Channel::Stable;
  std::vector<PackageComponent> components;
  bool allow_system = false;
  bool allow_current_user = false;
  bool default_current_user = false;
  std::vector<std::string> dependencies;
  std::optional<std::string> dependency;  // read, never used
  // The manifest's complete text once a package source has fetched it.
  std::string literal;
  std::string legacy_uninstall_path;
  std::string legacy_uninstall_value;
  bool auto_uninstall_legacy = false;

  bool operator==(const PackageManifest&) const = default;
};

struct PackageExtensionManifest {
  LocalizedText title;
  LocalizedText description;
  std::string id;  // overwritten by the source with the name it lists
  std::string version;
  std::string color;
  Bytes sha1;
  std::optional<std::uint64_t> size;
  // Not in JSON: package name, "extension", extension id.
  std::filesystem::path path;

  bool operator==(const PackageExtensionManifest&) const = default;
};

// Readers. Every failure is a Json error; nothing partial is returned.
Result<PackageManifest> read_package_manifest(std::string_view text);
Result<std::vector<PackageComponent>> read_package_components(std::string_view text);
Result<std::vector<PackageFile>> read_package_files(std::string_view text);
Result<PackageExtensionManifest> read_package_extension_manifest(std::string_view text);
// An object of extension id -> extension manifest; a repeated id keeps its
// last value, the first occurrence's place.
Result<std::vector<std::pair<std::string, PackageExtensionManifest>>> read_package_extension_list(
    std::string_view text);
Result<Channel> read_channel(std::string_view text);
std::optional<Channel> channel_from_name(std::string_view name);
// The canonical Base64 of a "sha1" value (its text, not its JSON form).
Result<Bytes> deserialize_base64(std::string_view text);

// The manifest's compactProductName, or its id when that is empty.
std::string compact_name(const PackageManifest& manifest);
// The component's program: its first file whose name has the extension "exe"
// (exactly); nothing when none has.
const PackageFile* first_exe_file(const PackageComponent& component);
std::string component_display_name(const PackageComponent& component, const PackageManifest& manifest);
// Every display name the component has in some language: one per text of the
// title, and the one of a language that the title lacks; no repeats.
std::vector<std::string> component_display_names(const PackageComponent& component, const PackageManifest& manifest);
// The text cut at every "/", each piece one path component.
std::filesystem::path path_from_slashes(std::string_view text);
PackageRef manifest_ref(const PackageManifest& manifest);

}  // namespace norvane
