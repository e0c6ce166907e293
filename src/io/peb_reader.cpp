/*
 * Reads another process's command line and current folder. It locates the target's process
 * environment block, follows its pointer to the process parameters and copies two UNICODE_STRINGs
 * out of the target's memory. read_process_strings chooses the PEB address, the field offsets and
 * the read method for each combination of bitness between this process and the target.
 * RemoteMemory then makes every read, with ReadProcessMemory or with the WOW64 64-bit read. A
 * failed step leaves the strings not yet read empty and never fails the call.
 */
#include "io/peb_reader.hpp"

#include <windows.h>
#include <winternl.h>

#include <cstdint>

namespace norvane {
namespace {

// Another process's command line and current folder live in its PEB. The
// reader and the target may differ in bitness (a 32-bit setup on 64-bit
// Windows), so the layout and the way to read its memory are chosen per
// target.
using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtWow64ReadVirtualMemory64Fn = LONG(NTAPI*)(HANDLE, ULONGLONG, PVOID, ULONGLONG, PULONGLONG);

// Offsets of the same fields in the 64-bit and the 32-bit layout. pointer_size also sets how wide
// each pointer read is and where a UNICODE_STRING's buffer pointer sits.
struct PebLayout {
  unsigned pointer_size;
  ULONGLONG parameters_offset;      // PEB.ProcessParameters
  ULONGLONG current_folder_offset;  // RTL_USER_PROCESS_PARAMETERS.CurrentDirectory.DosPath
  ULONGLONG command_line_offset;    // RTL_USER_PROCESS_PARAMETERS.CommandLine
};
constexpr PebLayout layout64{8, 0x20, 0x38, 0x70};
constexpr PebLayout layout32{4, 0x10, 0x24, 0x40};

class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, NtWow64ReadVirtualMemory64Fn read64) : process_(process), read64_(read64) {}

  // With the WOW64 reader set, this 32-bit process reads 64-bit addresses. Without it, an address
  // beyond this process's pointer range cannot be passed to ReadProcessMemory and fails.
  bool read(ULONGLONG address, void* into, std::size_t size) const {
    if (read64_) {
      ULONGLONG done = 0;
      // Success needs a non-negative NTSTATUS and every requested byte copied, so a partial read
      // counts as a failure.
      return read64_(process_, address, into, size, &done) >= 0 && done == size;
    }
    if (address > static_cast<ULONGLONG>(static_cast<std::uintptr_t>(-1))) return false;
    SIZE_T done = 0;
    return ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), into, size,
                             &done) &&
           done == size;
  }

  // A 4-byte pointer is zero-extended into the 64-bit result.
  std::optional<ULONGLONG> pointer(ULONGLONG address, unsigned size) const {
    if (size == 8) {
      std::uint64_t value = 0;
      if (!read(address, &value, 8)) return std::nullopt;
      return value;
    }
    std::uint32_t value = 0;
    if (!read(address, &value, 4)) return std::nullopt;
    return value;
  }

  // A UNICODE_STRING: two lengths, then the buffer pointer (aligned).
  std::optional<std::wstring> unicode_string(ULONGLONG address, unsigned pointer_size) const {
    std::uint16_t length = 0;
    if (!read(address, &length, 2)) return std::nullopt;
    // The buffer pointer follows the two 16-bit lengths, aligned to the pointer size: at offset 8
    // in the 64-bit layout and 4 in the 32-bit one.
    auto buffer = pointer(address + pointer_size, pointer_size);
    if (!buffer) return std::nullopt;
    // The length counts bytes, so 24 bytes make 12 characters. An empty string needs no second
    // read.
    std::wstring text(length / 2, L'\0');
    if (length != 0 && !read(*buffer, text.data(), length)) return std::nullopt;
    return text;
  }

 private:
  HANDLE process_;
  NtWow64ReadVirtualMemory64Fn read64_;
};

}  // namespace

ProcessStrings read_process_strings(void* process) {
  ProcessStrings out;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return out;
  auto query = reinterpret_cast<NtQueryInformationProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")));
  if (!query) return out;

  // If IsWow64Process fails, the flag stays FALSE and the process is treated as native.
  BOOL self_wow64 = FALSE;
  BOOL target_wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &self_wow64);
  IsWow64Process(process, &target_wow64);

  std::optional<ULONGLONG> peb;
  PebLayout layout = sizeof(void*) == 8 ? layout64 : layout32;
  NtWow64ReadVirtualMemory64Fn read64 = nullptr;
  if (sizeof(void*) == 8 && target_wow64) {
    // A 32-bit target seen from 64 bits: its own 32-bit PEB.
    ULONG_PTR peb32 = 0;
    // Information class 26 gives the address of a WOW64 process's 32-bit PEB, or zero, which
    // leaves peb empty.
    if (query(process, 26 /* ProcessWow64Information */, &peb32, sizeof peb32, nullptr) >= 0 && peb32) peb = peb32;
    layout = layout32;
  } else if (sizeof(void*) == 4 && self_wow64 && !target_wow64) {
    // A 64-bit target seen from a 32-bit process on 64-bit Windows.
    using Query64Fn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    auto query64 = reinterpret_cast<Query64Fn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtWow64QueryInformationProcess64")));
    read64 = reinterpret_cast<NtWow64ReadVirtualMemory64Fn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtWow64ReadVirtualMemory64")));
    // The 64-bit PROCESS_BASIC_INFORMATION written out as six 64-bit fields, because this 32-bit
    // build's own structure has 32-bit pointers.
    struct {
      ULONGLONG exit_status, peb, affinity, priority, pid, parent;
    } info64{};
    if (query64 && read64 && query64(process, ProcessBasicInformation, &info64, sizeof info64, nullptr) >= 0) {
      peb = info64.peb;
    }
    layout = layout64;
  } else {
    // Both sides have the same bitness here, so the native query and the layout chosen above apply
    // as they are.
    PROCESS_BASIC_INFORMATION info{};
    if (query(process, ProcessBasicInformation, &info, sizeof info, nullptr) >= 0 && info.PebBaseAddress) {
      peb = reinterpret_cast<std::uintptr_t>(info.PebBaseAddress);
    }
  }
  if (!peb) return out;
  // read64 is set only when a 32-bit process reads a 64-bit one, so every other read goes through
  // ReadProcessMemory.
  RemoteMemory memory(process, read64);
  auto parameters = memory.pointer(*peb + layout.parameters_offset, layout.pointer_size);
  if (!parameters || *parameters == 0) return out;
  // The two strings are read independently, so a failed command line still lets the current folder
  // be read.
  out.command_line = memory.unicode_string(*parameters + layout.command_line_offset, layout.pointer_size);
  out.current_folder = memory.unicode_string(*parameters + layout.current_folder_offset, layout.pointer_size);
  return out;
}

}  // namespace norvane
