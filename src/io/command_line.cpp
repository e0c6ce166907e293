/*
 * Command lines are split in two ways. One way gives Windows' own item list through
 * CommandLineToArgvW. The other cuts a narrow string into the program and the rest, at a closing
 * quote or at the first blank.
 */
#include "io/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include "io/local_memory.hpp"

namespace norvane {

std::vector<std::wstring> command_line_items(std::wstring_view command_line) {
  std::vector<std::wstring> items;
  // An empty line gives no items, and the system is not called for it.
  if (command_line.empty()) return items;
  // The copy gives CommandLineToArgvW a null-terminated string, which a string_view does not
  // guarantee.
  std::wstring text(command_line);
  int count = 0;
  LocalMemory<LPWSTR> argv(CommandLineToArgvW(text.c_str(), &count));
  if (!argv) return items;
  for (int i = 0; i < count; ++i) items.emplace_back(argv.get()[i]);
  return items;
}


SplitCommandLine split_command_line(std::string_view command_line) {
  if (command_line.empty()) return {};
  // Example: for `"C:\a b\x.exe" -q` the program is `C:\a b\x.exe` and the arguments are ` -q`,
  // leading blank kept. Without a closing quote, the whole line, opening quote included, is the
  // program.
  if (command_line.front() == '"') {
    std::size_t close = command_line.find('"', 1);
    if (close == std::string_view::npos) return {std::string(command_line), {}};
    return {std::string(command_line.substr(1, close - 1)), std::string(command_line.substr(close + 1))};
  }
  // An unquoted program ends at the first blank, so for `x.exe -q -r` the program is `x.exe` and
  // the arguments are `-q -r`.
  std::size_t blank = command_line.find(' ');
  if (blank == std::string_view::npos) return {std::string(command_line), {}};
  return {std::string(command_line.substr(0, blank)), std::string(command_line.substr(blank + 1))};
}

}  // namespace norvane
