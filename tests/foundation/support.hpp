// Helpers of the foundation tests: temporary folders, captured trace output,
// and programs started with redirected output (optionally with the limited
// token, so that they run without elevation under Wine).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "test_files.hpp"

namespace testing_support {

using test_common::read_file;
using test_common::TempDir;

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


}  // namespace testing_support
