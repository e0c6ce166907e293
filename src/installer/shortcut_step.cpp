/*
 * Creates and removes a start-menu shortcut for a program, at start menu/folder/name.lnk. The path
 * is checked to stay inside both the start menu and that folder before any use. Creation makes the
 * folders, then drives the shell link COM object while a scope object keeps COM initialized on the
 * thread. Removal deletes the link and then its folder if that is empty, and ignores both errors.
 */
#include "installer/shortcut_step.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <system_error>

#include "installer/safe_path.hpp"
#include "io/com_ptr.hpp"
#include "io/console.hpp"
#include "io/path.hpp"
#include "io/platform.hpp"
#include "io/special_folders.hpp"
#include "util/strings.hpp"

namespace norvane {
namespace {

// COM for the calling thread while it lives.
class ComScope {
 public:
  // S_OK and S_FALSE (already initialized) both succeed and must be balanced by CoUninitialize; a
  // failure such as RPC_E_CHANGED_MODE must not be.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

Error link_error(std::string_view what, HRESULT hr) {
  // The HRESULT is shown as unsigned decimal, e.g. 0x80004005 appears as 2147500037.
  return Error::shell_link(std::string(what) + " (HRESULT " + std::to_string(static_cast<std::uint32_t>(hr)) + ")");
}

}  // namespace

Result<std::filesystem::path> start_menu_shortcut_path(const std::string& name, const std::string& folder_name,
                                                       bool all_users) {
  // The start menu itself, not its Programs subfolder.
  auto menu = special_folder_path(all_users ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
  auto path = menu / std::filesystem::path(to_utf16(folder_name)) / std::filesystem::path(to_utf16(name + ".lnk"));
  // The first check catches a folder name that leaves the menu; the second catches a name that,
  // through "..", would climb out of its folder into the menu itself.
  if (!lies_inside(menu, path) || !lies_inside(menu / std::filesystem::path(to_utf16(folder_name)), path))
    return fail(Error::io(IoKind::InvalidInput, "shortcut \"" + name + "\" would leave the start menu folder"));
  return path;
}

VoidResult create_shortcut_step(const std::string& name, const std::string& publisher,
                                const std::filesystem::path& program, bool all_users) {
  // The publisher is the shortcut's folder under the start menu.
  auto path = start_menu_shortcut_path(name, publisher, all_users);
  if (!path) return fail(path.error());
  trace("Registering in start menu " + path_to_utf8(*path));
  if (auto made = create_folders(path->parent_path()); !made) return made;

  std::filesystem::path target = program;
  std::wstring arguments;
  // On other machines the program is started through the dotnet host: the host is the target, and
  // the program's path with a dll extension is the argument, quoted when it holds a space.
  if (native_machine() != Architecture::Amd64) {
    target = dotnet_exe_path();
    auto dll = program;
    dll.replace_extension(L"dll");
    arguments = dll.wstring();
    if (arguments.find(L' ') != std::wstring::npos) arguments = L"\"" + arguments + L"\"";
  }

  // Declared before the interface pointers, so they release before CoUninitialize runs.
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
  // TRUE makes the saved file the link's current file.
  if (FAILED(hr = file->Save(path->c_str(), TRUE))) return fail(link_error("cannot write " + path_to_utf8(*path), hr));
  return {};
}

VoidResult remove_shortcut_step(const std::string& name, const std::string& publisher, bool all_users) {
  auto path = start_menu_shortcut_path(name, publisher, all_users);
  // A name that fails the path check can never have been written by create_shortcut_step, so
  // nothing is removed.
  if (!path) return {};  // nothing of ours can be there
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  // Only an empty folder goes; the errors of both are ignored by design.
  RemoveDirectoryW(path->parent_path().c_str());
  return {};
}

}  // namespace norvane
