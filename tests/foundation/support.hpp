// Helpers of the foundation tests: temporary folders, captured trace output,
// and programs started with redirected output (optionally with the limited
// token, so that they run without elevation under Wine).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What this process writes to its standard output while `body` runs.
std::string capture_stdout(const std::function<void()>& body);

struct RunOutput {
  unsigned exit_code = 0;
  std::string out;
  std::string err;
};

// Runs a command line and waits. `limited`: with the linked (not elevated)
// token of this process.
RunOutput run_program(const std::wstring& command_line, bool limited);

std::string read_file(const std::filesystem::path& path);

}  // namespace testing_support
