#include "arguments.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

#include "error.hpp"
#include "io/path.hpp"
#include "norvane/config.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string built_in_source() { return config::package_server; }

namespace {

// CLI11 binds plain values; presence is read from each option's count.
struct RawArguments {
  std::string account, password, source, create_with_token, os, channel, install, install_prerequisites,
      install_extensions, uninstall, progress_min, progress_max;
  std::vector<std::string> pre_select;
};

struct Command {
  RawArguments raw;
  CLI::Option* account;
  CLI::Option* password;
  CLI::Option* source;
  CLI::Option* create_with_token;
  CLI::Option* os;
  CLI::Option* channel;
  CLI::Option* install;
  CLI::Option* install_prerequisites;
  CLI::Option* install_extensions;
  CLI::Option* uninstall;
  CLI::Option* progress_min;
  CLI::Option* progress_max;
  CLI::Option* pre_select;
};

CLI::Option* add_value(CLI::App& app, const char* name, std::string& into, const char* value_name) {
  return app.add_option(name, into)->type_name(value_name)->expected(1)->allow_extra_args(false);
}

// The definition. Every option is long-only; "--help" is our own flag, so the
// parser's help request is "-h" alone; "-V"/"--version" ask for the version.
void define(CLI::App& app, Arguments& flags, Command& c) {
  RawArguments& raw = c.raw;
  // Long options only: "/silent" or "/S" from a deployment tool is a
  // positional value like any other word, never an option.
  app.allow_windows_style_options(false);
  app.set_help_flag("-h");
  app.set_version_flag("-V,--version", "10.3.0");
  c.account = add_value(app, "--account", raw.account, "ACCOUNT");
  c.password = add_value(app, "--password", raw.password, "PASSWORD");
  app.add_flag("--silent", flags.silent);
  c.source = add_value(app, "--source", raw.source, "SOURCE");
  app.add_flag("--help", flags.help);
  c.create_with_token = add_value(app, "--create-with-token", raw.create_with_token, "CREATE_WITH_TOKEN");
  app.add_flag("--override-account", flags.override_account);
  c.os = add_value(app, "--os", raw.os, "OS");
  c.channel = add_value(app, "--channel", raw.channel, "CHANNEL");
  app.add_flag("--current-user", flags.current_user);
  app.add_flag("--launch", flags.launch);
  c.install = add_value(app, "--install", raw.install, "INSTALL");
  c.install_prerequisites =
      add_value(app, "--install-prerequisites", raw.install_prerequisites, "INSTALL_PREREQUISITES");
  c.install_extensions = add_value(app, "--install-extensions", raw.install_extensions, "INSTALL_EXTENSIONS");
  c.uninstall = add_value(app, "--uninstall", raw.uninstall, "UNINSTALL");
  c.progress_min = add_value(app, "--progress-min", raw.progress_min, "PROGRESS_MIN");
  c.progress_max = add_value(app, "--progress-max", raw.progress_max, "PROGRESS_MAX");
  c.pre_select = app.add_option("PRE_SELECT", raw.pre_select)->type_name("PRE_SELECT")->expected(1, -1);
}

std::unique_ptr<CLI::App> new_app() {
  auto app = std::make_unique<CLI::App>("The new universal setup (for agent and console 🥳)", "norvane_setup");
  app->footer("Norvane");
  return app;
}

std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
  if (option->count() == 0) return std::nullopt;
  return value;
}

// Moves the parsed texts into the record; false when a value is refused.
bool finish(const Command& command, Arguments& result) {
  const RawArguments& raw = command.raw;
  result.account = given(command.account, raw.account);
  result.password = given(command.password, raw.password);
  if (command.source->count()) result.source = raw.source;
  result.create_with_token = given(command.create_with_token, raw.create_with_token);
  if (command.os->count()) result.os = raw.os;
  if (command.channel->count()) {
    auto channel = parse_channel_lenient(raw.channel);
    if (!channel) return false;
    result.channel = *channel;
  }
  result.install = given(command.install, raw.install);
  result.install_prerequisites = given(command.install_prerequisites, raw.install_prerequisites);
  result.install_extensions = given(command.install_extensions, raw.install_extensions);
  result.uninstall = given(command.uninstall, raw.uninstall);
  if (command.progress_min->count()) {
    auto value = parse_progress_value(raw.progress_min);
    if (!value) return false;
    result.progress_min = *value;
  }
  if (command.progress_max->count()) {
    auto value = parse_progress_value(raw.progress_max);
    if (!value) return false;
    result.progress_max = *value;
  }
  if (command.pre_select->count()) result.pre_select = raw.pre_select;
  return true;
}

// CLI11 reads "--opt=" as a missing value, takes the next argument as a
// value even when it is an option, and accepts "--flag=value". Before it sees
// them the arguments are brought into one form: "--opt=value" becomes two
// arguments (the value kept as it is, empty or not), a separate value may not
// look like an option, and a flag takes no value.
std::optional<std::vector<std::string>> normalize(const std::vector<std::string>& args) {
  static constexpr std::string_view value_options[] = {
      "--account", "--password", "--source", "--create-with-token", "--os", "--channel", "--install",
      "--install-prerequisites", "--install-extensions", "--uninstall", "--progress-min", "--progress-max"};
  auto takes_value = [](std::string_view name) {
    return std::find(std::begin(value_options), std::end(value_options), name) != std::end(value_options);
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (!arg.starts_with("--")) {
      out.push_back(arg);
      continue;
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    if (equals != std::string::npos) {
      if (!takes_value(name)) return std::nullopt;
      out.push_back(name);
      out.push_back(arg.substr(equals + 1));
      continue;
    }
    out.push_back(arg);
    if (takes_value(name)) {
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string& value = args[i + 1];
      if (value.size() > 1 && value.front() == '-') return std::nullopt;
      out.push_back(value);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<CLI::App> arguments_command(Arguments& into) {
  // The raw texts live as long as the app; its final callback moves them
  // into the record (the app must not outlive `into`).
  auto command = std::make_shared<Command>();
  auto app = new_app();
  define(*app, into, *command);
  app->callback([command, &into] {
    if (!finish(*command, into)) throw CLI::ValidationError("argument", "refused value");
  });
  return app;
}

std::optional<std::uint32_t> parse_progress_value(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Arguments> parse_arguments(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!is_valid_utf8(arg)) return std::nullopt;
  }
  auto normalized = normalize(args);
  if (!normalized) return std::nullopt;
  Arguments result;
  auto app = arguments_command(result);
  std::vector<std::string> reversed(normalized->rbegin(), normalized->rend());  // CLI11 takes them last first
  try {
    app->parse(reversed);
  } catch (const CLI::Error&) {
    // Help and version requests land here too: the run ends silently.
    return std::nullopt;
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
