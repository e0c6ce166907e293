/*
 * Test support for a Windows installer engine. It lays out manifests and payload files by product
 * id, channel and version, and serves them from a loopback HTTP server that runs on one background
 * thread. The server can inject failure statuses, custom routes, truncated answers and answers
 * held mid-transfer. Other helpers find and wait for child setup processes and read registry
 * values in the 64-bit view. They also list and delete file trees, swap an environment variable or
 * standard output for a scope, read shell links, and redirect imported functions. HttpFixture's
 * fault, route, cut, count and hold state is shared between test calls and the serving thread
 * under mutex_.
 */
#include "io/special_folders.hpp"
#include "support/engine_test_support.hpp"

#include "io/folder_listing.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "io/path.hpp"
#include "io/registry.hpp"
#include "util/crypto.hpp"
#include "util/strings.hpp"
#include "util/version.hpp"

namespace engine_test {

using norvane::to_utf16;
using norvane::to_utf8;

// Hashes the raw bytes with SHA-1 and returns the digest in base64, throwing when the hash cannot
// be computed, so callers get either a digest or an exception.
std::string sha1_base64(const std::string& bytes) {
  auto digest = norvane::sha1(norvane::as_bytes_of(bytes));
  if (!digest) throw std::runtime_error("sha1");
  return norvane::base64_encode(*digest);
}

// Writes each listed file under root/<id>/windows.manifest/<channel>/<version>, then the manifest
// itself. The manifest is taken by value, so sizes and hashes filled in here reach the written and
// returned text but not the caller's object.
std::string SourceFolder::add(nlohmann::json manifest, const std::map<std::string, std::string>& contents,
                              const std::string& channel) {
  auto version_dir = root_ / to_utf16(manifest["id"].get<std::string>()) / L"windows.manifest" / to_utf16(channel) /
                     to_utf16(manifest["version"].get<std::string>());
  for (auto& component : manifest["components"]) {
    for (auto& file : component["files"]) {
      const std::string target = file["targetPath"];
      auto found = contents.find(target);
      // A targetPath with no entry in contents is written as an empty file, recorded with size 0
      // and the hash of no bytes.
      std::string bytes = found == contents.end() ? std::string() : found->second;
      // Sizes and hashes already present are kept as given, so a test can describe a file whose
      // bytes do not match its manifest.
      if (!file.contains("size")) file["size"] = bytes.size();
      if (!file.contains("sha1")) file["sha1"] = sha1_base64(bytes);
      auto path = version_dir;
      // targetPath uses '/' separators, and each piece becomes one path component: "bin/app.exe"
      // becomes version_dir/bin/app.exe.
      for (const auto& piece : norvane::split(target, '/')) path /= to_utf16(piece);
      write_file(path, bytes);
    }
  }
  // The same two-space indented text is written and returned, so a test can compare it with what
  // the server will send.
  std::string text = manifest.dump(2);
  write_file(version_dir / L"manifest.json", text);
  return text;
}

// Builds a manifest whose titles and description derive from id, with both install scopes allowed;
// for id "app" the French title is "app titre".
nlohmann::json manifest_json(const std::string& id, const std::string& version, const std::string& publisher,
                             const std::string& target, nlohmann::json components) {
  return {{"id", id},
          {"title", {{"", id + " title"}, {"fr", id + " titre"}}},
          {"fullTitle", {{"", id + " full title"}}},
          {"shortTitle", {{"", id}}},
          {"compactProductName", id + "-entry"},
          {"color", "#336699"},
          {"description", {{"", id + " description"}}},
          {"version", version},
          {"publisher", publisher},
          {"target", target},
          {"allowSystem", true},
          {"allowCurrentUser", true},
          {"components", std::move(components)}};
}

// ---- HTTP fixture -------------------------------------------------------

namespace {

// Starts Winsock 2.2 through the function-local static in the HttpFixture constructor, so it runs
// once per process; the result is not checked and there is no matching cleanup.
struct WinsockInit {
  WinsockInit() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

// Without blocking: under Wine a blocking send to a client that resets the
// connection (it refused the answer after its headers) may never return, and
// this one serving thread would hold every later request.
bool send_all(SOCKET s, const char* data, std::size_t size) {
  // The socket stays non-blocking after this call; serve closes it right after the answer.
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  while (size > 0) {
    // At most 1 MiB per call, which also keeps the length within int range.
    int n = send(s, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    // A zero return or any error other than would-block means the client is lost.
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval patience{5, 0};  // as for the request: a client that stops reading is given up
    // Waits up to five seconds for room to send; a timeout, a select error or a socket error ends
    // the send with false.
    if (select(0, nullptr, &writable, &failed, &patience) <= 0 || FD_ISSET(s, &failed)) return false;
  }
  return true;
}

// Returns the value of the first pair whose name matches exactly, without URL decoding;
// "os=x&channel=stable" with "channel" gives "stable", and a missing name gives an empty string.
std::string query_value(const std::string& query, const std::string& name) {
  for (const auto& piece : norvane::split(query, '&')) {
    auto eq = piece.find('=');
    if (eq != std::string::npos && piece.substr(0, eq) == name) return piece.substr(eq + 1);
  }
  return {};
}

}  // namespace

// Port 0 lets the system choose a free loopback port, which getsockname then reads back. The
// serving thread starts last, so serve sees listener_ already set.
HttpFixture::HttpFixture(std::filesystem::path root) : root_(std::move(root)) {
  static WinsockInit init;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0)
    throw std::runtime_error("cannot listen");
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = s;
  thread_ = std::thread([this] { serve(); });
}

// Setting stopping_ under the lock and notifying wakes a held answer. Closing the listener makes
// the blocked accept fail, which ends serve before the join.
HttpFixture::~HttpFixture() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    held_changed_.notify_all();
  }
  closesocket(static_cast<SOCKET>(listener_));
  if (thread_.joinable()) thread_.join();
}

