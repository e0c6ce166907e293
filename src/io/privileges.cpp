/*
 * Turns on SeDebugPrivilege in this process's token. If any step fails, it traces that step and
 * returns.
 */
#include "io/privileges.hpp"

#include <windows.h>

#include "io/console.hpp"
#include "io/handle.hpp"

namespace norvane {

void enable_debug_privilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    trace("Can’t OpenProcessToken");
    return;
  }
  // Owns the token from here on, so the handle is closed on every return below.
  OwnedHandle owned(token);
  TOKEN_PRIVILEGES privileges{};
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    trace("Can’t LookupPrivilegeValueW");
    return;
  }
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // Changes this one privilege only. The null buffers skip asking for the token's earlier state.
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
    trace("Can’t AdjustTokenPrivileges");
    return;
  }
  trace("AdjustTokenPrivileges OK");
}

}  // namespace norvane
