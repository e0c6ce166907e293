// Whether a .NET runtime of one major version is installed.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

// The registry key listing the installed versions of a runtime, below
// HKEY_LOCAL_MACHINE, read in the process's own registry view.
// `framework` is "Microsoft.NETCore.App" or "Microsoft.WindowsDesktop.App";
// `arch` is "x86", "x64" or "arm64".
std::string dotnet_versions_key(std::string_view arch, std::string_view framework);
// True when the key has a value whose name starts with "<major>.0".
bool dotnet_installed(const std::string& key, int major);

}  // namespace norvane