std::string HttpFixture::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The next count requests whose target starts with prefix get this status; a later call for the
// same prefix replaces the remaining count.
void HttpFixture::fail_next(const std::string& prefix, int count, int status) {
  std::lock_guard guard(mutex_);
  faults_[prefix] = {count, status};
}

// Routes are checked in order and the last matching prefix wins.
void HttpFixture::route(const std::string& prefix, Handler handler) {
  std::lock_guard guard(mutex_);
  routes_.emplace_back(prefix, std::move(handler));
}

// Counts are kept per full target, query included, and are recorded before faults or routes apply,
// so failed requests are counted too.
int HttpFixture::requests(const std::string& prefix) const {
  std::lock_guard guard(mutex_);
  int total = 0;
  for (const auto& [path, count] : counts_)
    if (path.starts_with(prefix)) total += count;
  return total;
}

// Lets skip matching requests through, then truncates the next count answers after bytes of data.
// A negative count never runs out, since take_cut only lowers positive counts.
void HttpFixture::cut(const std::string& prefix, int skip, int count, std::size_t bytes) {
  std::lock_guard guard(mutex_);
  cuts_.push_back({prefix, skip, count, bytes, false});
}

// Like a single cut, but the serving thread sends the partial data and then waits for release or
// shutdown, so a test can act during a download.
void HttpFixture::hold(const std::string& prefix, int skip, std::size_t bytes) {
  std::lock_guard guard(mutex_);
  cuts_.push_back({prefix, skip, 1, bytes, true});
}

bool HttpFixture::wait_held(int seconds) {
  std::unique_lock guard(mutex_);
  return held_changed_.wait_for(guard, std::chrono::seconds(seconds), [this] { return held_; });
}

void HttpFixture::release() {
  std::lock_guard guard(mutex_);
  released_ = true;
  held_changed_.notify_all();
}

// Walks cuts in the order added and returns a copy of the first that applies, with its count
// already lowered. A skip consumes one skip and moves on, so a later cut may apply to the same
// request. For example, cut("/a", 1, 2, 10) lets the first /a request through whole and truncates
// the next two.
std::optional<HttpFixture::Cut> HttpFixture::take_cut(const std::string& target) {
  std::lock_guard guard(mutex_);
  for (auto& c : cuts_) {
    if (!target.starts_with(c.prefix) || c.count == 0) continue;
    if (c.skip > 0) {
      --c.skip;
      continue;
    }
    if (c.count > 0) --c.count;
    return c;
  }
  return std::nullopt;
}

