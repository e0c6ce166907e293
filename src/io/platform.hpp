// The native machine and the kernel module that tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "error.hpp"

struct HINSTANCE__;

namespace norvane {

// The native machine; the order keys the prerequisite installers.
enum class Architecture : std::uint8_t { X86, Amd64, Arm64 };
std::string_view architecture_name(Architecture architecture);  // "x86", "AMD64", "ARM64"

// Computed once per process.
Architecture native_machine();
// The machine from IsWow64Process2's native machine value; nothing for an
// unknown one.
std::optional<Architecture> architecture_of_image_machine(std::uint16_t machine);

// The kernel module, loaded from the system folders.
Result<HINSTANCE__*> load_kernel32();

}  // namespace norvane
