/*
 * Turns manifest data into what steps show: descriptions with a name filled in, a translucent tint
 * from a CSS colour, a package's shared status, and shortcut names.
 */
#include "installer/plan/step_status.hpp"

#include <algorithm>

namespace norvane {

std::string step_description(const Localization& ui_texts, UiText id, std::string_view name) {
  return fill_step_text(localized_text(ui_texts, id), name);
}

Rgba tint_of(std::string_view css_color) {
  auto colour = parse_css_color(css_color);
  if (!colour) return fallback_tint;
  // The parsed colour gets alpha 0x40 of 0xFF, about a quarter opaque; an unparsable colour gives
  // fallback_tint.
  colour->a = 0x40;
  return *colour;
}

std::string localized_or_empty(const LocalizedText& text) {
  const std::string* found = localize(text);
  return found ? *found : std::string();
}

SharedStepStatus step_status(const PackageManifest& manifest, Rgba tint) {
  return std::make_shared<const StepStatus>(
      StepStatus{localized_or_empty(manifest.title), localized_or_empty(manifest.short_title), tint});
}

std::string shortcut_name(const PackageComponent& component, const PackageFile& program) {
  // Uses the shortcut text for the current language, otherwise the file's target path.
  if (component.start_menu_shortcut)
    if (const std::string* name = localize(*component.start_menu_shortcut)) return *name;
  return program.target_path;
}

// Every language's shortcut name, each only once, so that removal finds shortcuts made in any UI
// language.
std::vector<std::string> shortcut_names(const PackageComponent& component, const PackageFile& program) {
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  if (component.start_menu_shortcut)
    for (const auto& [language, name] : *component.start_menu_shortcut) add(name);
  // A language without a text, when there is no default one, falls back to the path.
  if (!component.start_menu_shortcut || !component.start_menu_shortcut->contains("")) add(program.target_path);
  return names;
}

}  // namespace norvane