// Answers one connection at a time until stopping. An answer that returns false ends with a reset
// rather than a graceful close, so the client sees a broken transfer.
void HttpFixture::serve() {
  while (!stopping_) {
    SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
    if (client == INVALID_SOCKET) break;
    // A client killed before its request was complete must not hold the one
    // serving thread: the next run would wait for an answer in vain.
    DWORD patience = 5000;
    // The 5000 ms receive timeout makes recv in answer fail instead of waiting forever.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
    if (answer(client)) {
      // After a complete answer only the sending half is shut down, marking the end of data before
      // the close.
      shutdown(client, SD_SEND);
    } else {
      // A zero linger time makes the close a reset.
      linger hard{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    }
    closesocket(client);
  }
}

// Reads up to the blank line that ends the headers and ignores any request body. It then chooses
// the answer: an injected fault first, then a registered route, then the built-in routes over
// root_. Returns false only for a cut answer, so that serve resets the connection.
bool HttpFixture::answer(std::uintptr_t socket_value) {
  SOCKET s = static_cast<SOCKET>(socket_value);
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    int n = recv(s, buffer, sizeof buffer, 0);
    // A closed, timed-out or failed read returns true without an answer.
    if (n <= 0) return true;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // Splits the request line, e.g. "GET /p?q HTTP/1.1", into method and target; the method is not
  // used further.
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  std::string path = target.substr(0, target.find('?'));
  std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);

  int status = 200;
  std::string headers;
  std::optional<std::string> body;
  std::filesystem::path file_to_send;
  Handler handler;
  {
    std::lock_guard guard(mutex_);
    counts_[target]++;
    // Each matching fault is decremented; if several prefixes match, the last in map order sets
    // the status.
    for (auto& [prefix, fault] : faults_) {
      if (fault.first > 0 && target.starts_with(prefix)) {
        fault.first--;
        status = fault.second;
        body = "injected failure";
      }
    }
    if (!body)
      for (const auto& [prefix, h] : routes_)
        if (target.starts_with(prefix)) handler = h;
  }
  // The handler runs outside the lock and may set status and append CRLF-ended header lines;
  // returning no body falls through to the built-in routes.
  if (!body && handler) body = handler(target, headers, status);
  if (!body) {
    // Dropping the leading slash, "/app/v1.0/bin/a.exe" gives the parts app, v1.0, bin, a.exe.
    auto parts = norvane::split(path.substr(1), '/');
    if (path == "/" || path.empty()) {
      std::string list;
      for (const auto& entry : std::filesystem::directory_iterator(root_))
        if (entry.is_directory()) list += to_utf8(entry.path().filename().wstring()) + "\n";
      body = list;
    } else if (parts.size() == 2 && parts[1] == "version") {
      // "/<id>/version?os=..&channel=.." looks in root/<id>/<os>/<channel>; add writes under the
      // os folder "windows.manifest".
      auto folder = root_ / to_utf16(parts[0]) / to_utf16(query_value(query, "os")) /
                    to_utf16(query_value(query, "channel"));
      std::vector<std::filesystem::path> versions;
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) versions.push_back(entry.path());
      if (versions.empty()) {
        status = 404;
        body = "no version";
      } else {
        // version_lt puts the highest version last; directory order matters only for names it
        // treats as equal.
        std::stable_sort(versions.begin(), versions.end(), norvane::version_lt);
        body = to_utf8(versions.back().filename().wstring());
      }
    } else if (parts.size() == 2 && parts[1] == "extension") {
      auto list = root_ / to_utf16(parts[0]) / L"extensions.json";
      if (std::filesystem::exists(list)) body = read_file(list);
      else {
        status = 404;
        body = "no extensions";
      }
    } else if (parts.size() >= 4 && parts[1] == "extension" && parts[3].starts_with("v")) {
      auto folder = root_ / to_utf16(parts[0]) / L"extension" / to_utf16(parts[2]) / to_utf16(parts[3].substr(1));
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        file_to_send = entry.path();
        headers += "Content-Disposition: attachment; filename=\"" + to_utf8(entry.path().filename().wstring()) +
                   "\"\r\n";
        break;
      }
      if (file_to_send.empty()) {
        status = 404;
        body = "no extension";
      }
    } else if (parts.size() >= 3 && parts[1].starts_with("v")) {
      // Channels are tried in this order, so a version present in two channels is served from the
      // first.
      for (const char* channel : {"stable", "testing", "unstable"}) {
        auto file = root_ / to_utf16(parts[0]) / L"windows.manifest" / channel / to_utf16(parts[1].substr(1));
        for (std::size_t i = 2; i < parts.size(); ++i) file /= to_utf16(parts[i]);
        if (std::filesystem::is_regular_file(file)) {
          file_to_send = file;
          break;
        }
      }
      if (file_to_send.empty()) {
        status = 404;
        body = "no such file";
      }
    } else {
      status = 404;
      body = "unknown route";
    }
  }

  // A file's length is its size on disk; Connection: close limits each connection to one request.
  std::uint64_t length = body ? body->size() : std::filesystem::file_size(file_to_send);
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(length) +
                     "\r\nConnection: close\r\n" + headers + "\r\n";
  // Cuts are taken after the request has been counted and its answer chosen, so they also truncate
  // injected failures; here the whole file is read into memory.
  if (auto c = take_cut(target)) {
    std::string data = body ? *body : read_file(file_to_send);
    send_all(s, head.data(), head.size());
    // Content-Length still states the full size, so the client receives fewer bytes than promised;
    // a bytes value above the data size sends everything.
    send_all(s, data.data(), std::min(c->bytes, data.size()));
    if (c->hold) {
      std::unique_lock guard(mutex_);
      held_ = true;
      held_changed_.notify_all();
      held_changed_.wait(guard, [this] { return released_ || stopping_; });
    }
    return false;
  }
  // A failed send still returns true, so serve closes with a shutdown rather than a reset.
  if (!send_all(s, head.data(), head.size())) return true;
  if (body) {
    send_all(s, body->data(), body->size());
    return true;
  }
  std::ifstream in(file_to_send, std::ios::binary);
  // Files are streamed in 1 MiB chunks, stopping at the first failed send.
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0 && !send_all(s, chunk.data(), static_cast<std::size_t>(in.gcount()))) return true;
  }
  return true;
}

