// The status a package's steps share, and the texts of steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/plan/plan.hpp"
#include "localization/localization.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {

// The step text of `id`, with `name` put in place of "{}".
std::string step_description(const Localization& ui_texts, UiText id, std::string_view name = {});

inline constexpr Rgba fallback_tint{0xff, 0x8c, 0x00, 0x40};
inline constexpr Rgba prerequisite_tint{0x80, 0x80, 0x80, 0x00};
inline constexpr Rgba legacy_tint{0x00, 0x73, 0xff, 0x40};

// A CSS colour with its alpha replaced by 0x40; #ff8c0040 when unreadable.
Rgba tint_of(std::string_view css_color);

// Title and short title of the manifest in the UI language, "" when none.
SharedStepStatus step_status(const PackageManifest& manifest, Rgba tint);

// A localized text in the user's language, "" when it has none.
std::string localized_or_empty(const LocalizedText& text);

// The shortcut name of a component: its startMenuShortcut in the UI language,
// or its program's targetPath.
std::string shortcut_name(const PackageComponent& component, const PackageFile& program);
// Every shortcut name the component has in some language (the fallback
// path included when a language can reach it); no repeats.
std::vector<std::string> shortcut_names(const PackageComponent& component, const PackageFile& program);

}  // namespace norvane
