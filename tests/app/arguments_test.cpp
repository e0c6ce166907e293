/*
 * Table-driven tests of the command line: parse_arguments' defaults, failures and value forms, the
 * lenient channel, file-name rules, package and extension lists, the credential fragments and
 * quoting passed to child processes, and the order in which choose_role picks a role. Each failing
 * case streams its arguments, joined by spaces.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "arguments.hpp"
#include "io/command_line.hpp"
#include "norvane/config.hpp"
#include "roles/roles.hpp"
#include "util/strings.hpp"

namespace {

using namespace norvane;
using Args = std::vector<std::string>;

// With no options, nothing is requested: every flag is false, every optional value is empty and
// the defaults are the package server, the stable channel and a progress range of 0 to 100.
TEST(Arguments, DefaultsWithNoOptions) {
  auto parsed = parse_arguments(Args{});
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->silent || parsed->help || parsed->override_account || parsed->current_user || parsed->launch);
  EXPECT_EQ(parsed->os, "windows.manifest");
  EXPECT_EQ(parsed->source, config::package_server);
  EXPECT_EQ(parsed->channel, Channel::Stable);
  EXPECT_EQ(parsed->progress_min, 0u);
  EXPECT_EQ(parsed->progress_max, 100u);
  EXPECT_FALSE(parsed->account || parsed->password || parsed->create_with_token || parsed->install ||
               parsed->install_prerequisites || parsed->install_extensions || parsed->uninstall || parsed->pre_select);
  EXPECT_FALSE(parsed->has_operation());
}

TEST(Arguments, ParseFailuresEndTheRun) {
  // Short options, unknown options, numbers that are not digits, are negative, exceed 32 bits, are
  // empty or start with a blank, an option missing its value, a value taken from the next word
  // when that word is another option, a valued option given twice, and bytes that are not valid
  // UTF-8 all fail.
  const Args failures[] = {
      {"-h"}, {"-V"}, {"--version"}, {"--frobnicate"}, {"--progress-min=abc"}, {"--progress-min=-1"},
      {"--progress-max=4294967296"}, {"--progress-min="}, {"--account"}, {"--install", "--silent"},
      {"--silent", "-h"}, {"--progress-max= 5"}, {"--account=a", "--account=b"}, {"-silent"},
      {std::string("--account=\xff")}, {std::string("stray\xc3")},
  };
  for (const Args& args : failures) EXPECT_FALSE(parse_arguments(args)) << join(args, " ");
}

TEST(Arguments, ValuesJoinedOrSeparate) {
  // A value is taken from after '=' or from the next word; 4294967295 is the largest progress
  // value accepted, and list values such as "dotnet8," are kept as typed.
  auto parsed = parse_arguments(Args{"--account=me", "--password", "p w", "--source", "C:\\pkgs", "--os=linux.manifest",
                                     "--create-with-token=tok", "--progress-min", "4294967295", "--progress-max=7",
                                     "--install=backup/1.2.3,backup-ui", "--help", "--silent", "--launch",
                                     "--current-user", "--override-account", "--install-prerequisites=dotnet8,",
                                     "--install-extensions=backup:vss", "--uninstall=x/1"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->account, "me");
  EXPECT_EQ(parsed->password, "p w");
  EXPECT_EQ(parsed->source, "C:\\pkgs");
  EXPECT_EQ(parsed->os, "linux.manifest");
  EXPECT_EQ(parsed->create_with_token, "tok");
  EXPECT_EQ(parsed->progress_min, 4294967295u);
  EXPECT_EQ(parsed->progress_max, 7u);
  EXPECT_EQ(parsed->install, "backup/1.2.3,backup-ui");
  EXPECT_EQ(parsed->install_prerequisites, "dotnet8,");
  EXPECT_EQ(parsed->install_extensions, "backup:vss");
  EXPECT_EQ(parsed->uninstall, "x/1");
  EXPECT_TRUE(parsed->help && parsed->silent && parsed->launch && parsed->current_user && parsed->override_account);
}

TEST(Arguments, EmptyOperationValueStillCounts) {
  // An operation counts when its option is present, even when its value is empty.
  for (const Args& args : {Args{"--uninstall="}, Args{"--uninstall", ""}, Args{"--install-extensions="}}) {
    auto parsed = parse_arguments(args);
    ASSERT_TRUE(parsed) << join(args, " ");
    EXPECT_TRUE(parsed->has_operation());
  }
  auto parsed = parse_arguments(Args{"--uninstall="});
  EXPECT_EQ(parsed->uninstall, "");
}

// Plain words go to pre_select while parsing; the file-name rules then replace that list, and
// "setup.exe" yields an empty one.
TEST(Arguments, PositionalValuesAreParsedButReplacedByTheFileName) {
  auto parsed = parse_arguments(Args{"backup", "--silent", "console"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->pre_select, (std::vector<std::string>{"backup", "console"}));
  apply_file_name_rules(*parsed, "setup.exe");
  EXPECT_EQ(parsed->pre_select, std::vector<std::string>{});
}

// Deployment tools pass the options of other installers ("/S", "/quiet"):
// they are words like any other, so they neither run an operation nor end
// the run as a parse failure would (exit code 0 with nothing done).
TEST(Arguments, WindowsStyleWordsArePositionalValues) {
  // Each slash word lands in pre_select unchanged, and the role stays the interactive setup even
  // when the elevation check would answer true.
  const Args cases[] = {
      {"/silent"}, {"/S"}, {"/quiet"}, {"/?"}, {"/h"}, {"/help"}, {"/V"}, {"/version"},
      {"/install-prerequisites:vcruntime140", "/silent"}, {"/install=backup"}, {"/uninstall:backup/1.0"},
      {"/current-user", "/launch"},
  };
  for (const Args& args : cases) {
    auto parsed = parse_arguments(args);
    ASSERT_TRUE(parsed) << join(args, " ");
    EXPECT_EQ(parsed->pre_select, std::optional<std::vector<std::string>>(args)) << join(args, " ");
    EXPECT_FALSE(parsed->silent || parsed->current_user || parsed->launch || parsed->help) << join(args, " ");
    EXPECT_FALSE(parsed->has_operation()) << join(args, " ");
    EXPECT_EQ(choose_role(*parsed, [] { return true; }), Role::InteractiveSetup) << join(args, " ");
  }
}

// Where an option ends and a plain word begins, and what a value may be.
TEST(Arguments, OptionsValuesAndWords) {
  struct Case {
    Args args;
    bool parses;
    std::optional<std::vector<std::string>> pre_select;
    std::optional<std::string> account;
  };
  // "-5", "-", "---x", "--!x" and "- x" are words; the first "--" ends the options and is dropped,
  // while a later "--" is kept as a word; a value after '=' may look like an option; flags may
  // repeat but valued options may not.
  const Case cases[] = {
      {{"-5", "-", "---x", "--!x", "- x"}, true, Args{"-5", "-", "---x", "--!x", "- x"}, {}},
      {{"a", "--", "--silent", "-h", "--", "--account=x"}, true, Args{"a", "--silent", "-h", "--", "--account=x"}, {}},
      {{"--account=--silent"}, true, {}, "--silent"},
      {{"--account=a=b"}, true, {}, "a=b"},
      {{"--account", "-"}, true, {}, "-"},
      {{"--account", ""}, true, {}, ""},
      {{"--silent", "--silent", "--launch", "--launch"}, true, {}, {}},
      {{"--account", "-x"}, false, {}, {}},
      {{"--account", "--"}, false, {}, {}},
      {{"--silent=1"}, false, {}, {}},
      {{"--help=true"}, false, {}, {}},
      {{"--=x"}, false, {}, {}},
      {{"--Silent"}, false, {}, {}},
      {{"-x"}, false, {}, {}},
      {{"-hV"}, false, {}, {}},
      {{"--password", "a", "--password=b"}, false, {}, {}},
      {{"--channel=dev", "--channel", "int"}, false, {}, {}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_arguments(c.args);
    ASSERT_EQ(parsed.has_value(), c.parses) << join(c.args, " ");
    if (!parsed) continue;
    EXPECT_EQ(parsed->pre_select, c.pre_select) << join(c.args, " ");
    EXPECT_EQ(parsed->account, c.account) << join(c.args, " ");
  }
}

TEST(Arguments, LenientChannel) {
  // Names match without regard to case, with "dev" as unstable and "int" as testing; any other
  // text, even empty, gives stable.
  const std::pair<const char*, Channel> cases[] = {
      {"DEV", Channel::Unstable}, {"Int", Channel::Testing}, {"Unstable", Channel::Unstable},
      {"testing", Channel::Testing}, {"stable", Channel::Stable}, {"nightly", Channel::Stable},
      {"", Channel::Stable}, {"développement", Channel::Stable},
  };
  for (auto [text, channel] : cases) {
    auto parsed = parse_arguments(Args{std::string("--channel=") + text});
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->channel, channel) << text;
  }
  // The lenient parser fails only on bytes that are not valid UTF-8.
  EXPECT_FALSE(parse_channel_lenient("\xc3("));
  EXPECT_EQ(channel_name(Channel::Testing), "testing");
}

TEST(Arguments, WideArgumentsThatAreNotUnicodeFail) {
  EXPECT_TRUE(parse_arguments(std::vector<std::wstring>{L"--account=é"}));
  // A lone 0xD800 surrogate cannot be converted to UTF-8, so the whole parse fails.
  EXPECT_FALSE(parse_arguments(std::vector<std::wstring>{std::wstring(L"--account=") + wchar_t(0xD800)}));
}

struct FileNameCase {
  const char* name;
  Channel given;
  Channel expected;
  std::vector<std::string> pre_select;
};

TEST(Arguments, FileNameRules) {
  // A channel word in the file name replaces only a stable channel, and when both words appear
  // unstable is chosen here; "console" becomes "backup-ui" even inside "consoleplus", words are
  // lowercased and repeated blanks skipped; "backup" alone pre-selects backup, while
  // "setup.backup.exe", ".backup" and ".." pre-select nothing.
  const FileNameCase cases[] = {
      {"setup.exe", Channel::Stable, Channel::Stable, {}},
      {"Setup-TESTING.exe", Channel::Stable, Channel::Testing, {}},
      {"setup unstable testing.exe", Channel::Stable, Channel::Unstable, {}},
      {"setup-testing.exe", Channel::Testing, Channel::Testing, {}},
      {"setup-unstable.exe", Channel::Testing, Channel::Testing, {}},
      {"Setup Console Backup.exe", Channel::Stable, Channel::Stable, {"backup-ui", "backup"}},
      {"setup consoleplus  backupX.exe", Channel::Stable, Channel::Stable, {"backup-uiplus", "backupx"}},
      {"setup.backup.exe", Channel::Stable, Channel::Stable, {}},
      {"backup.setup.exe", Channel::Stable, Channel::Stable, {"backup.setup"}},
      {".backup", Channel::Stable, Channel::Stable, {}},
      {"backup", Channel::Stable, Channel::Stable, {"backup"}},
      {"..", Channel::Stable, Channel::Stable, {}},
      {"CONSOLE é.exe", Channel::Stable, Channel::Stable, {"backup-ui"}},
  };
  for (const FileNameCase& c : cases) {
    Arguments arguments;
    arguments.channel = c.given;
    apply_file_name_rules(arguments, c.name);
    EXPECT_EQ(arguments.channel, c.expected) << c.name;
    EXPECT_EQ(arguments.pre_select, c.pre_select) << c.name;
  }
  // "--channel=stable" given explicitly is still replaced; "int" never.
  auto parsed = parse_arguments(Args{"--channel=stable"});
  apply_file_name_rules(*parsed, "setup-testing.exe");
  EXPECT_EQ(parsed->channel, Channel::Testing);
  parsed = parse_arguments(Args{"--channel=int"});
  apply_file_name_rules(*parsed, "setup-unstable.exe");
  EXPECT_EQ(parsed->channel, Channel::Testing);
}

TEST(Arguments, PackageRefsAndExtensionIds) {
  // Items are split on commas and each at its first slash, so "a/b/c" has version "b/c"; empty
  // items stay, "x/" has an empty version rather than none, and a reference without a version has
  // no text form.
  auto refs = parse_package_refs(std::string("backup/1.2.3,backup-ui,a/b/c,,x/"));
  ASSERT_EQ(refs.size(), 5u);
  EXPECT_EQ(refs[0], (PackageRef{"backup", "1.2.3"}));
  EXPECT_EQ(refs[1], (PackageRef{"backup-ui", std::nullopt}));
  EXPECT_EQ(refs[2], (PackageRef{"a", "b/c"}));
  EXPECT_EQ(refs[3], (PackageRef{"", std::nullopt}));
  EXPECT_EQ(refs[4], (PackageRef{"x", ""}));
  EXPECT_EQ(refs[0].to_text(), "backup/1.2.3");
  EXPECT_EQ(refs[1].to_text(), std::nullopt);
  EXPECT_EQ(parse_package_refs(std::string("")), (std::vector<PackageRef>{{"", std::nullopt}}));
  EXPECT_TRUE(parse_package_refs(std::nullopt).empty());

  // Only items with exactly one colon become pairs, so "broken" and "a:b:c" are dropped and ":"
  // gives two empty ids; prerequisite ids keep empty items.
  auto ids = parse_extension_ids(split("backup:vss,broken,a:b:c,:", ','));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], (PackageExtensionId{"backup", "vss"}));
  EXPECT_EQ(ids[1], (PackageExtensionId{"", ""}));
  EXPECT_EQ(ids[0].to_text(), "backup:vss");
  EXPECT_EQ(parse_prerequisite_ids(std::string("a,,b")), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(parse_prerequisite_ids(std::nullopt).empty());
}

struct CredentialCase {
  std::optional<std::string> account, password, token;
  bool override_account;
  const char* expected;
};

TEST(ArgumentLines, CredentialFragments) {
  // Nothing is written without an account, or with an account but neither password nor token;
  // otherwise the order is password, token, account, then the override flag when set, with a blank
  // value quoted.
  const CredentialCase cases[] = {
      {"me", "pw", std::nullopt, false, " --password=pw --account=me"},
      {"me", "p w", "tok", true, " --password=\"p w\" --create-with-token=tok --account=me --override-account"},
      {std::nullopt, "pw", "tok", true, ""},
      {"me", std::nullopt, "tok", true, " --create-with-token=tok --account=me --override-account"},
      {"me", std::nullopt, std::nullopt, true, ""},
      {std::nullopt, std::nullopt, "tok", false, ""},
  };
  for (const CredentialCase& c : cases) {
    std::string line;
    append_credential_args(line, c.account, c.password, c.token, c.override_account);
    EXPECT_EQ(line, c.expected);
  }
  // An account or token that holds blanks or quotes (typed in the dialog, or
  // read from the agent's configuration) reaches the child as one value and
  // adds no option of its own.
  const CredentialCase hostile[] = {
      {"me --launch", "pw", "t \"x\" --silent", false, ""},
      {"John Doe", std::nullopt, "tok --current-user", true, ""},
  };
  for (const CredentialCase& c : hostile) {
    std::string child;
    append_credential_args(child, c.account, c.password, c.token, c.override_account);
    // Each hostile fragment goes through the system's command-line splitter; the program-name item
    // is dropped before parsing, so every value must come back whole.
    std::vector<std::wstring> items = command_line_items(to_utf16("setup.exe" + child));
    auto parsed = parse_arguments(std::vector<std::wstring>(items.begin() + 1, items.end()));
    ASSERT_TRUE(parsed) << child;
    EXPECT_EQ(parsed->account, c.account) << child;
    EXPECT_EQ(parsed->password, c.password) << child;
    EXPECT_EQ(parsed->create_with_token, c.token) << child;
    EXPECT_FALSE(parsed->launch || parsed->silent || parsed->current_user) << child;
    EXPECT_FALSE(parsed->pre_select) << child;
  }
  std::string line = "x";
  // A false current-user flag appends nothing.
  append_current_user_arg(line, true);
  append_current_user_arg(line, false);
  append_silent_arg(line);
  EXPECT_EQ(line, "x --current-user --silent");
}

TEST(ArgumentLines, QuotingSurvivesTheWindowsParser) {
  // A value is quoted only when it holds a blank, tab or quote; inside quotes, backslashes are
  // doubled only before a quote, including the closing one, as in the trailing backslash of "C:\My
  // Folder\".
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\My Folder\\", "\"C:\\My Folder\\\\\""},
      {"a\\\" --silent", "\"a\\\\\\\" --silent\""},
      {"tab\there", "\"tab\there\""},
      {"back\\slash", "back\\slash"},
  };
  for (auto [value, quoted] : cases) {
    EXPECT_EQ(quote_argument(value), quoted) << value;
    // An empty value would vanish from the joined line and leave two items, so it is not
    // round-tripped.
    if (*value == '\0') continue;
    // What the child reads back is the value, as one argument.
    auto items = command_line_items(to_utf16(std::string("prog.exe ") + quote_argument(value) + " next"));
    ASSERT_EQ(items.size(), 3u) << value;
    EXPECT_EQ(to_utf8(items[1]), value);
  }
  // The program path holds a blank, so it is quoted; the argument text is appended as given.
  EXPECT_EQ(program_command_line(L"C:\\Program Files\\N\\setup.exe", "--uninstall=backup/1"),
            "\"C:\\Program Files\\N\\setup.exe\" --uninstall=backup/1");
}

TEST(Roles, DispatchOrder) {
  auto role_of = [](Args args, bool elevated, bool* asked = nullptr) {
    auto parsed = parse_arguments(args);
    return choose_role(*parsed, [&] {
      if (asked) *asked = true;
      return elevated;
    });
  };
  // Help alone still opens the dialog, silent alone installs silently, and an operation gives the
  // worker role when elevated and the elevated restart when not.
  EXPECT_EQ(role_of({}, false), Role::InteractiveSetup);
  EXPECT_EQ(role_of({"--help"}, false), Role::InteractiveSetup);
  EXPECT_EQ(role_of({"--silent"}, false), Role::SilentInstallation);
  EXPECT_EQ(role_of({"--install=a"}, true), Role::Worker);
  EXPECT_EQ(role_of({"--uninstall="}, false), Role::ElevatedRestart);
  bool asked = false;
  // Installing prerequisites for the current user gives the worker role without asking whether the
  // process is elevated.
  EXPECT_EQ(role_of({"--install-prerequisites=x", "--current-user"}, false, &asked), Role::Worker);
  EXPECT_FALSE(asked);
}

}  // namespace
