/*
 * Checks the package sources. package_source_from picks a web or folder source from the string.
 * FilePackageSource reads a tree laid out as package/OS manifest/channel/version/files. The tests
 * cover listing each package's latest manifest, ordering version folders, falling back across
 * channels when fetching a file, streaming a file to a sink in pieces, and skipping malformed
 * manifests. Small path and string helpers are checked at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "package/source/file_package_source.hpp"
#include "io/path.hpp"
#include "package/source/package_source.hpp"
#include "package/source/source_paths.hpp"
#include "package/source/web_package_source.hpp"
#include "support/package_test_support.hpp"
#include "test_files.hpp"

namespace norvane {
namespace {

using test_common::TempDir;
using test_common::write_file;

// The OS folder name that every test path and call uses.
const std::string os = "windows.manifest";

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PackageSourceFrom, SchemeSeparatorAnywhereMeansWeb) {
  // Any "://", even inside a Windows path, selects the web source. Everything else, the empty
  // string included, selects the folder source.
  EXPECT_NE(dynamic_cast<WebPackageSource*>(package_source_from("ftp://x").get()), nullptr);
  EXPECT_NE(dynamic_cast<WebPackageSource*>(package_source_from("C:\\a://b").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePackageSource*>(package_source_from("C:\\packages").get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePackageSource*>(package_source_from("").get()), nullptr);
}

TEST(FilePackageSource, ListsFixturePackagesWithTheirLatestManifests) {
  FilePackageSource source(test::fixture_source());
  // On the Testing channel the fixture folder yields two packages, each at 10.4.1.
  auto listed = source.list_package_manifests(os, Channel::Testing);
  ASSERT_TRUE(listed) << listed.error().debug();
  ASSERT_EQ(listed->size(), 2u);
  std::vector<std::string> ids;
  for (const auto& package : *listed) {
    ids.push_back(package.manifest.id);
    EXPECT_EQ(package.manifest.version, "10.4.1");
    EXPECT_EQ(package.channel, Channel::Testing);
    // The literal is the document itself.
    EXPECT_NE(package.manifest.literal.find("\"version\": \"10.4.1\""), std::string::npos);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"backup", "backup-ui"}));
}

TEST(FilePackageSource, LatestVersionOrdersVersionFoldersAsVersions) {
  TempDir folder;
  for (const char* version : {"9.9", "10.10", "10.2", "not-a-version"}) {
    // "10.10" must beat "10.2" and "9.9", so the comparison is by numeric component.
    // "not-a-version" and the plain file "99.0" are ignored.
    std::filesystem::create_directories(folder.path() / std::filesystem::path(L"p") / L"windows.manifest" / L"stable" / version);
  }
  write_file(folder.path() / std::filesystem::path(L"p") / L"windows.manifest" / L"stable" / L"99.0", "a plain file");
  FilePackageSource source(folder.path());
  EXPECT_EQ(source.fetch_latest_version(L"p", os, Channel::Stable), "10.10");

  std::filesystem::create_directories(folder.path() / std::filesystem::path(L"p") / L"windows.manifest" / L"testing");
  // An existing but empty channel folder gives a NotFound I/O failure. An absent package gives an
  // IO-kind error.
  auto none = source.fetch_latest_version(L"p", os, Channel::Testing);
  ASSERT_FALSE(none);
  ASSERT_NE(none.error().io_failure(), nullptr);
  EXPECT_EQ(none.error().io_failure()->kind, IoKind::NotFound);
  auto missing = source.fetch_latest_version(L"q", os, Channel::Stable);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Error::Kind::IO);
}

TEST(FilePackageSource, FetchFileFallsBackThroughTheChannels) {
  TempDir folder;
  auto in = [](const wchar_t* channel) {
    return std::filesystem::path(L"p") / L"windows.manifest" / channel / L"1.0" / L"bin" / L"only.txt";
  };
  write_file(folder.path() / in(L"unstable"), "unstable copy");
  FilePackageSource source(folder.path());
  // fetch_file takes no channel. Here the file exists only under unstable and is still found, and
  // a folder source gives no file name.
  auto file = source.fetch_file(L"p", os, "1.0", std::filesystem::path(L"bin") / L"only.txt");
  ASSERT_TRUE(file) << file.error().debug();
  EXPECT_EQ(text_of(file->bytes), "unstable copy");
  EXPECT_FALSE(file->file_name);

  write_file(folder.path() / in(L"testing"), "testing copy");
  // Once a testing copy exists it is returned, so testing is tried before unstable.
  EXPECT_EQ(text_of(source.fetch_file(L"p", os, "1.0", std::filesystem::path(L"bin") / L"only.txt")->bytes),
            "testing copy");

  auto missing = source.fetch_file(L"p", os, "1.0", L"absent.txt");
  ASSERT_FALSE(missing);
  ASSERT_NE(missing.error().io_failure(), nullptr);
  EXPECT_EQ(missing.error().io_failure()->kind, IoKind::NotFound);
}

TEST(FilePackageSource, ChunkedFetchReadsTheWholeFileIntoTheSinksRoom) {
  TempDir folder;
  // The size is 3 MiB + 17 bytes, so more than one fill is needed. Byte i holds i*7, so a
  // misplaced chunk would change the body.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  write_file(folder.path() / std::filesystem::path(L"p") / L"windows.manifest" / L"stable" / L"1.0" / L"big.bin", big);
  FilePackageSource source(folder.path());
  test::RecordingSink sink;
  auto fetched = source.fetch_file_chunked(L"p", os, "1.0", L"big.bin", sink);
  ASSERT_TRUE(fetched) << fetched.error().debug();
  EXPECT_EQ(sink.begun, 1);
  EXPECT_EQ(sink.total, big.size());
  EXPECT_FALSE(sink.file_name);
  EXPECT_GT(sink.fills, 1);
  EXPECT_TRUE(sink.body == big);

  // The caller can stop the transfer: its error is the result.
  test::RecordingSink stopping(100'003, 1);
  auto stopped = source.fetch_file_chunked(L"p", os, "1.0", L"big.bin", stopping);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), Error::Kind::InvalidSize);
  EXPECT_EQ(stopping.fills, 1);

  // A missing file reaches no sink at all.
  test::RecordingSink untouched;
  // The open fails before begin is called, so the sink sees nothing.
  EXPECT_FALSE(source.fetch_file_chunked(L"p", os, "1.0", L"absent.bin", untouched));
  EXPECT_EQ(untouched.begun, 0);
}

TEST(FilePackageSource, BadManifestIsInvalidDataAndLeftOutOfTheList) {
  TempDir folder;
  auto manifest_at = [](const wchar_t* package) {
    return std::filesystem::path(package) / L"windows.manifest" / L"stable" / L"1.0" / L"manifest.json";
  };
  write_file(folder.path() / manifest_at(L"good"),
               R"({"id":"good","title":{},"fullTitle":{},"shortTitle":{},"color":"","description":{},)"
               R"("version":"1.0","publisher":"p","target":"t"})");
  // "broken" lacks required fields and "latin1" holds an id that is not valid UTF-8. Both must be
  // InvalidData.
  write_file(folder.path() / manifest_at(L"broken"), R"({"id":"broken"})");
  write_file(folder.path() / manifest_at(L"latin1"), "{\"id\":\"caf\xE9\"}");
  write_file(folder.path() / L"a-file-is-no-package", "x");
  FilePackageSource source(folder.path());

  for (const wchar_t* package : {L"broken", L"latin1"}) {
    auto manifest = source.fetch_manifest(package, os, "1.0");
    ASSERT_FALSE(manifest);
    ASSERT_NE(manifest.error().io_failure(), nullptr);
    EXPECT_EQ(manifest.error().io_failure()->kind, IoKind::InvalidData);
  }
  // Only "good" is listed. Bad manifests and the plain file at the root are skipped, and the
  // listed path is the package folder relative to the root.
  auto listed = source.list_package_manifests(os, Channel::Stable);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].manifest.id, "good");
  EXPECT_EQ((*listed)[0].path, std::filesystem::path(L"good"));

  FilePackageSource nowhere(folder.path() / L"does-not-exist");
  // A missing root makes listing fail, but extensions come back as an empty list, not an error.
  EXPECT_FALSE(nowhere.list_package_manifests(os, Channel::Stable));
  EXPECT_TRUE(nowhere.fetch_extensions(L"good", os, Channel::Stable)->empty());
}

TEST(SourcePaths, SmallHelpers) {
  EXPECT_EQ(path_file_name(std::filesystem::path(L"a") / L"b.txt"), "b.txt");
  EXPECT_EQ(path_to_url_segments(std::filesystem::path(L"a") / L"extension" / L"vss"), "a/extension/vss");
  // Only the first '-' splits, so the version keeps its own dashes. With no '-' the second part is
  // empty.
  EXPECT_EQ(split_once_owned("backup-10.3-5", '-'), (std::pair<std::string, std::optional<std::string>>{"backup", "10.3-5"}));
  EXPECT_EQ(split_once_owned("backup", '-'), (std::pair<std::string, std::optional<std::string>>{"backup", std::nullopt}));
}

}  // namespace
}  // namespace norvane
