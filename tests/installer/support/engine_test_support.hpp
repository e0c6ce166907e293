// Helpers of the engine tests: package sources written on the fly, an HTTP
// server over such a folder (with faults on demand), running setup.exe and
// reading back what Windows holds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installer/package_folders.hpp"
#include "package/installed_state.hpp"
#include "test_files.hpp"
#include "test_process.hpp"
#include "util/strings.hpp"

namespace engine_test {

using nlohmann::json;
using norvane::to_utf16;
using norvane::to_utf8;

// Windows lists the Uninstall entries and starts the Run values from these
// keys, whatever the product calls them.
static_assert(norvane::uninstall_key_path == "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
static_assert(norvane::run_key_path == "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
// Below HKLM or HKCU.
inline const std::string uninstall_root = std::string(norvane::uninstall_key_path) + "\\";
inline const std::string run_key(norvane::run_key_path);

using test_common::read_file;
using test_common::RunOutput;
using test_common::Started;
using test_common::TempDir;
using test_common::unique_name;
using test_common::write_file;
std::string sha1_base64(const std::string& bytes);

// A folder laid out as a package source:
// root \ id \ windows.manifest \ channel \ version \ files, manifest.json.
class SourceFolder {
 public:
  explicit SourceFolder(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  // `manifest` lacks sizes and digests: each component's "files" entries name
  // their content in `contents` by targetPath. Returns the written text.
  std::string add(nlohmann::json manifest, const std::map<std::string, std::string>& contents,
                  const std::string& channel = "stable");

 private:
  std::filesystem::path root_;
};

// A minimal manifest with one component per entry of `components`.
nlohmann::json manifest_json(const std::string& id, const std::string& version, const std::string& publisher,
                             const std::string& target, nlohmann::json components);

// An HTTP server on 127.0.0.1 over a SourceFolder, in the web layout.
class HttpFixture {
 public:
  using Handler = std::function<std::optional<std::string>(const std::string& path, std::string& headers, int& status)>;
  explicit HttpFixture(std::filesystem::path root);
  ~HttpFixture();

  std::string base() const;  // "http://127.0.0.1:PORT"
  // The next `count` requests whose path starts with `prefix` answer `status`.
  void fail_next(const std::string& prefix, int count, int status = 503);
  // Requests whose path starts with `prefix` go to `handler` first.
  void route(const std::string& prefix, Handler handler);
  int requests(const std::string& prefix) const;
  // Cut short: of the requests whose path starts with `prefix`, counted from
  // now, the first `skip` are answered whole; the next `count` (every one
  // when `count` is negative) send their headers and only `bytes` bytes of
  // the body, then the connection is reset.
  void cut(const std::string& prefix, int skip, int count, std::size_t bytes);
  // The same for one request that, before its reset, waits for release().
  void hold(const std::string& prefix, int skip, std::size_t bytes);
  // Whether a held request is waiting, within `seconds`.
  bool wait_held(int seconds);
  void release();

 private:
  struct Cut {
    std::string prefix;
    int skip = 0;
    int count = 0;
    std::size_t bytes = 0;
    bool hold = false;
  };
  void serve();
  // False when the connection was reset.
  bool answer(std::uintptr_t socket);
  std::optional<Cut> take_cut(const std::string& target);

  std::filesystem::path root_;
  std::uintptr_t listener_ = 0;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, int>> faults_;
  std::vector<std::pair<std::string, Handler>> routes_;
  std::map<std::string, int> counts_;
  std::vector<Cut> cuts_;
  std::condition_variable held_changed_;
  bool held_ = false;
  bool released_ = false;
  std::thread thread_;
};

// The setup.exe child of process `parent`, waited for up to 60 s.
std::optional<std::uint32_t> setup_child_of(std::uint32_t parent);
// Waits for the end of a process that may already be gone.
void wait_for_exit(std::uint32_t process_id);

// Runs `program` with the argument text and waits; standard output and
// error captured.
RunOutput run(const std::filesystem::path& program, const std::string& arguments);

std::filesystem::path setup_exe();
std::filesystem::path agent_exe();
std::filesystem::path program_files();
std::filesystem::path local_app_data();

// `wine64 reg query`-like reading through the registry: nothing when missing.
std::optional<std::string> reg_string(bool all_users, const std::string& key, const std::string& name);
std::optional<std::uint32_t> reg_dword(bool all_users, const std::string& key, const std::string& name);
bool reg_key_exists(bool all_users, const std::string& key);

// Every file below a folder, relative, '/'-separated, sorted; at any length.
std::vector<std::string> files_below(const std::filesystem::path& folder);
// Removes a file or a folder with everything in it, at any length (links
// themselves, never what they lead to).
void remove_tree(const std::filesystem::path& path);

// Sets an environment variable for this process and its children while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value);
  ~ScopedEnv();

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// The trace lines this process writes to standard output while it lives.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  std::string text() const;  // what was written so far

 private:
  TempDir dir_;
  void* file_ = nullptr;
  void* saved_ = nullptr;
};

// Points this program's import of a system function elsewhere while it lives:
// a fault of the system, at the moment a test needs it.
class ImportPatch {
 public:
  ImportPatch(const char* function, void* replacement);
  // A function of a delay-loaded library, by its import slot (the symbol
  // "__imp_<function>", which the import table lacks): the original is the
  // function itself, loaded now, so that no later first call replaces the
  // patch with it.
  ImportPatch(void** slot, const wchar_t* dll, const char* function, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;
  bool active() const { return slot_ != nullptr; }
  void* original() const { return saved_; }

 private:
  void* swap(void* value);
  void** slot_ = nullptr;
  void* saved_ = nullptr;
};

// The target and arguments of a shell link, read with IShellLinkW.
struct LinkInfo {
  std::wstring target;
  std::wstring arguments;
};
std::optional<LinkInfo> read_link(const std::filesystem::path& lnk);

}  // namespace engine_test
