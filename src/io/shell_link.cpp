/*
 * Creates the shell's link object through COM, sets its target and any arguments, and saves it
 * through its IPersistFile interface. Each failing step returns a shell-link error naming the step
 * and its HRESULT, and COM is initialized only for the duration of the call.
 */
#include "io/shell_link.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "io/com_ptr.hpp"
#include "io/path.hpp"

namespace norvane {
namespace {

// COM for the calling thread while it lives.
class ComScope {
 public:
  // A thread already in another apartment mode fails with RPC_E_CHANGED_MODE, and nothing is
  // uninitialized; S_FALSE, meaning already initialized, counts as success and is balanced.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// The HRESULT prints as unsigned decimal, so a failure code, whose top bit is set, shows no minus
// sign.
Error link_error(std::string_view what, HRESULT hr) {
  return Error::shell_link(std::string(what) + " (HRESULT " + std::to_string(static_cast<std::uint32_t>(hr)) + ")");
}

}  // namespace

VoidResult save_shell_link(const std::filesystem::path& link_file, const std::filesystem::path& target,
                           const std::wstring& arguments) {
  // Declared before the interface pointers, so they are released before COM is uninitialized.
  ComScope com;
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.put()));
  if (FAILED(hr)) return fail(link_error("cannot create a shell link", hr));
  if (FAILED(hr = link->SetPath(target.c_str()))) return fail(link_error("cannot set the link's target", hr));
  if (!arguments.empty() && FAILED(hr = link->SetArguments(arguments.c_str())))
    return fail(link_error("cannot set the link's arguments", hr));
  ComPtr<IPersistFile> file;
  if (FAILED(hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))))
    return fail(link_error("cannot save the link", hr));
  if (FAILED(hr = file->Save(link_file.c_str(), TRUE)))
    return fail(link_error("cannot write " + path_to_utf8(link_file), hr));
  return {};
}

}  // namespace norvane
