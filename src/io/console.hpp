// Trace lines and error output. A GUI-subsystem program has no console of its
// own: it writes through the standard handles it inherited, when redirected.
#pragma once

#include <string_view>

namespace norvane {

void write_stdout(std::string_view text);
void write_stderr(std::string_view text);
// One trace line: the text and a line feed on standard output.
void trace(std::string_view line);

}  // namespace norvane
