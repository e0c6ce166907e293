#include "package/backup_configuration.hpp"

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>

#include "package/backup_credentials.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// Unicode white space as UTF-8 sequences. A byte-order mark is none of them.
constexpr std::string_view unicode_spaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::string_view trim_white_space(std::string_view text) {
  auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  bool changed = true;
  while (changed && !text.empty()) {
    changed = false;
    if (ascii_space(text.front())) {
      text.remove_prefix(1);
      changed = true;
      continue;
    }
    for (std::string_view space : unicode_spaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        changed = true;
        break;
      }
    }
  }
  changed = true;
  while (changed && !text.empty()) {
    changed = false;
    if (ascii_space(text.back())) {
      text.remove_suffix(1);
      changed = true;
      continue;
    }
    for (std::string_view space : unicode_spaces) {
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        changed = true;
        break;
      }
    }
  }
  return text;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
}

}  // namespace

std::filesystem::path agent_configuration_path() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    fatal("Can’t get common app data directory path");
  }
  return std::filesystem::path(folder) / L"Norvane" / L"Backup" / L"BackupAgent.conf";
}

std::map<std::string, std::string> parse_agent_configuration(std::string_view text) {
  std::map<std::string, std::string> entries;
  for (std::string line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::size_t cut = line.find(':');
    if (cut == std::string::npos) cut = line.find('=');
    if (cut == std::string::npos) continue;
    std::string key = ascii_lower(trim_white_space(std::string_view(line).substr(0, cut)));
    entries[key] = std::string(trim_white_space(std::string_view(line).substr(cut + 1)));
  }
  return entries;
}

std::optional<ConfiguredAccount> account_from_configuration(const std::map<std::string, std::string>& entries) {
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
      std::fill(bytes->begin(), bytes->end(), 0);
      if (is_valid_utf8(text)) {
        configured.password = std::move(text);
        return configured;
      }
    }
  }
  return std::nullopt;
}

std::optional<ConfiguredAccount> read_agent_configuration() {
  std::filesystem::path path = agent_configuration_path();
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad() || !is_valid_utf8(content)) return std::nullopt;
  return account_from_configuration(parse_agent_configuration(content));
}

std::string decode_account_name(std::string_view text) {
  std::string name(text);
  replace_all(name, "--", "—");
  replace_all(name, "-", ">");
  replace_all(name, "—", "-");
  return name;
}

}  // namespace norvane
