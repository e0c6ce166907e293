// The selection page's rows, built from the installer context.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/installer_context.hpp"
#include "toolkit/geometry.hpp"
#include "ui/row_records.hpp"

namespace norvane {

// The card tint: the manifest colour with alpha 0x40, #ff8c00 when the text
// is not a colour.
tk::Color row_tint(std::string_view css_color);

struct VersionTexts {
  std::string upgrade_from;
  std::string reinstall_version;
};
// Upgrade when the offered version is newer than the installed one, else
// reinstall; nothing when not installed or either text is not a version.
VersionTexts version_texts(const InstalledState* installed, std::string_view offered);

std::vector<ui::ExtensionEntry> extension_rows(const InstallerContext& context, const std::string& package_id);
ui::ComponentEntry component_row(const InstallerContext& context, const PackageManifest& manifest);
// One row per package, in the context's order.
std::vector<ui::ComponentEntry> component_rows(const InstallerContext& context);

}  // namespace norvane
