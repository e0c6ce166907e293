// The command line: the record it is read into, its parser, the rules that
// take the channel and pre-selection from the executable's file name, and the
// builders of child argument lines (read back by this same parser).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel.hpp"
#include "package_extension_id.hpp"
#include "package_ref.hpp"

namespace norvane {

// The maker's package server: the default of --source.
std::string built_in_source();

struct Arguments {
  std::optional<std::string> account;
  std::optional<std::string> password;
  bool silent = false;
  std::string source = built_in_source();
  bool help = false;  // accepted; no role reads it
  std::optional<std::string> create_with_token;
  bool override_account = false;
  std::string os = "windows.manifest";
  Channel channel = Channel::Stable;
  bool current_user = false;
  bool launch = false;
  std::optional<std::string> install;
  std::optional<std::string> install_prerequisites;
  std::optional<std::string> install_extensions;
  std::optional<std::string> uninstall;
  std::uint32_t progress_min = 0;
  std::uint32_t progress_max = 100;
  // After parsing, replaced by the words of the executable's file name.
  std::optional<std::vector<std::string>> pre_select;

  // Any of --install, --install-prerequisites, --install-extensions,
  // --uninstall, even with an empty value.
  bool has_operation() const {
    return install.has_value() || install_prerequisites.has_value() || install_extensions.has_value() ||
           uninstall.has_value();
  }

  bool operator==(const Arguments&) const = default;
};

// Reads the arguments (the program's own path excluded). Nothing on every
// failure: an unknown option, a missing or refused value, an argument that
// is not valid Unicode, and the help ("-h") and version ("-V", "--version")
// requests.
std::optional<Arguments> parse_arguments(const std::vector<std::string>& args);
// The same from UTF-16 arguments, as Windows gives them.
std::optional<Arguments> parse_arguments(const std::vector<std::wstring>& args);

// A progress value: decimal 0 to 4294967295, nothing else.
std::optional<std::uint32_t> parse_progress_value(std::string_view text);

// The channel and pre-selection taken from the executable's file name
// (with its extension, e.g. "Setup Console Backup.exe").
void apply_file_name_rules(Arguments& arguments, std::string_view file_name);
// The pre-selection words of a file name alone.
std::vector<std::string> pre_select_from_file_name(std::string_view file_name);

// --install / --uninstall: every comma piece is one reference (empty ones
// too); an absent option gives nothing.
std::vector<PackageRef> parse_package_refs(const std::optional<std::string>& value);
// Leaves out the pieces that are no extension id.
std::vector<PackageExtensionId> parse_extension_ids(const std::vector<std::string>& pieces);
// --install-prerequisites: the value cut at every "," (pieces unchanged).
std::vector<std::string> parse_prerequisite_ids(const std::optional<std::string>& value);

// Child argument lines. Every fragment is a blank and the option text.
inline constexpr std::string_view password_fragment = " --password=";
inline constexpr std::string_view create_with_token_fragment = " --create-with-token=";
inline constexpr std::string_view account_fragment = " --account=";
inline constexpr std::string_view override_account_fragment = " --override-account";
inline constexpr std::string_view current_user_fragment = " --current-user";
inline constexpr std::string_view silent_fragment = " --silent";
inline constexpr std::string_view install_prerequisites_fragment = " --install-prerequisites=";
inline constexpr std::string_view install_extensions_fragment = " --install-extensions=";
inline constexpr std::string_view install_fragment = " --install=";
inline constexpr std::string_view uninstall_fragment = " --uninstall=";
inline constexpr std::string_view progress_min_fragment = " --progress-min=";
inline constexpr std::string_view progress_max_fragment = " --progress-max=";
inline constexpr std::string_view source_fragment = " --source=";
inline constexpr std::string_view channel_fragment = " --channel=";

void append_credential_args(std::string& line, const std::optional<std::string>& account,
                            const std::optional<std::string>& password, const std::optional<std::string>& token,
                            bool override_account);
// Appends " --current-user" when `all_users` is false.
void append_current_user_arg(std::string& line, bool all_users);
void append_silent_arg(std::string& line);

// Quotes a value for a Windows command line so that the child reads it back
// as one argument, unchanged. An empty value stays empty.
std::string quote_argument(std::string_view value);
// The program's path quoted, a blank, and the argument text unchanged.
std::string program_command_line(const std::filesystem::path& program, std::string_view arguments);

}  // namespace norvane
