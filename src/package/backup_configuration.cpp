/*
 * Finds the backup agent's configured account by reading BackupAgent.conf from common application
 * data, splitting it into lower-cased keys and values, and taking the account with the first
 * usable secret. Protected secrets go through unprotect, the account name is decoded from its
 * stored form, and an account or password containing a NUL is dropped. Any failure along the way
 * gives nothing rather than an error.
 */
#include "package/backup_configuration.hpp"

#include <fstream>
#include <iterator>

#include "io/console.hpp"
#include "io/special_folders.hpp"
#include "package/backup_credentials.hpp"
#include "util/strings.hpp"

namespace norvane {

std::filesystem::path agent_configuration_path() {
  return common_app_data_dir() / L"Norvane" / L"Backup" / L"BackupAgent.conf";
}

std::map<std::string, std::string> parse_agent_configuration(std::string_view text) {
  std::map<std::string, std::string> entries;
  for (std::string line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The colon is searched first, so "Password: a=b" gives key "password" and value "a=b"; lines
    // with neither separator are skipped.
    std::size_t cut = line.find(':');
    if (cut == std::string::npos) cut = line.find('=');
    if (cut == std::string::npos) continue;
    std::string key = ascii_lower(trim_white_space(std::string_view(line).substr(0, cut)));
    entries[key] = std::string(trim_white_space(std::string_view(line).substr(cut + 1)));
  }
  return entries;
}

namespace {

// Secrets are tried in order: plain password, then protectedauthkey, then protectedpassword; a
// protected value that does not unprotect moves on to the next kind.
std::optional<ConfiguredAccount> secret_from_configuration(const std::map<std::string, std::string>& entries) {
  auto account = entries.find("account");
  if (account == entries.end()) return std::nullopt;
  ConfiguredAccount configured{decode_account_name(account->second), std::nullopt, std::nullopt};
  if (auto password = entries.find("password"); password != entries.end()) {
    configured.password = password->second;
    return configured;
  }
  if (auto key = entries.find("protectedauthkey"); key != entries.end()) {
    if (auto bytes = unprotect(key->second)) {
      configured.authentication_key = std::move(*bytes);
      return configured;
    }
  }
  if (auto password = entries.find("protectedpassword"); password != entries.end()) {
    if (auto bytes = unprotect(password->second)) {
      std::string text(bytes->begin(), bytes->end());
      // The decrypted bytes are wiped once copied into the string, and a password that is not
      // valid UTF-8 is refused.
      std::fill(bytes->begin(), bytes->end(), 0);
      if (is_valid_utf8(text)) {
        configured.password = std::move(text);
        return configured;
      }
    }
  }
  return std::nullopt;
}

// A NUL cannot travel on a child's command line: such an account is none.
std::optional<ConfiguredAccount> without_nul(std::optional<ConfiguredAccount> configured) {
  if (!configured) return configured;
  constexpr char nul = '\0';
  if (configured->account.find(nul) != std::string::npos ||
      (configured->password && configured->password->find(nul) != std::string::npos)) {
    trace("No configured account: the account or password in BackupAgent.conf holds a NUL character");
    return std::nullopt;
  }
  return configured;
}

}  // namespace

std::optional<ConfiguredAccount> account_from_configuration(const std::map<std::string, std::string>& entries) {
  return without_nul(secret_from_configuration(entries));
}

std::optional<ConfiguredAccount> read_agent_configuration() {
  std::filesystem::path path = agent_configuration_path();
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The whole file must be valid UTF-8; a read error or an invalid byte gives nothing.
  if (file.bad() || !is_valid_utf8(content)) return std::nullopt;
  return account_from_configuration(parse_agent_configuration(content));
}

std::string decode_account_name(std::string_view text) {
  std::string name(text);
  // The em dash holds "--" aside while single dashes change: "a--b-c" becomes "a—b-c", then
  // "a—b>c", then "a-b>c".
  replace_all(name, "--", "—");
  replace_all(name, "-", ">");
  replace_all(name, "—", "-");
  return name;
}

}  // namespace norvane