// ---- processes, registry, links ----------------------------------------

std::optional<std::uint32_t> setup_child_of(std::uint32_t parent) {
  // Polls every 100 ms, up to 600 times, for a process named setup.exe (case-insensitive) whose
  // parent has the given id. If several match, the last one listed wins; after the last poll it
  // returns nothing.
  for (int i = 0; i < 600; ++i) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::optional<std::uint32_t> found;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
      if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"setup.exe") == 0)
        found = entry.th32ProcessID;
    CloseHandle(snapshot);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

void wait_for_exit(std::uint32_t process_id) {
  // Waits without limit; a process that cannot be opened returns at once.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (!process) return;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

RunOutput run(const std::filesystem::path& program, const std::string& arguments) {
  return Started(program, arguments).finish();
}

// The paths come from build-time macros holding narrow UTF-8 strings.
std::filesystem::path setup_exe() { return std::filesystem::path(to_utf16(NORVANE_SETUP_EXE)); }
std::filesystem::path agent_exe() { return std::filesystem::path(to_utf16(NORVANE_AGENT_EXE)); }
std::filesystem::path program_files() { return norvane::program_files_dir(); }
std::filesystem::path local_app_data() { return norvane::special_folder_path(norvane::csidl_local_appdata); }

namespace {
norvane::RegistryRoot root_of(bool all_users) {
  return all_users ? norvane::RegistryRoot::LocalMachine : norvane::RegistryRoot::CurrentUser;
}
}  // namespace

// One value of a key in the 64-bit view, read by `read`; nothing when missing.
template <typename Read>
auto reg_value(bool all_users, const std::string& key, Read read) -> std::optional<typename decltype(read(
    std::declval<const norvane::RegistryKey&>()))::value_type> {
  // A missing key and a missing value both give nothing, so callers cannot tell them apart.
  auto k = norvane::RegistryKey::open(root_of(all_users), key, norvane::RegistryView::View64);
  if (!k) return std::nullopt;
  auto v = read(*k);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> reg_string(bool all_users, const std::string& key, const std::string& name) {
  return reg_value(all_users, key, [&](const norvane::RegistryKey& k) { return k.get_string(name); });
}

std::optional<std::uint32_t> reg_dword(bool all_users, const std::string& key, const std::string& name) {
  return reg_value(all_users, key, [&](const norvane::RegistryKey& k) { return k.get_dword(name); });
}

bool reg_key_exists(bool all_users, const std::string& key) {
  return norvane::RegistryKey::open(root_of(all_users), key, norvane::RegistryView::View64).has_value();
}

namespace {

// The listing of the product: the runtime library's iterator lists the
// current directory instead of a folder whose path is too long under Wine.
void add_files_below(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& files) {
  // A folder that cannot be listed adds nothing.
  auto entries = norvane::list_folder(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    std::string name = prefix + to_utf8(entry.name);
    // Folder links are neither listed nor descended into, so a junction cannot loop the walk or
    // leave the tree; every non-folder entry is listed. For example, b.txt inside folder/a gives
    // "a/b.txt".
    if (entry.folder && !entry.link) add_files_below(folder / entry.name, name + "/", files);
    else if (!entry.folder) files.push_back(name);
  }
}

}  // namespace

std::vector<std::string> files_below(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  add_files_below(folder, "", files);
  // Sorted so comparisons with expected lists do not depend on listing order.
  std::sort(files.begin(), files.end());
  return files;
}

void remove_tree(const std::filesystem::path& path) {
  // The extended-length form lets deep trees be deleted; every failure is ignored.
  const auto at = norvane::extended_length_path(path);
  DWORD attributes = GetFileAttributesW(at.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (auto entries = norvane::list_folder(path))
      for (const auto& entry : *entries) remove_tree(path / entry.name);
    RemoveDirectoryW(at.c_str());
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(at.c_str());
  } else {
    // Clearing the attributes first lets DeleteFileW remove read-only files.
    SetFileAttributesW(at.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(at.c_str());
  }
}

ScopedEnv::ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
  wchar_t buffer[32768];
  DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  // An unset, empty or too long value leaves old_ empty, so the destructor deletes the variable.
  if (n > 0 && n < 32768) old_ = std::wstring(buffer, n);
  SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

// Swaps the process standard output handle for a file in dir_ until destruction. The share flags
// let text() read the file while it is open.
CapturedOutput::CapturedOutput() : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  file_ = CreateFileW((dir_.path() / L"stdout.txt").c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot capture standard output");
  SetStdHandle(STD_OUTPUT_HANDLE, file_);
}

CapturedOutput::~CapturedOutput() {
  // The old handle is restored before the file is closed, so the standard handle never names a
  // closed file.
  SetStdHandle(STD_OUTPUT_HANDLE, saved_);
  CloseHandle(file_);
}

std::string CapturedOutput::text() const { return read_file(dir_.path() / L"stdout.txt"); }

// Returns the raw target and arguments of a .lnk, or nothing when the shell link object cannot be
// created or loaded.
std::optional<LinkInfo> read_link(const std::filesystem::path& lnk) {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<LinkInfo> result;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH * 2]{};
        wchar_t arguments[MAX_PATH * 2]{};
        // SLGP_RAWPATH returns the target without expanding environment variables; both buffers
        // hold up to 2*MAX_PATH characters.
        link->GetPath(target, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, MAX_PATH * 2);
        result = LinkInfo{target, arguments};
      }
      file->Release();
    }
    link->Release();
  }
  // SUCCEEDED covers S_FALSE as well, which also needs a matching CoUninitialize; a failed init is
  // not undone.
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

