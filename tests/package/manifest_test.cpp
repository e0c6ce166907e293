/*
 * Tests how package manifests and extension manifests are read from JSON text, and tests the name
 * helpers built on them. Most cases start from manifest_with, which wraps the required keys in one
 * object and appends extra members, so each test changes only what it checks. A reader returns a
 * result whose error carries a kind and a debug text. The parameterized suite checks both the kind
 * and a fragment of that text. The closing tests turn manifest fields into display names, compact
 * names, references and checked relative paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "package/manifest/manifest_names.hpp"
#include "package/manifest/package_manifest.hpp"

namespace norvane {
namespace {

// The text has no trailing comma, so manifest_with("") is already valid JSON and every extra
// member must start with its own comma.
const std::string required_keys =
    R"("id":"backup","title":{},"fullTitle":{},"shortTitle":{},"color":"#fff","description":{},)"
    R"("version":"1.0","publisher":"Norvane")";

// For example, manifest_with(R"(,"literal":"L")") yields the required keys followed by
// ,"literal":"L", all inside one pair of braces.
std::string manifest_with(const std::string& extra) { return "{" + required_keys + extra + "}"; }

TEST(PackageManifest, RequiredKeysAloneMakeAManifestWithDefaults) {
  auto manifest = read_package_manifest(manifest_with(""));
  ASSERT_TRUE(manifest) << manifest.error().debug();
  EXPECT_EQ(manifest->id, "backup");
  // An absent channel reads as Stable; absent text fields read as empty strings and an absent
  // dependency as no value.
  EXPECT_EQ(manifest->channel, Channel::Stable);
  EXPECT_TRUE(manifest->components.empty());
  EXPECT_FALSE(manifest->allow_system || manifest->allow_current_user || manifest->default_current_user ||
               manifest->auto_uninstall_legacy);
  EXPECT_EQ(manifest->compact_product_name, "");
  EXPECT_EQ(manifest->target, "");
  EXPECT_FALSE(manifest->dependency.has_value());
}

TEST(PackageManifest, ArrayFormReadsByPosition) {
  // The array form reads fields by position, and nine elements are enough here. The error cases
  // show that four elements fail and twenty-seven fail. The fifth element is an empty string that
  // matches a default of the object form.
  auto from_array =
      read_package_manifest(R"(["backup",{"":"B"},{},{},"","#fff",{},"1.0","Norvane"])");
  ASSERT_TRUE(from_array) << from_array.error().debug();
  auto from_object = read_package_manifest(manifest_with(""));
  ASSERT_TRUE(from_object);
  // Title is the only field the two forms set differently, so after this assignment the equality
  // covers every other field read by position.
  from_object->title = {{"", "B"}};
  EXPECT_EQ(*from_array, *from_object);
}

TEST(PackageManifest, FullManifestReadsEveryField) {
  auto manifest = read_package_manifest(manifest_with(R"(,
    "compactProductName":"NB","contact":"c","helpLink":"h","helpTelephone":"t","urlInfoAbout":"u",
    "urlUpdateInfo":"w","target":"T","channel":{"unstable":null},"allowSystem":true,"allowCurrentUser":true,
    "defaultCurrentUser":true,"dependencies":["dotnet8"],"dependency":"x","literal":"L",
    "legacyUninstallPath":"P","legacyUninstallValue":"*=v","autoUninstallLegacy":true,
    "components":[{"files":[{"targetPath":"a/b.exe","sha1":"AAAAAAAAAAAAAAAAAAAAAAAAAAA=","size":4294967295}],
      "displayName":null,"autoRegister":true,"registerAccount":true,"registerAccountOverride":true,
      "configurationApplication":true,"uninstallLegacyArgument":"--legacy","isUninstallIcon":true,
      "isService":true,"isStartup":true,"startMenuShortcut":{"":"S","fr":"R"}},
      [[], "named"]]
  )"));
  ASSERT_TRUE(manifest) << manifest.error().debug();
  EXPECT_EQ(manifest->channel, Channel::Unstable);
  EXPECT_EQ(manifest->dependencies, std::vector<std::string>{"dotnet8"});
  EXPECT_EQ(manifest->dependency, "x");
  EXPECT_EQ(manifest->literal, "L");
  ASSERT_EQ(manifest->components.size(), 2u);
  const PackageComponent& first = manifest->components[0];
  ASSERT_EQ(first.files.size(), 1u);
  // 4294967295 is the largest u32 value, the top of the accepted file size range;
  // FileSizeBeyond32Bits shows that one more is refused.
  EXPECT_EQ(first.files[0].size, 4294967295u);
  // A 28-character Base64 text with one '=' decodes to 28 / 4 × 3 − 1 = 20 bytes, the length of a
  // SHA-1 digest.
  EXPECT_EQ(first.files[0].sha1.size(), 20u);
  EXPECT_TRUE(first.auto_register && first.register_account && first.register_account_override &&
              first.configuration_application && first.is_uninstall_icon && first.is_service && first.is_startup);
  EXPECT_EQ(first.uninstall_legacy_argument, "--legacy");
  EXPECT_EQ(first.start_menu_shortcut, (LocalizedText{{"", "S"}, {"fr", "R"}}));
  EXPECT_EQ(manifest->components[1].display_name, "named");
}

// One refused manifest. The name becomes the test name, so it must be a valid gtest identifier.
// The text is the input, and the message must appear in the error's debug text.
struct BadManifest {
  const char* name;
  std::string text;
  std::string message;  // a part of the error text
};

// With this overload, gtest prints only the case name when a case fails, not the whole struct.
void PrintTo(const BadManifest& bad, std::ostream* out) { *out << bad.name; }

class PackageManifestErrors : public testing::TestWithParam<BadManifest> {};

// Every refused case, including the size, Base64, channel and parse cases, must fail with the Json
// kind.
TEST_P(PackageManifestErrors, FailWithTheReadersText) {
  auto manifest = read_package_manifest(GetParam().text);
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error().kind(), Error::Kind::Json);
  EXPECT_NE(manifest.error().debug().find(GetParam().message), std::string::npos) << manifest.error().debug();
}

const std::string sha1_ok = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";  // SHA-1 of nothing

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageManifestErrors,
    testing::Values(
        BadManifest{"MissingPublisher",
                    R"({"id":"b","title":{},"fullTitle":{},"shortTitle":{},"color":"","description":{},"version":""})",
                    "missing field `publisher`"},
        BadManifest{"MissingFirstInDeclarationOrder", R"({"publisher":"p"})", "missing field `id`"},
        BadManifest{"DuplicateVersion", manifest_with(R"(,"version":"2.0")"), "duplicate field `version`"},
        BadManifest{"ShortArray", R"(["b",{},{},{}])", "struct PackageManifest with 26 elements"},
        BadManifest{"LongArray",
                    R"(["b",{},{},{},"","c",{},"v","p","","","","","","","stable",[],false,false,false,[],null,)"
                    R"("","","",false,1])",
                    "struct PackageManifest with 26 elements"},
        BadManifest{"NotAnObject", "42", "struct PackageManifest"},
        BadManifest{"CapitalChannel", manifest_with(R"(,"channel":"Testing")"),
                    "unknown variant `Testing`, expected one of `stable`, `testing`, `unstable`"},
        BadManifest{"ChannelObjectWithValue", manifest_with(R"(,"channel":{"testing":1})"), "invalid type"},
        BadManifest{"DependencyNumber", manifest_with(R"(,"dependency":5)"), "expected a string"},
        BadManifest{"NullText", manifest_with(R"(,"contact":null)"), "expected a string"},
        BadManifest{"FileSizeBeyond32Bits",
                    manifest_with(R"(,"components":[{"files":[{"size":4294967296}]}])"), "expected u32"},
        BadManifest{"NegativeSize", manifest_with(R"(,"components":[{"files":[{"size":-1}]}])"), "expected u32"},
        BadManifest{"Sha1WithoutPadding",
                    manifest_with(R"(,"components":[{"files":[{"sha1":")" + sha1_ok.substr(0, 27) + R"("}]}])"),
                    "invalid Base64 encoding"},
        BadManifest{"Sha1NonCanonical",
                    manifest_with(R"(,"components":[{"files":[{"sha1":"2jmj7l5rSw0yVb/vlWAYkK/YBwl="}]}])"),
                    "invalid Base64 encoding"},
        BadManifest{"Malformed", "{\"id\":", "parse error"},
        BadManifest{"TrailingGarbage", manifest_with("") + "x", "parse error"}),
    [](const auto& info) { return info.param.name; });

TEST(PackageManifest, UnknownKeysAreSkippedWhateverTheyHold) {
  // Keys are compared exactly. "Version" with a capital letter is an unknown key, so it is
  // skipped, no duplicate error is raised, and version keeps "1.0".
  auto manifest = read_package_manifest(
      manifest_with(R"(,"extra":[[{"a":[1,2,{"b":null}]}],true],"Version":{"x":"y"},"more":-3.5)"));
  ASSERT_TRUE(manifest) << manifest.error().debug();
  EXPECT_EQ(manifest->version, "1.0");
}

TEST(PackageManifest, ChannelForms) {
  // The plain string form reads the same as a one-key object whose value is null.
  EXPECT_EQ(read_channel(R"("testing")"), Channel::Testing);
  EXPECT_EQ(read_channel(R"({"testing":null})"), Channel::Testing);
  // Both an object with two keys and an empty object are refused, as is a value that is neither a
  // string nor an object.
  EXPECT_FALSE(read_channel(R"({"testing":null,"stable":null})"));
  EXPECT_FALSE(read_channel(R"({})"));
  EXPECT_FALSE(read_channel("0"));
}

TEST(PackageManifest, DependencyNullOrAbsentIsNone) {
  // An explicit null reads like an absent key: no dependency.
  auto with_null = read_package_manifest(manifest_with(R"(,"dependency":null)"));
  ASSERT_TRUE(with_null);
  EXPECT_FALSE(with_null->dependency);
}

TEST(PackageManifest, Base64Sha1) {
  auto digest = deserialize_base64(sha1_ok);
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->size(), 20u);
  // The empty text is valid and decodes to zero bytes.
  auto empty = deserialize_base64("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // Each of these is refused: misplaced '=' (A===, =AAA, AA=A), length not a multiple of four
  // (AAA), a blank, leftover bits that are not zero, and the URL-safe alphabet (AA-_). In AB==, B
  // adds the bits 0001 after the one decoded byte. In AAB=, the last two bits of B are 01. Both
  // must be zero.
  for (const char* bad : {"A===", "=AAA", "AA=A", "AAA", " AAAA", "AB==", "AAB=", "AA-_"}) {
    EXPECT_FALSE(deserialize_base64(bad)) << bad;
  }
  // Here the leftover bits are zero, so AA== decodes to one byte and AAE= to two bytes.
  EXPECT_TRUE(deserialize_base64("AA=="));
  EXPECT_TRUE(deserialize_base64("AAE="));
}

TEST(PackageExtensionManifest, ObjectArrayAndSize) {
  // The extension size is wider than u32: 4294967296 is accepted, although the package file size
  // refuses it.
  auto object = read_package_extension_manifest(R"({"title":{},"description":{},"size":4294967296})");
  ASSERT_TRUE(object) << object.error().debug();
  EXPECT_EQ(object->size, 4294967296u);
  // The array form has seven positions, and a null size gives no value.
  auto array = read_package_extension_manifest(R"([{"":"T"},{},"id","1.0","#000","",null])");
  ASSERT_TRUE(array) << array.error().debug();
  EXPECT_EQ(array->title.at(""), "T");
  EXPECT_FALSE(array->size);
  auto short_array = read_package_extension_manifest(R"([{}])");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().debug().find("struct PackageExtensionManifest with 7 elements"), std::string::npos);
  EXPECT_FALSE(read_package_extension_manifest(R"({"title":{},"description":{},"size":-1})"));
}

TEST(PackageExtensionManifest, ListKeepsTheFirstPlaceAndTheLastValueOfARepeatedId) {
  // Id "vss" appears three times. The list keeps it at the place of its first appearance, before
  // sql, and gives it the value of its last appearance, "three".
  auto list = read_package_extension_list(
      R"({"vss":{"title":{"":"one"},"description":{}},"sql":{"title":{"":"s"},"description":{}},)"
      R"("vss":{"title":{"":"two"},"description":{}},"vss":{"title":{"":"three"},"description":{}}})");
  ASSERT_TRUE(list) << list.error().debug();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].first, "vss");
  EXPECT_EQ((*list)[0].second.title.at(""), "three");
  EXPECT_EQ((*list)[1].first, "sql");
  EXPECT_EQ((*list)[1].second.title.at(""), "s");
  // A JSON array is not an extension list.
  EXPECT_FALSE(read_package_extension_list("[]"));
}

TEST(LocalizedText, RepeatedLanguageKeepsItsLastText) {
  // Within one LocalizedText a repeated language key keeps the last text, while a repeated
  // manifest field fails as a duplicate.
  auto manifest = read_package_manifest(
      R"({"id":"b","title":{"fr":"un","fr":"deux"},"fullTitle":{},"shortTitle":{},"color":"","description":{},)"
      R"("version":"","publisher":""})");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->title.at("fr"), "deux");
}

TEST(JsonTree, DeepNestingIsRefusedNotCrashed) {
  // One hundred thousand unclosed brackets must give an error result rather than exhaust the
  // stack.
  std::string deep(100000, '[');
  EXPECT_FALSE(read_package_manifest(deep));
}

// Builds a file entry with the given target path, an empty digest and a size of zero.
PackageFile file(const char* path) { return PackageFile{path, {}, 0}; }

TEST(PackageNames, FirstExeFileWantsTheExactExtension) {
  PackageComponent component;
  // The match is case-sensitive: TOOL.EXE is passed over, and the first lower-case ".exe" path is
  // returned.
  component.files = {file("doc/readme.txt"), file("bin/TOOL.EXE"), file("bin/agent.exe")};
  ASSERT_NE(first_exe_file(component), nullptr);
  EXPECT_EQ(first_exe_file(component)->target_path, "bin/agent.exe");
  // A bare ".exe" with nothing before it does not count as an executable file.
  component.files = {file("bin/.exe")};
  EXPECT_EQ(first_exe_file(component), nullptr);
  component.files = {};
  EXPECT_EQ(first_exe_file(component), nullptr);
}

TEST(PackageNames, ComponentDisplayName) {
  PackageManifest manifest;
  manifest.id = "backup";
  // Placeholders are expanded inside the title too. With no compactProductName,
  // {compactProductName} gives the id, so the title becomes "Backup backup" and the display name
  // "Backup backup (backup)".
  manifest.title = {{"", "Backup {compactProductName}"}};
  PackageComponent component;
  component.display_name = "{productName} ({compactProductName})";
  EXPECT_EQ(component_display_name(component, manifest), "Backup backup (backup)");

  // Without a "" language entry in the title, {productName} expands to an empty string.
  manifest.title = {{"xx", "nobody reads this"}};
  component.display_name = "{productName}";
  EXPECT_EQ(component_display_name(component, manifest), "");

  // Without a display name, the first executable's target path is used; with no files the result
  // is empty.
  component.display_name.reset();
  component.files = {file("bin/Agent.exe")};
  EXPECT_EQ(component_display_name(component, manifest), "bin/Agent.exe");
  component.files = {};
  EXPECT_EQ(component_display_name(component, manifest), "");
}

TEST(PackageNames, CompactNameRefAndPath) {
  PackageManifest manifest;
  manifest.id = "backup";
  manifest.version = "1.2";
  // compact_name falls back to the id while compact_product_name is empty.
  EXPECT_EQ(compact_name(manifest), "backup");
  manifest.compact_product_name = "NB";
  EXPECT_EQ(compact_name(manifest), "NB");
  EXPECT_EQ(manifest_ref(manifest), (PackageRef{"backup", "1.2"}));
  // The text is split on '/' into native path components.
  std::filesystem::path path = path_from_slashes("agent/bin/a.exe");
  EXPECT_EQ(path, std::filesystem::path(L"agent") / L"bin" / L"a.exe");
}

// One rule for every name that becomes a folder, file or key name: what
// Windows accepts below its folder (its dropping of trailing dots and blanks
// included), nothing that leaves the folder or names a device.
TEST(NameCheck, PlainNamesAndRelativePaths) {
  // A trailing dot is kept as long as something remains ("x."). Names made only of dots and
  // blanks, which Windows reduces to nothing, are refused. Device names are refused even with an
  // extension or a trailing blank ("Lpt9 .log") and with a superscript digit. "com10" is not a
  // device name.
  const std::pair<const char*, bool> names[] = {
      {"Norvane Inc.", true}, {"x.", true},      {".hidden", true},  {"a b", true},       {"com10", true},
      {"", false},            {".", false},      {"..", false},      {"...", false},      {". .", false},
      {" ", false},           {"a\\b", false},   {"a/b", false},     {"C:", false},       {"a\tb", false},
      {"CON", false},         {"nul.txt", false}, {"Lpt9 .log", false}, {"COM\u00b9", false}, {"conout$", false},
  };
  for (const auto& [name, ok] : names) EXPECT_EQ(bool(check_plain_name("publisher", name)), ok) << name;
  // The string is built with an explicit length of three so that the NUL stays inside it. The
  // error kind is InteriorNul, not a general refusal.
  EXPECT_EQ(check_plain_name("target", std::string("x\0y", 3)).error().kind(), Error::Kind::InteriorNul);

  // Backslashes and doubled separators are accepted and normalised, and a trailing dot inside a
  // component is kept. Empty and absolute paths, a trailing separator, "." and "..", device
  // components and colons are refused.
  const std::pair<const char*, const wchar_t*> paths[] = {
      {"bin\\x.txt", L"bin\\x.txt"}, {"a//b.txt", L"a\\b.txt"}, {"a/b./c", L"a\\b.\\c"},
      {"", nullptr},               {"/x", nullptr},            {"\\x", nullptr},     {"x/", nullptr},
      {"a/../b", nullptr},         {"a/./b", nullptr},         {"a/aux/b", nullptr}, {"a:b", nullptr},
  };
  for (const auto& [text, expected] : paths) {
    auto path = safe_relative_path("targetPath", text);
    ASSERT_EQ(bool(path), expected != nullptr) << text;
    if (expected) {
      EXPECT_EQ(path->native(), expected) << text;
    }
  }
  // Values written into child lines are plainer still.
  for (const char* value : {"10.3.5", "backup-ui", "v_1~2"}) EXPECT_TRUE(check_line_value("id", value)) << value;
  // These are refused: a blank, a leading hyphen, quotes, a comma, a bare "..", and the empty
  // string.
  for (const char* value : {"1 0", "-x", "a'b", "a\"b", "a,b", "..", ""})
    EXPECT_FALSE(check_line_value("id", value)) << value;
}

}  // namespace
}  // namespace norvane
