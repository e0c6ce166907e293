// Names that a manifest, a package list or an extension list hands us become
// folder, file and registry key names below the places we own, and ids and
// versions reach child command lines. They are outside input: each is checked
// when it is read, before anything is written.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

// One name inside a folder, as Windows takes it: not empty, no separator,
// control character, NUL (an InteriorNul error) or character Windows refuses
// in names, nothing that Windows' dropping of trailing dots and blanks turns
// into "", "." or "..", and no device name. `what` names the field in the
// error.
VoidResult check_plain_name(std::string_view what, std::string_view name);

// A plain name that is also written unquoted into child command lines (a
// package id, a version, an extension id): no blank, quote or comma either,
// and no leading "-".
VoidResult check_line_value(std::string_view what, std::string_view value);

// A relative path below a folder, its pieces separated by "/" or "\"
// (repeated separators count as one): refused when it is empty, starts with
// a separator, ends with one, or holds a piece that is no plain name.
Result<std::filesystem::path> safe_relative_path(std::string_view what, std::string_view path);

// The publisher and the target: the two folder levels below the install
// root. An empty target is refused like any other that is no plain name.
VoidResult check_folder_names(const PackageManifest& manifest);

// Every name of the manifest that becomes a key, folder or file name or
// reaches a command line: id, version, compact name, publisher, target, the
// files' targetPaths and the shortcut names of the components' programs.
VoidResult check_manifest_names(const PackageManifest& manifest);

}  // namespace norvane
