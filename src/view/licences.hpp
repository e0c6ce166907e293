// The open-source packages that setup.exe is built from, as the about panel
// lists them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "toolkit/model.hpp"
#include "ui/row_records.hpp"

namespace norvane {

// One package of the built-in table; the texts are constants of the program.
struct LicenceRecord {
  std::string_view name;
  std::string_view version;
  std::string_view repository;  // empty where the package names no address
  std::string_view licence;
};

// The built-in table, sorted by name in byte order. The table is generated
// at build time from the installed packages' metadata.
std::vector<LicenceRecord> open_source_licences();

// The window's `licences` model: one entry per record, in the same order.
tk::ModelPtr<ui::LicenceEntry> licence_model(std::span<const LicenceRecord> records);

}  // namespace norvane
