/*
 * Builds, creates and deletes start-menu shortcuts of component programs. start_menu_shortcut_path
 * joins the scope's start menu, the publisher folder and name plus ".lnk", and refuses any path
 * that leaves either one. Both steps go through it, so removal touches only paths that creation
 * could have made. Creation makes the folder and saves a shell link; removal deletes the link,
 * then the folder once it is empty.
 */
#include "installer/actions/shortcut.hpp"

#include <system_error>

#include "installer/safe_path.hpp"
#include "io/console.hpp"
#include "io/file_removal.hpp"
#include "io/path.hpp"
#include "io/platform.hpp"
#include "io/shell_link.hpp"
#include "io/special_folders.hpp"
#include "util/strings.hpp"

namespace norvane {

Result<std::filesystem::path> start_menu_shortcut_path(const std::string& name, const std::string& folder_name,
                                                       bool all_users) {
  // The start menu itself, not its Programs subfolder.
  auto menu = special_folder_path(all_users ? csidl_common_startmenu : csidl_startmenu);
  auto path = menu / std::filesystem::path(to_utf16(folder_name)) / std::filesystem::path(to_utf16(name + ".lnk"));
  // The second check also refuses a name that climbs out of the publisher folder while staying
  // inside the start menu.
  if (!lies_inside(menu, path) || !lies_inside(menu / std::filesystem::path(to_utf16(folder_name)), path))
    return fail(Error::io(IoKind::InvalidInput, "shortcut \"" + name + "\" would leave the start menu folder"));
  return path;
}

VoidResult create_shortcut_step(const std::string& name, const std::string& publisher,
                                const std::filesystem::path& program, bool all_users) {
  auto path = start_menu_shortcut_path(name, publisher, all_users);
  if (!path) return fail(path.error());
  trace("Registering in start menu " + path_to_utf8(*path));
  if (auto made = create_folders(path->parent_path()); !made) return made;

  std::filesystem::path target = program;
  std::wstring arguments;
  // Off x64 the shortcut starts the dotnet host with the program's .dll, quoted when its path
  // holds a blank, instead of the program itself.
  if (native_machine() != Architecture::Amd64) {
    target = dotnet_exe_path();
    auto dll = program;
    dll.replace_extension(L"dll");
    arguments = dll.wstring();
    if (arguments.find(L' ') != std::wstring::npos) arguments = L"\"" + arguments + L"\"";
  }

  return save_shell_link(*path, target, arguments);
}

VoidResult remove_shortcut_step(const std::string& name, const std::string& publisher, bool all_users) {
  auto path = start_menu_shortcut_path(name, publisher, all_users);
  if (!path) return {};  // nothing of ours can be there
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  // Only an empty folder goes; the errors of both are ignored by design.
  remove_empty_folder(path->parent_path());
  return {};
}

}  // namespace norvane
