// Files that a later run reads back are replaced whole: the target holds the
// old bytes until the new ones are complete beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "io/partial_file.hpp"
#include "testing_support.hpp"

namespace {

using namespace norvane;
using testing_support::read_file;
using testing_support::TempDir;

// Binary mode keeps newlines untranslated, so read_file later compares exactly these bytes; the
// temporary stream is closed at the end of the statement.
void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The part lies beside the target under a fixed suffix. replace_file_contents must overwrite a
// leftover part rather than append to it, then leave only the target, holding the new bytes.
TEST(PartialFile, ReplacesTheTargetWholeAndLeavesNoPart) {
  TempDir dir;
  const auto target = dir.path() / L"manifest.json";
  const auto part = partial_path(dir.path(), L"manifest.json");
  EXPECT_EQ(part.filename(), L"manifest.json.norvane-part");
  write(target, "old");
  // What a killed run left: replaced, not appended to.
  write(part, "cut leftover of a killed run");
  ASSERT_TRUE(replace_file_contents(target, bytes_of("new")));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(std::filesystem::exists(part));
}

// A PartialFile destroyed without move_to deletes its part and leaves the target as it was.
TEST(PartialFile, UntilMovedTheOldFileStaysAndAnAbandonedPartGoes) {
  TempDir dir;
  const auto target = dir.path() / L"setup.exe";
  const auto source = dir.path() / L"source.exe";
  write(target, "old copy");
  write(source, "new copy");
  {
    PartialFile partial(partial_path(dir.path(), L"setup.exe"));
    ASSERT_TRUE(partial.copy_from(source));
    EXPECT_EQ(read_file(target), "old copy");
  }
  EXPECT_FALSE(std::filesystem::exists(partial_path(dir.path(), L"setup.exe")));
  EXPECT_EQ(read_file(target), "old copy");

  // Each flush mode must replace the target and remove the part; the target is reset to the old
  // bytes on each pass.
  for (auto flush : {PartialFile::Flush::No, PartialFile::Flush::Yes}) {
    write(target, "old copy");
    PartialFile partial(partial_path(dir.path(), L"setup.exe"));
    ASSERT_TRUE(partial.copy_from(source));
    ASSERT_TRUE(partial.move_to(target, flush));
    EXPECT_EQ(read_file(target), "new copy");
    EXPECT_FALSE(std::filesystem::exists(partial_path(dir.path(), L"setup.exe")));
  }
  PartialFile partial(partial_path(dir.path(), L"setup.exe"));
  // Copying from a source that does not exist reports failure instead of making an empty part.
  EXPECT_FALSE(partial.copy_from(dir.path() / L"missing.exe"));
}

}  // namespace
