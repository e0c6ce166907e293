// What the selection page derives from the context (dependency rows, which
// Install button, whether it is enabled) and the edits the page makes to it.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "package/installer_context.hpp"
#include "ui/row_records.hpp"

namespace norvane {

struct DependencyView {
  std::vector<ui::DependencyEntry> rows;
  bool needs_elevation = false;
  bool install_allowed = false;
};

// `elevated`: this process already runs elevated.
DependencyView dependency_view(const InstallerContext& context, bool elevated);

void apply_component_toggle(InstallerContext& context, const ui::ComponentEntry& entry);
void apply_extension_toggle(InstallerContext& context, std::string_view package_id, std::string_view extension_id,
                            bool checked);
// The typed account replaces the configured one, and its key with it.
void apply_credentials(InstallerContext& context, const ui::ComponentEntry& entry,
                       std::chrono::system_clock::time_point now);
// The first row of `id` no longer shows the configured key; false when no
// row of that id exists.
bool clear_auth_key_flag(std::vector<ui::ComponentEntry>& rows, std::string_view id);

}  // namespace norvane
