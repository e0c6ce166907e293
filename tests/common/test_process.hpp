// Programs the tests start with their standard output and error captured,
// optionally with the limited token (so that they run without elevation
// under Wine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "test_files.hpp"

namespace test_common {

struct RunOutput {
  unsigned exit_code = 0;
  std::string out;
  std::string err;
};

// A started program; the destructor waits for its end.
class Started {
 public:
  // `limited`: with the linked (not elevated) token of this process.
  explicit Started(const std::wstring& command_line, bool limited = false);
  // The program's path quoted, a blank and the UTF-8 argument text.
  Started(const std::filesystem::path& program, const std::string& arguments);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  std::uint32_t process_id() const { return process_id_; }
  // Standard output written so far.
  std::string output() const;
  // TerminateProcess with `exit_code`, as a deployment tool may end it.
  void terminate(std::uint32_t exit_code);
  // Waits for the end.
  RunOutput finish();

 private:
  TempDir dir_;
  void* process_ = nullptr;
  void* out_ = nullptr;
  void* err_ = nullptr;
  std::uint32_t process_id_ = 0;
};

// Runs a command line and waits.
RunOutput run_program(const std::wstring& command_line, bool limited);

// What this process writes to its standard output while `body` runs.
std::string capture_stdout(const std::function<void()>& body);

// The threads this process has now.
std::size_t threads_of_this_process();

}  // namespace test_common
