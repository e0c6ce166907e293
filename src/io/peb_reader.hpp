// Another process's command line and current folder, read from its memory
// (the process environment block), since Windows has no call that gives them
// everywhere.
#pragma once

#include <optional>
#include <string>

namespace norvane {

struct ProcessStrings {
  std::optional<std::wstring> command_line;
  std::optional<std::wstring> current_folder;
};

// `process` needs PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_VM_READ;
// what cannot be read stays empty.
ProcessStrings read_process_strings(void* process);

}  // namespace norvane
