#include "installer/actions/prerequisite_steps.hpp"

#include <mutex>

#include "installer/actions/authenticode.hpp"
#include "installer/safe_path.hpp"
#include "io/console.hpp"
#include "io/elevation.hpp"
#include "io/file_reading.hpp"
#include "io/file_removal.hpp"
#include "io/handle.hpp"
#include "io/held_folder.hpp"
#include "io/http_client.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/security_descriptor.hpp"
#include "norvane/config.hpp"

namespace norvane {

std::string prerequisite_file_name(std::string_view final_url) {
  std::string_view rest = final_url;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    auto slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto last = rest.rfind('/');
  std::string_view segment = last == std::string_view::npos ? rest : rest.substr(last + 1);
  if (segment.empty()) return "tmp.bin";
  return std::string(segment);
}

namespace {

// A new folder that only administrators and SYSTEM can write to, so that
// nobody else can swap the installer or plant a library beside it. It is held
// open without delete sharing, so that it cannot be renamed away either.
VoidResult make_installer_folder(PrerequisiteSlot& slot, const std::filesystem::path& parent) {
  if (slot.folder) return {};
  auto access = SecurityDescriptor::from_sddl(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                              "cannot describe the installer folder's access");
  if (!access) return fail(access.error());
  auto made = create_held_folder(parent, L"norvane-prerequisite-", *access, "installer folder");
  if (!made) return fail(made.error());
  slot.folder = std::move(made->path);
  slot.folder_handle = std::move(made->handle);
  return {};
}

// The user names the temporary folder and may re-point a link on the way
// to it between the signature check and the start, so an elevated run keeps
// its installers in the machine's own temporary folder.
std::filesystem::path installer_folder_parent() { return is_elevated() ? machine_temp_dir() : temp_dir(); }

}  // namespace

VoidResult download_prerequisite(const std::string& url, const SharedPrerequisiteSlot& slot,
                                 const std::optional<std::filesystem::path>& parent) {
  trace("downloading prerequisite from " + url);
  auto client = HttpClient::create({});
  if (!client) fatal("Cannot create the HTTP client: " + client.error().debug());

  std::filesystem::path directory;
  {
    std::unique_lock guard(slot->lock);
    if (auto made = make_installer_folder(*slot, parent ? *parent : installer_folder_parent()); !made) return made;
    directory = *slot->folder;
  }
  PartialFile partial(directory / L"norvane-prerequisite.part");
  auto response = client->get(
      url,
      [&](const HttpResponse& answer) -> VoidResult {
        // An error page is no installer: it is never saved, let alone run.
        if (answer.status < 200 || answer.status > 299)
          return fail(Error::io(IoKind::NotFound, "the prerequisite download " + url + " answered with status " +
                                                      std::to_string(answer.status)));
        return partial.open();
      },
      [&](std::span<const std::uint8_t> data) -> VoidResult { return partial.write(data); });
  if (!response) return fail(response.error());
  // Without a final address from the client, the requested one names the file.
  std::string name = prerequisite_file_name(response->final_url.empty() ? url : response->final_url);
  if (auto checked = check_plain_name("prerequisite file name", name); !checked) return checked;
  std::filesystem::path target = directory / path_from_utf8(name);
  if (auto moved = partial.move_to(target, PartialFile::Flush::No); !moved) return moved;
  std::unique_lock guard(slot->lock);
  // One installer per slot: an earlier download is not left behind.
  if (slot->path && *slot->path != target) delete_file(*slot->path);
  slot->path = target;
  return {};
}

VoidResult run_prerequisite_installer(const std::string& arguments, bool silent, const SharedPrerequisiteSlot& slot,
                                      bool already_installed_is_success) {
  std::filesystem::path path;
  {
    std::shared_lock guard(slot->lock);
    if (!slot->path) return fail(Error::io(IoKind::NotFound, "no prerequisite installer was downloaded"));
    path = *slot->path;
  }
  // Checked and run as the same file: nobody may change it in between.
  auto held = open_file_for_reading(path, "cannot open " + path_to_utf8(path));
  if (!held) return fail(held.error());
  if (auto signed_ok = verify_authenticode(held->get(), path, config::prerequisite_signer); !signed_ok) return signed_ok;
  return run_verified_prerequisite(path, arguments, silent, already_installed_is_success);
}

VoidResult run_verified_prerequisite(const std::filesystem::path& path, const std::string& arguments, bool silent,
                                     bool already_installed_is_success) {
  auto result = run_and_wait(path, arguments, false, !silent);
  if (!result) return fail(result.error());
  switch (result->exit_code) {
    case 0: return {};
    case 3010:
    case 1641:
      trace("The prerequisite " + path_to_utf8(path.filename()) + " is installed; a restart of Windows is pending");
      return {};
    case 1638:
      if (already_installed_is_success) {
        trace("The prerequisite " + path_to_utf8(path.filename()) + " is already installed in this or a newer version");
        return {};
      }
      break;
    default: break;
  }
  return fail(Error::io(IoKind::Other, "the prerequisite installer " + path_to_utf8(path) + " ended with exit code " +
                                           std::to_string(result->exit_code)));
}

namespace {

void remove_download(PrerequisiteSlot& slot) {
  if (slot.path) delete_file(*slot.path);
  slot.path.reset();
  slot.folder_handle.reset();
  if (slot.folder) remove_empty_folder(*slot.folder);
  slot.folder.reset();
}

}  // namespace

PrerequisiteSlot::~PrerequisiteSlot() { remove_download(*this); }

VoidResult cleanup_prerequisite_step(const SharedPrerequisiteSlot& slot) {
  std::unique_lock guard(slot->lock);
  remove_download(*slot);
  return {};
}

}  // namespace norvane
