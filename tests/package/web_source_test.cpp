/*
 * Tests WebPackageSource against a local fixture server: package and manifest listings, latest
 * versions, file downloads and extension lists. Special base paths (/raw/<hex>, /status/<code>,
 * /disposition/<hex>, /length/…, /big/<n>) make the server answer with chosen bodies, headers or
 * statuses. The echo listener answers with the request line it received, so tests can check the
 * exact URLs built. Failures are checked by error kind, and for IO errors by their IoKind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "io/path.hpp"
#include "package/source/web_package_source.hpp"
#include "support/package_test_support.hpp"
#include "test_process.hpp"

namespace norvane {
namespace {

// Passed to every call; it appears in the query string as os=windows.manifest.
const std::string os = "windows.manifest";

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using test::hex;

TEST(WebPackageSource, ListsPackagesVersionsAndManifests) {
  WebPackageSource source(test::server_base());
  auto packages = source.list_packages(os);
  ASSERT_TRUE(packages) << packages.error().debug();
  EXPECT_EQ(*packages, (std::vector<std::filesystem::path>{L"backup", L"backup-ui"}));
  EXPECT_EQ(source.fetch_latest_version(L"backup", os, Channel::Unstable), "10.5.2");

  auto listed = source.list_package_manifests(os, Channel::Stable);
  ASSERT_TRUE(listed) << listed.error().debug();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].manifest.id, "backup");
  EXPECT_EQ((*listed)[0].manifest.version, "10.3.5");
  EXPECT_EQ((*listed)[1].manifest.id, "backup-ui");
  EXPECT_FALSE((*listed)[1].manifest.literal.empty());
}

TEST(WebPackageSource, FilesWithAndWithoutContentDisposition) {
  WebPackageSource source(test::server_base());
  auto program = source.fetch_file(L"backup", os, "10.3.5", std::filesystem::path(L"agent") / L"BackupAgent.exe");
  ASSERT_TRUE(program) << program.error().debug();
  EXPECT_EQ(text_of(program->bytes), "backup agent 10.3.5\n");
  EXPECT_EQ(program->file_name, "BackupAgent.exe");

  auto notes = source.fetch_file(L"backup", os, "10.3.5", std::filesystem::path(L"agent") / L"notes.txt");
  ASSERT_TRUE(notes) << notes.error().debug();
  // Without a Content-Disposition header, no file name is reported.
  EXPECT_FALSE(notes->file_name);

  // A 7-byte room forces the 20-byte body through at least three fills.
  test::RecordingSink sink(7);
  auto fetched = source.fetch_file_chunked(L"backup", os, "10.3.5", std::filesystem::path(L"agent") / L"BackupAgent.exe",
                                           sink);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(sink.begun, 1);
  EXPECT_EQ(sink.file_name, "BackupAgent.exe") << "known before the first byte";
  EXPECT_EQ(sink.body, "backup agent 10.3.5\n") << "read into the sink's own room, a few bytes at a time";
  // The announced total equals the body length that was received.
  EXPECT_EQ(sink.total, sink.body.size());
}

TEST(WebPackageSource, ExtensionsTakeTheirListedIdAndPath) {
  WebPackageSource source(test::server_base());
  auto extensions = source.fetch_extensions(L"backup", os, Channel::Stable);
  ASSERT_TRUE(extensions) << extensions.error().debug();
  ASSERT_EQ(extensions->size(), 2u);
  const PackageExtensionManifest* vss = nullptr;
  for (const auto& extension : *extensions) {
    if (extension.id == "vss") vss = &extension;
  }
  ASSERT_NE(vss, nullptr);
  // The extension's path is the package, then "extension", then the listed id.
  EXPECT_EQ(vss->path, std::filesystem::path(L"backup") / L"extension" / L"vss");
  EXPECT_EQ(vss->size, 17u);
  // An empty file path fetches the extension's own file, a URL ending in "/v<version>/".
  auto file = source.fetch_file(vss->path, os, vss->version, {});
  ASSERT_TRUE(file) << file.error().debug();
  EXPECT_EQ(text_of(file->bytes), "vss module 1.0.0\n");
  EXPECT_EQ(file->file_name, "vss.bin");

  auto none = source.fetch_extensions(L"backup-ui", os, Channel::Stable);
  ASSERT_FALSE(none);
  // The backup-ui package has no extension list on the server, so the fetch fails with an IO
  // error.
  EXPECT_EQ(none.error().kind(), Error::Kind::IO);
}

// A refused id leaves out only its own member, with a trace line.
TEST(WebPackageSource, ABadExtensionIdLeavesOutOnlyThatExtension) {
  const std::string list = R"({"vss":{"title":{},"description":{}},"bad id":{"title":{},"description":{}},)"
                           R"("sql":{"title":{},"description":{}}})";
  // Every request to this base is answered with the decoded list text.
  WebPackageSource source(test::server_base() + "/raw/" + hex(list));
  // Starts as a failure, so if the lambda never runs the assertion below still fails.
  Result<std::vector<PackageExtensionManifest>> extensions = fail(Error::unknown());
  std::string out = test_common::capture_stdout([&] { extensions = source.fetch_extensions(L"backup", os, Channel::Stable); });
  ASSERT_TRUE(extensions) << extensions.error().debug();
  std::vector<std::string> ids;
  for (const auto& extension : *extensions) ids.push_back(extension.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"sql", "vss"}));
  EXPECT_NE(out.find("Leaving out a listed extension of backup: IO(InvalidInput: extension id \"bad id\""),
            std::string::npos)
      << out;
}

TEST(WebPackageSource, ErrorStatusIsNotFound) {
  // Any non-success status, not only 404, becomes an IO failure of kind NotFound.
  for (const char* status : {"404", "500", "403"}) {
    WebPackageSource source(test::server_base() + "/status/" + status);
    auto packages = source.list_packages(os);
    ASSERT_FALSE(packages) << status;
    ASSERT_NE(packages.error().io_failure(), nullptr) << packages.error().debug();
    EXPECT_EQ(packages.error().io_failure()->kind, IoKind::NotFound);
    EXPECT_FALSE(source.fetch_file(L"backup", os, "1", L"x"));
  }
}

TEST(WebPackageSource, BodiesAreTakenAsTheyCome) {
  // Lines: "\r\n" endings lose the "\r", empty lines stay, the last break ends the last line.
  WebPackageSource lines(test::server_base() + "/raw/" + hex("a\r\n\r\nb\n"));
  // For "a\r\n\r\nb\n": the "\r" is dropped, the empty middle line stays, and no empty entry
  // follows the final break.
  EXPECT_EQ(lines.list_packages(os), (std::vector<std::filesystem::path>{L"a", L"", L"b"}));
  // A version keeps its line break; a manifest that is no manifest is InvalidData.
  WebPackageSource garbage(test::server_base() + "/raw/" + hex("1.0\n"));
  EXPECT_EQ(garbage.fetch_latest_version(L"p", os, Channel::Stable), "1.0\n");
  auto manifest = garbage.fetch_manifest(L"p", os, "1.0");
  ASSERT_FALSE(manifest);
  ASSERT_NE(manifest.error().io_failure(), nullptr);
  EXPECT_EQ(manifest.error().io_failure()->kind, IoKind::InvalidData);
  // ... and an extension list that is no list is a Json error.
  auto extensions = garbage.fetch_extensions(L"p", os, Channel::Stable);
  ASSERT_FALSE(extensions);
  EXPECT_EQ(extensions.error().kind(), Error::Kind::Json);
  // A package whose manifest fails is left out; the list itself succeeds.
  auto listed = garbage.list_package_manifests(os, Channel::Stable);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST(WebPackageSource, ContentDispositionForms) {
  struct Case {
    const char* value;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"(attachment; filename="setup.exe")", "setup.exe"},
      {"attachment;filename=plain.bin ; size=3", "plain.bin"},
      {"inline; filename*=UTF-8''x.exe", std::nullopt},
      {"attachment", std::nullopt},
      {R"(attachment; filename= ""q.exe"" )", "q.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_disposition_file_name(c.value), c.name) << c.value;

  // Through the server: a value with a character beyond visible ASCII gives no name.
  WebPackageSource source(test::server_base() + "/disposition/" + hex("attachment; filename=\"caf\xE9.exe\""));
  auto file = source.fetch_file(L"backup", os, "10.3.5", L"manifest.json");
  ASSERT_TRUE(file) << file.error().debug();
  EXPECT_FALSE(file->file_name);
  WebPackageSource named(test::server_base() + "/disposition/" + hex("attachment; filename=\"m.json\""));
  EXPECT_EQ(named.fetch_file(L"backup", os, "10.3.5", L"manifest.json")->file_name, "m.json");
}

// Reverses test::hex: each pair of hex digits becomes one byte, and an odd last character is
// ignored.
std::string unhex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  return out;
}

// The request lines the server received, for a base address without a path,
// with a trailing slash and with a path prefix: one "/" between the base and
// each part, and the query of a base without a path kept.
TEST(WebPackageSource, RequestLinesFollowTheAddressTable) {
  struct Case {
    const char* base_path;
    const char* list;    // the list request's target
    const char* prefix;  // what precedes "/backup/..." in the others
  };
  const Case cases[] = {
      {"", "/?os=windows.manifest", ""},
      {"/", "/?os=windows.manifest", ""},
      {"/pkgs", "/pkgs?os=windows.manifest", "/pkgs"},
      {"/pkgs/", "/pkgs/?os=windows.manifest", "/pkgs"},
  };
  auto line = [](const std::string& target) { return "GET " + target + " HTTP/1.1"; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_path);
    const std::string prefix = c.prefix;
    WebPackageSource source(test::echo_server_base() + c.base_path);
    // The echo body is a single line, so the package list holds one entry: the request line.
    EXPECT_EQ(source.list_packages(os), (std::vector<std::filesystem::path>{path_from_utf8(line(c.list))}));
    EXPECT_EQ(source.fetch_latest_version(L"backup", os, Channel::Testing),
              line(prefix + "/backup/version?os=windows.manifest&channel=testing"));
    auto extensions = source.fetch_extensions(L"backup", os, Channel::Unstable);
    ASSERT_TRUE(extensions) << extensions.error().debug();
    ASSERT_EQ(extensions->size(), 1u);
    // The echo listener answers an extension request with a one-member list whose id holds the
    // request line in hex, and unhex recovers it.
    EXPECT_EQ(unhex((*extensions)[0].id), line(prefix + "/backup/extension?os=windows.manifest&channel=unstable"));
    auto file = source.fetch_file(L"backup", os, "10.3.5", std::filesystem::path(L"agent") / L"BackupAgent.exe");
    ASSERT_TRUE(file) << file.error().debug();
    EXPECT_EQ(text_of(file->bytes), line(prefix + "/backup/v10.3.5/agent/BackupAgent.exe"));
    auto extension = source.fetch_file(std::filesystem::path(L"backup") / L"extension" / L"vss", os, "2.0", {});
    ASSERT_TRUE(extension) << extension.error().debug();
    EXPECT_EQ(text_of(extension->bytes), line(prefix + "/backup/extension/vss/v2.0/"));
  }

  // Segments that come from data are percent-encoded, each on its own.
  WebPackageSource source(test::echo_server_base());
  // Each segment is encoded on its own. A blank becomes %20, '+' %2B, '?' %3F, '#' %23, '%' %25
  // and '&' %26, and non-ASCII letters become their UTF-8 bytes. The version gets a "v" in front.
  auto file = source.fetch_file(L"my pkg", os, "1 0+?#", std::filesystem::path(L"d\u00e9j\u00e0") / L"a%b&c.txt");
  ASSERT_TRUE(file) << file.error().debug();
  EXPECT_EQ(text_of(file->bytes), line("/my%20pkg/v1%200%2B%3F%23/d%C3%A9j%C3%A0/a%25b%26c.txt"));
  // L"a/b" is two path segments, each encoded on its own, so the slash stays as a separator.
  EXPECT_EQ(source.fetch_latest_version(L"a/b", os, Channel::Stable),
            line("/a/b/version?os=windows.manifest&channel=stable"));
}

// Nothing is reserved from an announced length, and no text body may grow
// beyond 16 MiB: each is an Http error at once, as is a malformed length.
TEST(WebPackageSource, LengthsAreNeverTrusted) {
  struct Case {
    std::string base_path;
    bool ok;
  };
  const std::string body = hex("1.0");
  // A huge, negative or non-numeric length fails, and a correct length succeeds. A body of exactly
  // 16,777,216 bytes is accepted, and one byte more is refused.
  const Case cases[] = {
      {"/length/100000000000/" + body, false}, {"/length/-1/" + body, false},
      {"/length/abc/" + body, false},          {"/length/3/" + body, true},
      {"/big/16777216", true},                 {"/big/16777217", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_path);
    WebPackageSource source(test::server_base() + c.base_path);
    auto version = source.fetch_latest_version(L"p", os, Channel::Stable);
    auto manifest_file = source.fetch_file(L"p", os, "1.0", L"manifest.json");
    auto manifest = source.fetch_manifest(L"p", os, "1.0");
    if (c.ok) {
      ASSERT_TRUE(version) << version.error().debug();
      ASSERT_TRUE(manifest_file) << manifest_file.error().debug();
      // The version text and the file's bytes come from the same body, so their sizes match.
      EXPECT_EQ(version->size(), manifest_file->bytes.size());
      continue;
    }
    ASSERT_FALSE(version) << *version;
    EXPECT_EQ(version.error().kind(), Error::Kind::Http) << version.error().debug();
    ASSERT_FALSE(manifest_file);
    EXPECT_EQ(manifest_file.error().kind(), Error::Kind::Http) << manifest_file.error().debug();
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().kind(), Error::Kind::Http) << manifest.error().debug();
    // Listing and extension fetches fail on the same bodies.
    EXPECT_FALSE(source.list_packages(os));
    EXPECT_FALSE(source.fetch_extensions(L"p", os, Channel::Stable));
  }
}

TEST(WebPackageSource, NoServerOrUntrustedTlsIsAnHttpError) {
  // These bases are a closed port, a TLS server whose certificate is not trusted, and a host name
  // containing blanks. Each fails with the Http kind rather than IO.
  for (const std::string& base : {std::string("http://127.0.0.1:1"), test::tls_server_base(),
                                  std::string("http://bad host name")}) {
    WebPackageSource source(base);
    auto packages = source.list_packages(os);
    ASSERT_FALSE(packages) << base;
    EXPECT_EQ(packages.error().kind(), Error::Kind::Http) << base << ": " << packages.error().debug();
  }
}

}  // namespace
}  // namespace norvane
