// The account the backup agent is configured with, read from its
// "BackupAgent.conf". The setup only reads that file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/crypto.hpp"

namespace norvane {

// An account name with exactly one secret.
struct ConfiguredAccount {
  std::string account;
  std::optional<std::string> password;
  std::optional<Bytes> authentication_key;

  bool operator==(const ConfiguredAccount&) const = default;
};

// Common application data \ Norvane \ Backup \ BackupAgent.conf. Ends the
// process when the common application-data folder is unknown.
std::filesystem::path agent_configuration_path();
// Nothing when the file is missing or unreadable, not UTF-8, or holds no
// account with a usable secret.
std::optional<ConfiguredAccount> read_agent_configuration();

// The lines of the file as keys (lower-cased) and values; a later key
// replaces an earlier one.
std::map<std::string, std::string> parse_agent_configuration(std::string_view text);
std::optional<ConfiguredAccount> account_from_configuration(const std::map<std::string, std::string>& entries);
// In the stored name "-" stands for ">" and "--" for "-".
std::string decode_account_name(std::string_view text);

}  // namespace norvane
