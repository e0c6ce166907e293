// A stand-in child for the tests. Commands, in order:
//   exit=N          exit code at the end (default 0)
//   write=NAME=VAL  write_process_result(NAME, VAL)
//   args            write every command-line item as "arg=ITEM"
//   sleep=MS        wait
//   spawn=ARGS      run itself with ARGS and wait (changes NR_IPC_PIPE)
#include <windows.h>

#include <string>

#include "io/command_line.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "util/strings.hpp"

int wmain() {
  using namespace norvane;
  std::vector<std::wstring> items = command_line_items(GetCommandLineW());
  unsigned exit_code = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::string item = to_utf8(items[i]);
    if (item.starts_with("exit=")) {
      exit_code = static_cast<unsigned>(std::stoul(item.substr(5)));
    } else if (item.starts_with("write=")) {
      std::string rest = item.substr(6);
      std::size_t eq = rest.find('=');
      write_process_result(rest.substr(0, eq), eq == std::string::npos ? "" : rest.substr(eq + 1));
    } else if (item == "args") {
      for (std::size_t k = 1; k < items.size(); ++k) write_process_result("arg", to_utf8(items[k]));
    } else if (item.starts_with("sleep=")) {
      Sleep(static_cast<DWORD>(std::stoul(item.substr(6))));
    } else if (item.starts_with("spawn=")) {
      auto self = current_exe();
      if (self) (void)run_and_wait(*self, item.substr(6), false, false);
    }
  }
  return static_cast<int>(exit_code);
}
