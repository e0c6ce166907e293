#include "arguments.hpp"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <variant>

#include "error.hpp"
#include "io/path.hpp"
#include "norvane/config.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string built_in_source() { return config::package_server; }

namespace {

// How a row's value lands in the record.
using Target = std::variant<bool Arguments::*, std::string Arguments::*, std::optional<std::string> Arguments::*,
                            Channel Arguments::*, std::uint32_t Arguments::*>;

struct OptionRow {
  std::string_view name;
  Target target;
  bool is_flag() const { return std::holds_alternative<bool Arguments::*>(target); }
};

// The definition, in the order of the record. Long options only: "/silent"
// or "/S" from a deployment tool is a positional value like any other word.
constexpr OptionRow option_rows[] = {
    {"--account", &Arguments::account},
    {"--password", &Arguments::password},
    {"--silent", &Arguments::silent},
    {"--source", &Arguments::source},
    {"--help", &Arguments::help},
    {"--create-with-token", &Arguments::create_with_token},
    {"--override-account", &Arguments::override_account},
    {"--os", &Arguments::os},
    {"--channel", &Arguments::channel},
    {"--current-user", &Arguments::current_user},
    {"--launch", &Arguments::launch},
    {"--install", &Arguments::install},
    {"--install-prerequisites", &Arguments::install_prerequisites},
    {"--install-extensions", &Arguments::install_extensions},
    {"--uninstall", &Arguments::uninstall},
    {"--progress-min", &Arguments::progress_min},
    {"--progress-max", &Arguments::progress_max},
};

const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : option_rows)
    if (row.name == name) return &row;
  return nullptr;
}

// False when the value is refused.
bool store(const OptionRow& row, std::string value, Arguments& into) {
  return std::visit(
      [&](auto member) {
        using Field = std::remove_reference_t<decltype(into.*member)>;
        if constexpr (std::is_same_v<Field, Channel>) {
          auto channel = parse_channel_lenient(value);
          if (!channel) return false;
          into.*member = *channel;
        } else if constexpr (std::is_same_v<Field, std::uint32_t>) {
          auto number = parse_progress_value(value);
          if (!number) return false;
          into.*member = *number;
        } else if constexpr (std::is_same_v<Field, bool>) {
          into.*member = true;
        } else {
          into.*member = std::move(value);
        }
        return true;
      },
      row.target);
}

}  // namespace

