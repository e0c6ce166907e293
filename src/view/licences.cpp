/*
 * Holds the built-in open-source table as a constant array, and turns records into the window's
 * licence model.
 */
#include "view/licences.hpp"

#include <string>

namespace norvane {

namespace {

constexpr LicenceRecord table[] = {
#include "norvane/open_source_table.inc"
};

}  // namespace

std::vector<LicenceRecord> open_source_licences() { return {std::begin(table), std::end(table)}; }

// Each string_view is copied into a std::string, so the model owns its texts apart from the
// records.
tk::ModelPtr<ui::LicenceEntry> licence_model(std::span<const LicenceRecord> records) {
  std::vector<ui::LicenceEntry> entries;
  entries.reserve(records.size());
  for (const LicenceRecord& r : records) {
    entries.push_back({.licence = std::string(r.licence),
                       .name = std::string(r.name),
                       .repository = std::string(r.repository),
                       .version = std::string(r.version)});
  }
  return tk::make_vector_model(std::move(entries));
}

}  // namespace norvane
