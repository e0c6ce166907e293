// The operating system's serial number, as WMI reports it
// (Win32_OperatingSystem.SerialNumber).
#pragma once

#include <optional>
#include <string>

namespace norvane {

// Nothing when WMI cannot be asked or has no answer.
std::optional<std::string> read_os_serial_number();

}  // namespace norvane