// Searches the main executable's import table for function by name and swaps its slot for
// replacement, keeping the old address for the destructor. Only the first match is patched and
// only this executable's slot changes. When nothing matches, no slot is recorded and the
// destructor does nothing.
ImportPatch::ImportPatch(const char* function, void* replacement) {
  auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name;
       ++module) {
    // Without an original thunk table there are no names to search.
    if (!module->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // Ordinal imports carry no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::string_view(reinterpret_cast<const char*>(by_name->Name)) != function) continue;
      slot_ = reinterpret_cast<void**>(&slots->u1.Function);
      saved_ = swap(replacement);
      return;
    }
  }
}

// Here slot is the caller's own pointer variable. It receives replacement, and on destruction it
// gets the real export from the system32 dll rather than its prior content. If the dll or export
// is missing, nothing is changed.
ImportPatch::ImportPatch(void** slot, const wchar_t* dll, const char* function, void* replacement) {
  HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  void* real = module ? reinterpret_cast<void*>(GetProcAddress(module, function)) : nullptr;
  if (!real) return;
  slot_ = slot;
  swap(replacement);
  saved_ = real;
}

ImportPatch::~ImportPatch() {
  if (slot_) swap(saved_);
}

// Import slots may be read-only after loading, so the page is made writable for the write and its
// old protection is restored; returns the previous value.
void* ImportPatch::swap(void* value) {
  DWORD old = 0;
  VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
  void* before = *slot_;
  *slot_ = value;
  VirtualProtect(slot_, sizeof(void*), old, &old);
  return before;
}

}  // namespace engine_test
