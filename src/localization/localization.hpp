// The error and UI text tables in English ("") and French ("fr"), and the
// choice of a language from the user's locale. The texts themselves, with
// their names (ErrorText, UiText), are in texts.json beside this file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/text_ids.hpp"
#include "util/strings.hpp"

namespace norvane {

// Language code -> text.
using LanguageTexts = std::map<std::string, std::string>;
// Text id -> its texts by language.
using Localization = std::map<std::uint8_t, LanguageTexts>;

// Built afresh at each call; callers keep them as long as they need them.
Localization error_texts();  // the ErrorText ids
Localization ui_texts();     // the UiText ids

// Adds one language's texts, creating an id's language map when missing.
void merge_language(Localization& table, std::string_view language,
                    std::span<const std::pair<std::uint8_t, std::string_view>> texts);

// The user's preferred UI languages, in order (e.g. "fr-FR", "en-US"), read
// from Windows at each call.
std::vector<std::string> user_preferred_languages();

// The entry of `map` (language code -> value) for the given language tags:
// the whole lower-cased tag, else its part before the first "-", tag after
// tag; then "" ; else nothing.
template <typename Map>
auto localize_for(const Map& map, const std::vector<std::string>& tags) -> const typename Map::mapped_type* {
  for (const std::string& tag : tags) {
    std::string lower = ascii_lower(tag);
    if (auto it = map.find(lower); it != map.end()) return &it->second;
    std::size_t dash = lower.find('-');
    if (dash != std::string::npos && dash > 0) {
      if (auto it = map.find(lower.substr(0, dash)); it != map.end()) return &it->second;
    }
  }
  if (auto it = map.find(std::string()); it != map.end()) return &it->second;
  return nullptr;
}

// The entry for the user's locale (works on any map keyed by language code,
// such as a manifest's localized text), or nothing.
template <typename Map>
auto localize(const Map& map) -> const typename Map::mapped_type* {
  return localize_for(map, user_preferred_languages());
}

// The text of `id` in the user's language (or for the given language tags);
// nothing when the table lacks the id or no language matches.
std::optional<std::string_view> get_text(const Localization& table, std::uint8_t id);
std::optional<std::string_view> get_text(const Localization& table, std::uint8_t id,
                                         const std::vector<std::string>& language_tags);
// As get_text, but a missing text ends the process (the ids are constants).
std::string_view localized_text(const Localization& table, std::uint8_t id);
std::string localized_text_owned(const Localization& table, std::uint8_t id);

// The same by name, each on the table it names a text of.
inline std::string_view localized_text(const Localization& error_table, ErrorText id) {
  return localized_text(error_table, std::to_underlying(id));
}
inline std::string_view localized_text(const Localization& ui_table, UiText id) {
  return localized_text(ui_table, std::to_underlying(id));
}
inline std::string localized_text_owned(const Localization& error_table, ErrorText id) {
  return localized_text_owned(error_table, std::to_underlying(id));
}
inline std::string localized_text_owned(const Localization& ui_table, UiText id) {
  return localized_text_owned(ui_table, std::to_underlying(id));
}

}  // namespace norvane
