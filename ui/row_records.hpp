// The records that the controllers and the window exchange: plain values,
// equal when every field is equal, so an equal row notifies nobody.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/geometry.hpp"
#include "toolkit/model.hpp"

namespace norvane::ui {

struct ExtensionEntry {
  std::string description;
  std::string id;
  std::string title;
  bool checked = false;
  friend bool operator==(const ExtensionEntry&, const ExtensionEntry&) = default;
};

// `extensions` compares by model identity: a row handed back with the same
// model is the same row.
struct ComponentEntry {
  tk::ModelPtr<ExtensionEntry> extensions;
  tk::Color tint;
  std::string account;
  std::string reinstall_version;
  std::string description;
  std::string id;
  std::string password;
  std::string upgrade_from;
  std::string short_title;
  std::string title;
  std::string version;
  std::uint8_t channel = 0;
  bool allow_all_users = false;
  bool allow_current_user = false;
  bool has_auth_key = false;
  bool current_user = false;
  bool selected = false;
  bool needs_account = false;
  friend bool operator==(const ComponentEntry&, const ComponentEntry&) = default;
};

struct DependencyEntry {
  std::string id;
  std::string installer_url;
  std::string name;
  bool installed = false;
  friend bool operator==(const DependencyEntry&, const DependencyEntry&) = default;
};

struct LicenceEntry {
  std::string licence;
  std::string name;
  std::string repository;
  std::string version;
  friend bool operator==(const LicenceEntry&, const LicenceEntry&) = default;
};

// 1 is never produced; readers treat it as None.
enum class CredentialsStatus : std::uint8_t {
  None = 0,
  Accepted = 2,
  Refused = 3,
  UnsafeConnection = 4,
  CannotConnect = 5,
  OtherError = 6,
};

}  // namespace norvane::ui