std::optional<std::uint32_t> parse_progress_value(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// A word is an option only when a name can start after its dashes: "---x",
// "--!x", "- x" or "-5" are plain words.
bool can_start_name(char c) { return c != '-' && c != '!' && c != ' ' && c != '\n'; }

bool is_short_option(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && can_start_name(arg[1]) && !(arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

// A value is joined by "=" (kept as it is, empty or not) or is the next
// argument, which may not look like an option; a flag takes none. A value
// option given twice is refused; a flag may repeat. After "--" every
// argument is positional. Short options are "-h" and "-V", the help and
// version requests, which this program never answers: like any other short
// option they end the run.
std::optional<Arguments> parse_arguments(const std::vector<std::string>& args) {
  Arguments result;
  std::vector<const OptionRow*> given;
  bool positional_only = false;
  auto positional = [&result](const std::string& word) {
    if (!result.pre_select) result.pre_select.emplace();
    result.pre_select->push_back(word);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_valid_utf8(arg)) return std::nullopt;
    if (positional_only) {
      positional(arg);
      continue;
    }
    if (arg == "--") {
      positional_only = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      if (is_short_option(arg)) return std::nullopt;
      positional(arg);
      continue;
    }
    std::size_t equals = arg.find('=');
    const OptionRow* row = find_option(std::string_view(arg).substr(0, equals));
    std::string value;
    if (equals != std::string::npos) {
      if (!row || row->is_flag()) return std::nullopt;
      value = arg.substr(equals + 1);
    } else if (row && !row->is_flag()) {
      if (i + 1 >= args.size()) return std::nullopt;
      value = args[++i];
      if (!is_valid_utf8(value) || (value.size() > 1 && value.front() == '-')) return std::nullopt;
    } else if (!can_start_name(arg[2])) {
      positional(arg);
      continue;
    } else if (!row) {
      return std::nullopt;
    }
    if (!row->is_flag()) {
      if (std::find(given.begin(), given.end(), row) != given.end()) return std::nullopt;
      given.push_back(row);
    }
    if (!store(*row, std::move(value), result)) return std::nullopt;
  }
  return result;
}

std::optional<Arguments> parse_arguments(const std::vector<std::wstring>& args) {
  std::vector<std::string> utf8;
  utf8.reserve(args.size());
  for (const std::wstring& arg : args) {
    auto text = to_utf8_strict(arg);
    if (!text) return std::nullopt;
    utf8.push_back(std::move(*text));
  }
  return parse_arguments(utf8);
}

namespace {

// The name without its last "." and what follows; ".." and a name whose only
// "." leads stay whole.
std::string_view file_stem(std::string_view name) {
  if (name == "..") return name;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::vector<std::string> pre_select_from_file_name(std::string_view file_name) {
  std::string lower = ascii_lower(file_name);
  std::vector<std::string> words;
  for (std::string& word : split(file_stem(lower), ' ')) {
    if (word.starts_with("console")) {
      words.push_back("backup-ui" + word.substr(7));
    } else if (word.starts_with("backup")) {
      words.push_back(std::move(word));
    }
  }
  return words;
}

void apply_file_name_rules(Arguments& arguments, std::string_view file_name) {
  std::string lower = ascii_lower(file_name);
  if (arguments.channel == Channel::Stable) {
    if (lower.find("testing") != std::string::npos) arguments.channel = Channel::Testing;
    if (lower.find("unstable") != std::string::npos) arguments.channel = Channel::Unstable;
  }
  arguments.pre_select = pre_select_from_file_name(file_name);
}

std::vector<PackageRef> parse_package_refs(const std::optional<std::string>& value) {
  std::vector<PackageRef> refs;
  if (!value) return refs;
  for (const std::string& piece : split(*value, ',')) refs.push_back(PackageRef::parse(piece));
  return refs;
}

std::vector<PackageExtensionId> parse_extension_ids(const std::vector<std::string>& pieces) {
  std::vector<PackageExtensionId> ids;
  for (const std::string& piece : pieces) {
    if (auto id = PackageExtensionId::parse(piece)) ids.push_back(std::move(*id));
  }
  return ids;
}

std::vector<std::string> parse_prerequisite_ids(const std::optional<std::string>& value) {
  if (!value) return {};
  return split(*value, ',');
}

// The password, the token and the account are all quoted: an account typed
// in the dialog or read from the agent's configuration, or a token, that held
// a blank would otherwise reach the child as several arguments (and could add
// options of its own). Values without blanks or quotes stay unchanged.
void append_credential_args(std::string& line, const std::optional<std::string>& account,
                            const std::optional<std::string>& password, const std::optional<std::string>& token,
                            bool override_account) {
  bool appended = false;
  auto append = [&line](std::string_view fragment, const std::string& value) {
    line += fragment;
    line += quote_argument(value);
  };
  if (password) {
    if (account) {
      append(password_fragment, *password);
      if (token) append(create_with_token_fragment, *token);
      append(account_fragment, *account);
      appended = true;
    }
  } else if (token && account) {
    append(create_with_token_fragment, *token);
    append(account_fragment, *account);
    appended = true;
  }
  if (appended && override_account) line += override_account_fragment;
}

void append_current_user_arg(std::string& line, bool all_users) {
  if (!all_users) line += current_user_fragment;
}

void append_silent_arg(std::string& line) { line += silent_fragment; }

// Windows splits arguments at blanks and tabs outside quotes; inside quotes a
// backslash run before a quote escapes it. So a value that needs quoting has
// its quotes written \" and the backslashes before a quote, or before the
// closing quote, doubled: the child's CommandLineToArgvW gives the value back.
std::string quote_argument(std::string_view value) {
  if (value.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(value);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string program_command_line(const std::filesystem::path& program, std::string_view arguments) {
  auto text = path_to_utf8_strict(program);
  if (!text) fatal("The program path is not valid Unicode");
  std::string line = quote_argument(*text);
  line += ' ';
  line += arguments;
  return line;
}

}  // namespace norvane
