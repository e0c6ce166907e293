// Helpers of the io and app tests: temporary folders, captured trace output,
// and programs started with redirected output.
#pragma once

#include "test_files.hpp"
#include "test_process.hpp"

namespace testing_support {

using test_common::capture_stdout;
using test_common::read_file;
using test_common::run_program;
using test_common::RunOutput;
using test_common::TempDir;

}  // namespace testing_support
