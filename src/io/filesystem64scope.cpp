/*
 * The constructor finds Wow64DisableWow64FsRedirection in kernel32 and calls it, keeping the
 * returned state in state_. module_ is set only when the lookup succeeds. The destructor uses
 * module_ to decide whether to find the revert function and hand it that state, so construction
 * and destruction must pair on one thread.
 */
#include "io/filesystem64scope.hpp"

#include <windows.h>

#include "error.hpp"
#include "io/console.hpp"
#include "io/platform.hpp"

namespace norvane {

Filesystem64Scope::Filesystem64Scope() {
  // On an x86 machine module_ stays null, so active() is false and the destructor does nothing.
  if (native_machine() == Architecture::X86) return;
  auto module = load_kernel32();
  if (!module) fatal("LoadLibraryExA failed (where did kernel32 go? Where did it go?");
  trace("Escaping encapsulated filesystem");
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  auto disable = reinterpret_cast<DisableFn>(
      reinterpret_cast<void*>(GetProcAddress(*module, "Wow64DisableWow64FsRedirection")));
  if (!disable) fatal("Can’t find Wow64DisableWow64FsRedirection: this class can only be used in Win64");
  // module_ is set before the call, and disable's result is ignored. So the destructor always
  // reverts once the function was found.
  module_ = *module;
  // Fails harmlessly in a 64-bit process: there is nothing to lift.
  disable(&state_);
}

Filesystem64Scope::~Filesystem64Scope() {
  if (!module_) return;
  trace("Reverting to encapsulated filesystem");
  using RevertFn = BOOL(WINAPI*)(PVOID);
  auto revert = reinterpret_cast<RevertFn>(
      reinterpret_cast<void*>(GetProcAddress(module_, "Wow64RevertWow64FsRedirection")));
  if (!revert) fatal("Can’t find Wow64RevertWow64FsRedirection: this class can only be used in Win64");
  // The destructor hands back the state saved by the disable call.
  revert(state_);
}

}  // namespace norvane
