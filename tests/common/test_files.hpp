// Temporary folders and file contents for tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_common {

// A text unique within the test run: the stem, the process id, a random
// number and a counter.
std::string unique_name(const std::string& stem);

// A new folder below the temporary folder, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& stem = "nrtest");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes the file, creating its folders; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A Unix symbolic link at `link` to `target`, made by /bin/ln: Wine makes
// nothing for CreateSymbolicLinkW but shows a Unix link inside the prefix.
// False when it could not be made.
bool make_unix_link(const std::filesystem::path& link, const std::filesystem::path& target);
// Removes such a link itself, by /bin/rm: Wine's own calls remove what it
// points to.
void remove_unix_link(const std::filesystem::path& link);

// A Unix link for as long as it lives.
class UnixLink {
 public:
  UnixLink(std::filesystem::path link, const std::filesystem::path& target)
      : link_(std::move(link)), made_(make_unix_link(link_, target)) {}
  ~UnixLink() {
    if (made_) remove_unix_link(link_);
  }
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;
  bool made() const { return made_; }

 private:
  std::filesystem::path link_;
  bool made_;
};

}  // namespace test_common
