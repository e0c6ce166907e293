/*
 * Builds the error and UI text tables from compiled-in rows that hold English and French for each
 * id, and picks a text for the user's Windows UI languages. table_of turns a row list into a map
 * of id to language map through merge_language. get_text looks an id up and lets localize_for
 * choose among its languages, and localized_text treats a missing text as fatal. Each lookup
 * without explicit tags re-reads the preferred languages from Windows.
 */
#include "localization/localization.hpp"

#include <windows.h>

#include "error.hpp"

namespace norvane {

void merge_language(Localization& table, std::string_view language,
                    std::span<const std::pair<std::uint8_t, std::string_view>> texts) {
  // A repeated id in the same language overwrites the earlier text.
  for (const auto& [id, text] : texts) table[id][std::string(language)] = std::string(text);
}

namespace {

// One text of a table: its id, English ("") and French ("fr").
struct TextRow {
  std::uint8_t id;
  std::string_view english;
  std::string_view french;
};

#include "norvane/text_rows.inc"

using LanguageRows = std::vector<std::pair<std::uint8_t, std::string_view>>;

Localization table_of(std::span<const TextRow> rows) {
  LanguageRows english, french;
  for (const TextRow& row : rows) {
    english.emplace_back(row.id, row.english);
    french.emplace_back(row.id, row.french);
  }
  Localization table;
  merge_language(table, "", english);
  merge_language(table, "fr", french);
  return table;
}

}  // namespace

Localization error_texts() { return table_of(error_text_rows); }

// A "{}" in a text is where the caller puts a name.
Localization ui_texts() { return table_of(ui_text_rows); }

std::vector<std::string> user_preferred_languages() {
  ULONG count = 0;
  ULONG size = 0;
  // The first call only asks for the buffer size in characters; an error or a zero size gives an
  // empty list, so lookups then fall back to English ("").
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
  // A list of NUL-terminated names, ended by an empty one.
  std::vector<std::string> tags;
  std::size_t start = 0;
  // Example: "fr-FR\0en-US\0\0" yields "fr-FR", then "en-US", and stops at the empty name.
  while (start < buffer.size() && buffer[start] != L'\0') {
    std::size_t end = buffer.find(L'\0', start);
    if (end == std::wstring::npos) end = buffer.size();
    tags.push_back(to_utf8(std::wstring_view(buffer).substr(start, end - start)));
    start = end + 1;
  }
  return tags;
}

std::optional<std::string_view> get_text(const Localization& table, std::uint8_t id,
                                         const std::vector<std::string>& language_tags) {
  auto it = table.find(id);
  if (it == table.end()) return std::nullopt;
  const std::string* text = localize_for(it->second, language_tags);
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::optional<std::string_view> get_text(const Localization& table, std::uint8_t id) {
  return get_text(table, id, user_preferred_languages());
}

// The returned view points into the table, so the table must outlive it; localized_text_owned
// copies the text instead.
std::string_view localized_text(const Localization& table, std::uint8_t id) {
  auto text = get_text(table, id);
  if (!text) fatal("Missing text " + std::to_string(id));
  return *text;
}

std::string localized_text_owned(const Localization& table, std::uint8_t id) {
  return std::string(localized_text(table, id));
}

}  // namespace norvane
