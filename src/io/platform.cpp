/*
 * Finds the native machine architecture once per process. It prefers IsWow64Process2, looked up in
 * a kernel32 loaded from the system folder, and falls back to IsWow64Process, which can tell only
 * x86 from AMD64. A failure to load kernel32, or an unknown native machine, ends the process
 * through fatal.
 */
#include "io/platform.hpp"

#include <windows.h>

#include "io/console.hpp"
#include "io/system_library.hpp"

namespace norvane {

std::string_view architecture_name(Architecture architecture) {
  switch (architecture) {
    case Architecture::X86: return "x86";
    case Architecture::Amd64: return "AMD64";
    case Architecture::Arm64: return "ARM64";
  }
  // Reached only for a value outside the three enumerators, which is then named as x86.
  return "x86";
}

namespace {

std::string machine_text(USHORT machine) { return "IMAGE_FILE_MACHINE(" + std::to_string(machine) + ")"; }

HMODULE kernel32_or_end() {
  auto module = load_kernel32();
  if (!module) fatal("LoadLibraryExA failed (where did kernel32 go? Where did it go?");
  return *module;
}

Architecture query_native_machine() {
  HMODULE kernel32 = kernel32_or_end();
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  auto is_wow64_process2 =
      reinterpret_cast<IsWow64Process2Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process2")));
  if (is_wow64_process2) {
    USHORT process = 0;
    USHORT native = 0;
    // The process machine is only traced; the native machine alone decides the answer.
    is_wow64_process2(GetCurrentProcess(), &process, &native);
    trace("Process machine: " + machine_text(process) + ", native machine: " + machine_text(native));
    auto architecture = architecture_of_image_machine(native);
    if (!architecture) fatal("Unknown native machine");
    return *architecture;
  }
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
  // Without IsWow64Process2, a WOW64 process is taken to run on AMD64 and a native one on x86. A
  // failed call counts as not WOW64.
  return wow64 ? Architecture::Amd64 : Architecture::X86;
}

}  // namespace

Architecture native_machine() {
  // The function-local static runs the query once, even when the first calls come from several
  // threads at the same time, as C++ guarantees.
  static const Architecture machine = query_native_machine();
  return machine;
}

std::optional<Architecture> architecture_of_image_machine(std::uint16_t machine) {
  switch (machine) {
    // The IMAGE_FILE_MACHINE values for I386, AMD64 and ARM64.
    case 0x014C: return Architecture::X86;
    case 0x8664: return Architecture::Amd64;
    case 0xAA64: return Architecture::Arm64;
    default: return std::nullopt;
  }
}

Result<HINSTANCE__*> load_kernel32() {
  // From the system folder, also where LOAD_LIBRARY_SEARCH_* is unknown
  // (Windows 7 without its update).
  HMODULE module = load_system_library(L"kernel32.dll");
  if (!module) return fail(Error::io_from_last_error("LoadLibraryExW kernel32"));
  return module;
}

}  // namespace norvane
