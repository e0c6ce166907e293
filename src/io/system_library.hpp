// Libraries come from the system folder only. setup.exe is mostly started
// from a download folder, which others can write to, and Windows looks there
// first for every library that is not a KnownDLL, also when the process runs
// elevated. So setup.exe imports only KnownDLLs (cmake/windows_imports.txt),
// restricts the search at the start of main, and loads every other library
// on its first use (delay-loaded) by the hook here, from the system folder.
#pragma once

struct HINSTANCE__;

namespace norvane {

// Limits where this process and the system libraries it uses look for
// libraries: the system folder (SetDefaultDllDirectories, where Windows has
// it), otherwise at least not the current directory.
void restrict_dll_search();

// Loads a library of the system folder with its dependencies from there
// too, whatever the process's search order; nullptr with the system error
// on failure.
HINSTANCE__* load_system_library(const wchar_t* name);

}  // namespace norvane
