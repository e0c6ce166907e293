// Command lines cut into their parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvane {

struct SplitCommandLine {
  std::string program;
  std::string arguments;  // keeps the blank after a quoted program
  bool operator==(const SplitCommandLine&) const = default;
};
SplitCommandLine split_command_line(std::string_view command_line);

// Command-line items as Windows reads them (CommandLineToArgvW).
std::vector<std::wstring> command_line_items(std::wstring_view command_line);

}  // namespace norvane
