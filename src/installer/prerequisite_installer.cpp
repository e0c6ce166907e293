/*
 * Downloads a prerequisite's installer into a partial file, renames it to the name taken from the
 * final address and records that path in the shared slot. The run step reads the path back,
 * verifies its Authenticode signature and judges the exit code, and the cleanup step deletes the
 * file. The slot's mutex orders these steps: the download writes the path under the exclusive
 * lock, and the other two read it under shared locks.
 */
#include "installer/prerequisite_installer.hpp"

#include <windows.h>

#include <mutex>

#include "installer/authenticode.hpp"
#include "installer/safe_path.hpp"
#include "io/console.hpp"
#include "io/handle.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "package/source/http_client.hpp"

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

VoidResult download_prerequisite(const std::string& url, const SharedPrerequisiteSlot& slot,
                                 const std::optional<std::filesystem::path>& folder) {
  trace("downloading prerequisite from " + url);
  auto client = HttpClient::create({});
  if (!client) fatal("Cannot create the HTTP client: " + client.error().debug());

  std::filesystem::path directory = folder ? *folder : temp_dir();
  std::filesystem::path partial = directory / L"norvane-prerequisite.part";
  OwnedHandle file;
  auto response = client->get(
      url,
      [&](const HttpResponse& answer) -> VoidResult {
        // An error page is no installer: it is never saved, let alone run.
        if (answer.status < 200 || answer.status > 299)
          return fail(Error::io(IoKind::NotFound, "the prerequisite download " + url + " answered with status " +
                                                      std::to_string(answer.status)));
        // The file is created only after a 2xx status, so a refused request leaves no partial
        // file. CREATE_ALWAYS truncates a part left by an earlier run, and share mode 0 keeps
        // others from opening the file while it is written.
        file.reset(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!file) return fail(Error::io_from_last_error("cannot create " + path_to_utf8(partial)));
        return {};
      },
      [&](std::span<const std::uint8_t> data) -> VoidResult {
        DWORD written = 0;
        if (!WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
            written != data.size())
          return fail(Error::io_from_last_error("cannot write " + path_to_utf8(partial)));
        return {};
      });
  // The handle must be closed before the partial file is deleted or moved.
  file.reset();
  if (!response) {
    DeleteFileW(partial.c_str());
    return fail(response.error());
  }
  // Without a final address from the client, the requested one names the file.
  std::string name = prerequisite_file_name(response->final_url.empty() ? url : response->final_url);
  // The name comes from the server's final address, so it must be a plain name before it is joined
  // to the folder.
  if (auto checked = check_plain_name("prerequisite file name", name); !checked) {
    DeleteFileW(partial.c_str());
    return checked;
  }
  std::filesystem::path target = directory / path_from_utf8(name);
  // An installer of the same name already in the folder is replaced.
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    auto error = Error::io_from_last_error("cannot write " + path_to_utf8(target));
    DeleteFileW(partial.c_str());
    return fail(error);
  }
  // The path is published only after the file is in place, so the run step never sees a partial
  // file.
  std::unique_lock guard(slot->lock);
  slot->path = target;
  return {};
}

VoidResult run_prerequisite_installer(const std::string& arguments, bool silent, const SharedPrerequisiteSlot& slot,
                                      bool already_installed_is_success) {
  std::filesystem::path path;
  {
    // The path is copied under the shared lock, which is released before the signature check and
    // the installer run.
    std::shared_lock guard(slot->lock);
    if (!slot->path) return fail(Error::io(IoKind::NotFound, "no prerequisite installer was downloaded"));
    path = *slot->path;
  }
  if (auto signed_ok = verify_authenticode(path); !signed_ok) return signed_ok;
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
      // Without the flag, 1638 falls through to the failure below, like any unlisted code.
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

VoidResult cleanup_prerequisite_step(const SharedPrerequisiteSlot& slot) {
  std::shared_lock guard(slot->lock);
  // A slot without a path, as after a failed download, deletes nothing; a failed delete is not
  // reported.
  if (slot->path) DeleteFileW(slot->path->c_str());
  return {};
}

}  // namespace norvane
