// The result file through which a child setup reports name=value lines to
// its parent, and the elevation guard pipe.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "io/handle.hpp"

namespace norvane {

// Name -> value; a repeated name's values are joined with a line feed.
using ResultMap = std::map<std::string, std::string>;

inline constexpr const wchar_t* result_file_variable = L"NR_IPC_PIPE";

// Written by this executable as the last act of a run that completed (with
// success or with its reported error), its exit code as the value. A child of
// this executable whose file lacks it died on the way: a process killed from
// outside may still read as exit code 0.
inline constexpr std::string_view finished_result_name = "finished";

// The parent's handle on one child's result file; deletes the file when
// dropped (a failure to delete is ignored).
class ProcessResultPipe {
 public:
  explicit ProcessResultPipe(std::filesystem::path path) : path_(std::move(path)) {}
  ProcessResultPipe(const ProcessResultPipe&) = delete;
  ProcessResultPipe& operator=(const ProcessResultPipe&) = delete;
  ProcessResultPipe(ProcessResultPipe&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ProcessResultPipe& operator=(ProcessResultPipe&&) = delete;
  ~ProcessResultPipe();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A fresh name in the temporary folder, "norvane-<random>-process-result.txt",
// set as NR_IPC_PIPE for the next child, created empty: the child appends to
// it only when it is such a plain file.
ProcessResultPipe create_process_result_pipe();

// Never fails: an unreadable or non-UTF-8 file gives an empty map.
ResultMap read_process_result(const std::filesystem::path& path);
// The lines of a result file's text.
ResultMap parse_process_result(std::string_view text);

// Appends "name=value\n" (one such line per line of a value that holds line
// feeds) to the result file this process's parent named when it started this
// process (NR_IPC_PIPE as inherited: later child starts change the variable
// for the children only). Nothing when there is none.
void write_process_result(std::string_view name, std::string_view value);
// The result file named at this process's start, if any.
const std::optional<std::filesystem::path>& inherited_result_file();

void insert_result_value(ResultMap& map, std::string name, std::string value);
std::optional<std::string> get_result_value(const ResultMap& map, std::string_view name);

// The elevation guard: its existence marks an elevation in progress.
const wchar_t* elevation_pipe_name();
bool elevation_semaphore_present();
// Ends the process when the pipe cannot be created.
OwnedHandle create_elevation_semaphore();

// NUL-terminated UTF-16 (std::wstring keeps its terminator); refused with an
// InteriorNul error when the text holds a NUL.
Result<std::wstring> to_wide_string(std::string_view text);
Result<std::wstring> to_wide_cstring(std::string_view text);

}  // namespace norvane
