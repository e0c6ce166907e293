// Whether this process runs elevated.
#pragma once

namespace norvane {

// Computed once per process; any failure reads as not elevated.
bool is_elevated();

}  // namespace norvane
