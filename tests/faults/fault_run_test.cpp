// What a user's machine does to an installation: the worker or its parent
// killed halfway, a file held open by another program, a connection that
// breaks mid-file, a full disk, a folder that cannot be written. Every run
// must end complete or with a clear error, and the next run must repair it.
// Each case prints one "FAULT|" line; scripts/fault-run.sh makes the table.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "io/command_line.hpp"
#include "io/path.hpp"
#include "io/registry.hpp"
#include "io/special_folders.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

// One line per case, fields split by '|': fault, runs made, runs that ended sound, and what was
// lost, "nothing" when empty. Flushed at once so the line survives a later abort.
void report(const std::string& fault, int runs, int sound, const std::string& lost) {
  std::printf("FAULT|%s|%d|%d|%s\n", fault.c_str(), runs, sound, lost.empty() ? "nothing" : lost.c_str());
  std::fflush(stdout);
}

bool clear_error(const RunOutput& run) {
  // size above 8 needs text after the prefix: "Error: " with only a newline is 8 characters and
  // fails.
  return run.exit_code == 1 && run.err.starts_with("Error: ") && run.err.size() > 8;
}

// One package of every kind of step: setup copy, kept manifest, four files
// (one large enough to be caught half-written), registration, startup value,
// shortcut and Uninstall entry.
struct Package {
  // Declared first because the members below are built from its path.
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  std::filesystem::path log = dir.path() / L"standin.log";
  ScopedEnv log_env{L"NORVANE_STANDIN_LOG", log.wstring()};
  // Unique names keep repeated and parallel runs out of each other's folders, registry entries and
  // shortcuts.
  std::string publisher = unique_name("NrFault Pub");
  std::string id = unique_name("pkgfault");
  std::string program = unique_name("faultagent") + ".exe";
  std::string shortcut = "Agent " + id;
  std::map<std::string, std::string> contents;
  std::string manifest_text;
  bool all_users = true;

  // The large file defaults to 3 MiB.
  explicit Package(const std::string& version = "1.0", std::size_t big = 3 * 1024 * 1024) { add(version, big); }

  void add(const std::string& version, std::size_t big) {
    // contents is replaced whole, so incomplete always checks the latest version added.
    contents = {{"bin/" + program, read_file(agent_exe())},
                {"bin/data.txt", "data " + version},
                {"docs/big.bin", std::string(big, static_cast<char>('a' + version.size()))},
                {"docs/readme.txt", "readme " + version}};
    json agent = {{"displayName", "{productName} service"},
                  {"autoRegister", true},
                  {"isStartup", true},
                  {"isUninstallIcon", true},
                  {"startMenuShortcut", {{"", shortcut}}},
                  {"files", {{{"targetPath", "bin/" + program}}, {{"targetPath", "bin/data.txt"}}}}};
    json docs = {{"files", {{{"targetPath", "docs/big.bin"}}, {{"targetPath", "docs/readme.txt"}}}}};
    // Kept to compare with the manifest the installation keeps.
    manifest_text = source.add(manifest_json(id, version, publisher, "Product", {agent, docs}), contents);
  }

  std::filesystem::path publisher_folder() const {
    // all_users picks Program Files over local application data.
    return (all_users ? norvane::program_files_dir() : local_app_data()) / to_utf16(publisher);
  }
  std::filesystem::path install() const { return publisher_folder() / L"Product"; }
  std::string entry() const { return uninstall_root + id + "-entry"; }
  std::string run_value() const { return id + " title service"; }
  std::filesystem::path link() const {
    auto menu = norvane::special_folder_path(all_users ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
    return menu / to_utf16(publisher) / to_utf16(shortcut + ".lnk");
  }
  // Quoted, since the temporary folder path may hold blanks.
  std::string folder_source() const { return "--source=\"" + to_utf8(source.root().wstring()) + "\""; }
  std::string worker_command(const std::string& version, const std::string& source_arg) const {
    return "--install=" + id + "/" + version + " --silent " + source_arg;
  }

  // Only the publisher folder is removed here; registry values and shortcuts are left to the
  // uninstall runs.
  ~Package() {
    std::error_code ec;
    std::filesystem::remove_all(publisher_folder(), ec);
  }
};

// What is missing or wrong in the installation; empty when it is complete.
std::string incomplete(const Package& p, const std::string& version) {
  std::string missing;
  // Collects the name of every failed check into a comma-separated list.
  auto want = [&](bool ok, const std::string& what) {
    if (!ok) missing += (missing.empty() ? "" : ", ") + what;
  };
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : p.contents) {
    expected.push_back("Product/" + path);
    auto file = p.install();
    // "docs/big.bin" becomes install\docs\big.bin, one piece at a time.
    for (const auto& piece : norvane::split(path, '/')) file /= to_utf16(piece);
    std::error_code ec;
    // The content compared whole: its size and SHA-1 are right with it.
    want(std::filesystem::exists(file, ec) && read_file(file) == bytes, path);
  }
  expected.push_back("Product/manifest.json");
  expected.push_back("setup.exe");
  // Sorted so the comparison with files_below's list does not rest on insertion order.
  std::sort(expected.begin(), expected.end());
  // Any leftover, such as a partial file, makes the two lists differ.
  want(files_below(p.publisher_folder()) == expected, "exactly the package's files (no .norvane-part)");
  want(std::filesystem::exists(p.install() / L"manifest.json") && read_file(p.install() / L"manifest.json") == p.manifest_text,
       "kept manifest");
  want(std::filesystem::exists(p.publisher_folder() / L"setup.exe") &&
           read_file(p.publisher_folder() / L"setup.exe") == read_file(setup_exe()),
       "setup copy");
  const std::string setup_copy = to_utf8((p.publisher_folder() / L"setup.exe").wstring());
  // The expected command holds two blanks between the quoted path and --uninstall.
  const std::string uninstall = "\"" + setup_copy + "\"  --uninstall=" + p.id + "/" + version;
  want(reg_string(p.all_users, p.entry(), "DisplayName") == p.id + " full title", "DisplayName");
  want(reg_string(p.all_users, p.entry(), "UninstallString") == uninstall, "UninstallString");
  want(reg_string(p.all_users, p.entry(), "QuietUninstallString") == uninstall + " --silent", "QuietUninstallString");
  want(reg_string(p.all_users, p.entry(), "DisplayVersion") == version, "DisplayVersion");
  want(reg_dword(p.all_users, p.entry(), "NoModify") == 1u && reg_dword(p.all_users, p.entry(), "NoRepair") == 1u,
       "NoModify/NoRepair");
  want(reg_string(p.all_users, p.entry(), "InstallLocation") == to_utf8(p.install().wstring()), "InstallLocation");
  want(reg_string(p.all_users, p.entry(), "DisplayIcon").has_value(), "DisplayIcon");
  want(reg_string(p.all_users, p.entry(), "Publisher") == p.publisher, "Publisher");
  want(reg_string(p.all_users, p.entry(), "InstallDate").has_value(), "InstallDate");
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : p.contents) total += bytes.size();
  // In KiB, rounded down: a 3 MiB large file alone adds 3072.
  want(reg_dword(p.all_users, p.entry(), "EstimatedSize") == static_cast<std::uint32_t>(total / 1024), "EstimatedSize");
  const std::string program = to_utf8((p.install() / L"bin" / to_utf16(p.program)).wstring());
  want(reg_string(p.all_users, run_key, p.run_value()) == "\"" + program + "\"", "Run value");
  want(std::filesystem::exists(p.link()), "shortcut");
  return missing;
}

// Runs the package's own quiet uninstall; what it left behind, empty when
// everything it wrote is gone.
std::string left_after_uninstall(const Package& p) {
  auto quiet = reg_string(p.all_users, p.entry(), "QuietUninstallString");
  if (!quiet) return "no Uninstall entry to run";
  auto split = norvane::split_command_line(*quiet);
  // Runs what Windows would run for a quiet removal: the registered command split into program and
  // arguments.
  RunOutput removed = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
  std::string left;
  auto gone = [&](bool ok, const std::string& what) {
    if (!ok) left += (left.empty() ? "" : ", ") + what;
  };
  gone(removed.exit_code == 0, "uninstall exit code " + std::to_string(removed.exit_code) + " " + removed.err);
  // Only the setup copy may stay in the publisher folder.
  gone(files_below(p.publisher_folder()) == std::vector<std::string>{"setup.exe"}, "files");
  gone(!std::filesystem::exists(p.install()), "install folder");
  gone(!reg_key_exists(p.all_users, p.entry()), "Uninstall entry");
  gone(!reg_string(p.all_users, run_key, p.run_value()), "Run value");
  gone(!std::filesystem::exists(p.link()), "shortcut");
  // The publisher's start-menu folder must go along with the shortcut.
  gone(!std::filesystem::exists(p.link().parent_path()), "shortcut folder");
  return left;
}

// After a killed run: the same command again must complete, and the
// package's uninstall must then remove everything.
void rerun_complete_then_uninstall(const Package& p, const std::string& command, const std::string& fault) {
  // The same command as the killed run, from the state the kill left.
  RunOutput second = run(setup_exe(), command);
  EXPECT_EQ(second.exit_code, 0u) << second.out << second.err;
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  std::string left = left_after_uninstall(p);
  EXPECT_EQ(left, "");
  // The killed run counts as sound in every case; the second adds one more when it exits 0 with
  // nothing missing, giving 2.
  report(fault, 2, second.exit_code == 0 && missing.empty() ? 2 : 1,
         missing + (left.empty() ? "" : " left: " + left));
}

// Polls `started`'s standard output until `prefix` begins its `occurrence`-th line.
bool wait_for_line(const Started& started, const std::string& prefix, int occurrence) {
  // 2400 polls of 25 ms allow 60 s. Each poll rereads the whole output and counts matches from its
  // start.
  for (int i = 0; i < 2400; ++i) {
    int seen = 0;
    for (const auto& line : norvane::split(started.output(), '\n'))
      if (line.starts_with(prefix) && ++seen == occurrence) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// ---- kills -------------------------------------------------------------

struct KillPoint {
  // Used both in the test name and in the report line.
  const char* name;
  const char* line;   // the trace line that begins the step killed
  int occurrence;
  bool half_body;     // over HTTP: the large file held with half its body sent
};

// Without HTTP, half_body is not used and FileHalfWritten waits for the third component-file line
// like any other point.
const KillPoint kill_points[] = {
    {"SetupCopy", "Copying file ", 1, false},
    {"KeptManifest", "Writing ", 1, false},
    {"FirstFile", "Copying component file ", 1, false},
    {"SecondFile", "Copying component file ", 2, false},
    {"FileHalfWritten", "Copying component file ", 3, true},
    {"LastFile", "Copying component file ", 4, false},
    {"Registration", "Starting (already elevated) ", 1, false},
    {"StartupValue", "Registering startup application ", 1, false},
    {"Shortcut", "Registering in start menu ", 1, false},
    {"UninstallEntry", "Registering uninstall information", 1, false},
};

struct KillCase {
  KillPoint point;
  bool http;
};

// Found by gtest for the parameter, so failure messages name the point and the source.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.point.name << (c.http ? " over HTTP" : " from a folder"); }

class WorkerKilled : public testing::TestWithParam<KillCase> {};

TEST_P(WorkerKilled, ASecondRunCompletesAndTheUninstallRemovesAll) {
  const KillCase& c = GetParam();
  Package p;
  std::optional<HttpFixture> server;
  if (c.http) server.emplace(p.source.root());
  const std::string source_arg = c.http ? "--source=" + server->base() : p.folder_source();
  const std::string command = p.worker_command("1.0", source_arg);
  // Held with half its body sent; waiting for that hold replaces the wait for a trace line.
  if (c.http && c.point.half_body)
    server->hold("/" + p.id + "/v1.0/docs/big.bin", 0, p.contents["docs/big.bin"].size() / 2);
  {
    Started worker(setup_exe(), command);
    if (c.http && c.point.half_body) ASSERT_TRUE(server->wait_held(120));
    else ASSERT_TRUE(wait_for_line(worker, c.point.line, c.point.occurrence)) << worker.output();
    // Killed with exit code 0, so only the files and registry left behind show the kill.
    worker.terminate(0);
    worker.finish();
    // The held request is let go only after the worker has ended.
    if (server) server->release();
  }
  rerun_complete_then_uninstall(p, command,
                                std::string("worker killed: ") + c.point.name + (c.http ? " (HTTP)" : " (folder)"));
}

std::vector<KillCase> kill_cases() {
  std::vector<KillCase> cases;
  // Ten points from both sources give 20 cases, folder ones first.
  for (bool http : {false, true})
    for (const KillPoint& point : kill_points) cases.push_back({point, http});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, WorkerKilled, testing::ValuesIn(kill_cases()),
                         [](const testing::TestParamInfo<KillCase>& info) {
                           // Names such as "FirstFileHttp".
                           return std::string(info.param.point.name) + (info.param.http ? "Http" : "Folder");
                         });

// The silent parent killed: before its worker started, and while the worker
// downloads (the worker then runs to its end alone).
TEST(ParentKilled, ASecondRunCompletes) {
  for (bool with_worker : {false, true}) {
    Package p;
    HttpFixture server(p.source.root());
    // The parent's own manifest fetch comes before the worker's.
    if (with_worker) server.hold("/" + p.id + "/v1.0/docs/big.bin", 0, 1024);
    else server.hold("/" + p.id + "/v1.0/manifest.json", 0, 0);
    // Without --install: the parent starts the worker itself.
    const std::string command = "--silent --source=" + server.base();
    {
      Started parent(setup_exe(), command);
      ASSERT_TRUE(server.wait_held(120));
      std::optional<std::uint32_t> worker;
      // Looked up while the parent still lives.
      if (with_worker) worker = setup_child_of(parent.process_id());
      parent.terminate(0);
      parent.finish();
      server.release();
      // Waits so the rerun does not meet a worker still running.
      if (worker) wait_for_exit(*worker);
    }
    rerun_complete_then_uninstall(
        p, command, std::string("parent killed: ") + (with_worker ? "worker downloading" : "before the worker"));
  }
}

// ---- broken connections ------------------------------------------------

TEST(BrokenConnection, OnceRecoversAndAlwaysFailsWithoutAPartialFile) {
  Package p;
  HttpFixture server(p.source.root());
  const std::string big = "/" + p.id + "/v1.0/docs/big.bin";
  const std::string command = p.worker_command("1.0", "--source=" + server.base());
  // Cut once at half the body: the first request breaks and the retry completes, hence two
  // requests.
  server.cut(big, 0, 1, p.contents["docs/big.bin"].size() / 2);
  RunOutput once = run(setup_exe(), command);
  EXPECT_EQ(once.exit_code, 0u) << once.err;
  EXPECT_EQ(server.requests(big), 2);
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  report("connection reset once mid-file", 1, once.exit_code == 0 && missing.empty() ? 1 : 0, missing);
  // The uninstall returns the machine to empty before the second run.
  EXPECT_EQ(left_after_uninstall(p), "");

  // A count of -1 cuts every request.
  server.cut(big, 0, -1, p.contents["docs/big.bin"].size() / 2);
  RunOutput always = run(setup_exe(), command);
  EXPECT_TRUE(clear_error(always)) << always.exit_code << always.err;
  // The count accumulates across both runs: the two of the first run plus 61.
  EXPECT_EQ(server.requests(big), 2 + 61) << "a first try and 60 retries";
  std::error_code ec;
  // Neither the target file nor a partial file may remain.
  EXPECT_FALSE(std::filesystem::exists(p.install() / L"docs" / L"big.bin", ec));
  for (const auto& file : files_below(p.publisher_folder()))
    EXPECT_FALSE(file.ends_with(".norvane-part")) << file;
  report("connection reset on every attempt", 1, clear_error(always) ? 1 : 0, "");
}

// ---- locked files ------------------------------------------------------

// A file opened without delete sharing by another program, for `seconds`
// (or until dropped).
class HeldOpen {
 public:
  explicit HeldOpen(const std::filesystem::path& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() { release(); }
  bool held() const { return file_ != INVALID_HANDLE_VALUE; }
  void release() {
    // Closes once; the handle is then marked invalid so a second call does nothing.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  void release_after(std::chrono::seconds delay) {
    // The thread refers to this object and the destructor does not join it, so join() must be
    // called before the object goes.
    releaser_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      release();
    });
  }
  void join() {
    if (releaser_.joinable()) releaser_.join();
  }

 private:
  HANDLE file_;
  std::thread releaser_;
};

// An upgrade and a removal meet a locked file: held briefly, the retries
// outlast it; held throughout, the run fails clearly and a rerun repairs.
TEST(LockedFile, DuringUpgradeAndRemoval) {
  Package p;
  const std::string folder = p.folder_source();
  ASSERT_EQ(run(setup_exe(), p.worker_command("1.0", folder)).exit_code, 0u);
  // The 2.0 payload with a 64 KiB large file; readme.txt changes, so the upgrade must replace the
  // locked file.
  p.add("2.0", 64 * 1024);
  const auto locked = p.install() / L"docs" / L"readme.txt";
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    lock.release_after(std::chrono::seconds(3));
    RunOutput upgrade = run(setup_exe(), p.worker_command("2.0", folder));
    // Joined before checking, so the handle is closed on every path.
    lock.join();
    EXPECT_EQ(upgrade.exit_code, 0u) << upgrade.err;
    std::string missing = incomplete(p, "2.0");
    EXPECT_EQ(missing, "");
    report("locked for 3 s during an upgrade", 1, upgrade.exit_code == 0 && missing.empty() ? 1 : 0, missing);
  }
  p.add("3.0", 64 * 1024);
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    // Held for the whole run: the upgrade must fail with a clear error.
    RunOutput upgrade = run(setup_exe(), p.worker_command("3.0", folder));
    EXPECT_TRUE(clear_error(upgrade)) << upgrade.exit_code << upgrade.err;
    lock.release();
    // After release, the same command must repair the installation.
    RunOutput rerun = run(setup_exe(), p.worker_command("3.0", folder));
    EXPECT_EQ(rerun.exit_code, 0u) << rerun.err;
    std::string missing = incomplete(p, "3.0");
    EXPECT_EQ(missing, "");
    // A clear failure counts as a sound run, so both runs can count.
    report("locked throughout an upgrade, then a rerun", 2,
           (clear_error(upgrade) ? 1 : 0) + (rerun.exit_code == 0 && missing.empty() ? 1 : 0), missing);
  }
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    lock.release_after(std::chrono::seconds(3));
    // The removal runs while the lock lasts three seconds; its retries must outlast it.
    std::string left = left_after_uninstall(p);
    lock.join();
    EXPECT_EQ(left, "");
    report("locked for 3 s during a removal", 1, left.empty() ? 1 : 0, left);
  }
  // Reinstalled so the last case has something to remove.
  ASSERT_EQ(run(setup_exe(), p.worker_command("3.0", folder)).exit_code, 0u);
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    // true matches the Package's default of all users.
    auto quiet = reg_string(true, p.entry(), "QuietUninstallString");
    ASSERT_TRUE(quiet);
    auto split = norvane::split_command_line(*quiet);
    // Run directly, because this removal is expected to fail and left_after_uninstall would report
    // it as leftovers.
    RunOutput removal = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
    EXPECT_TRUE(clear_error(removal)) << removal.exit_code << removal.err;
    lock.release();
    // Runs the registered uninstall again, now without the lock.
    std::string left = left_after_uninstall(p);
    EXPECT_EQ(left, "");
    report("locked throughout a removal, then a rerun", 2, (clear_error(removal) ? 1 : 0) + (left.empty() ? 1 : 0),
           left);
  }
}

// ---- volumes the fault run mounts ---------------------------------------

// The all-users root moved as an administrator moves it: the machine's own
// record of the 64-bit program files folder, restored afterwards.
class MovedProgramFiles {
 public:
  explicit MovedProgramFiles(const std::wstring& root) {
    // Opened writable in the 64-bit view; when that fails, moved_ stays false and the test stops
    // at its assertion.
    auto key = norvane::RegistryKey::open(norvane::RegistryRoot::LocalMachine, key_path,
                                          norvane::RegistryView::View64, true);
    if (!key) return;
    // The old value is remembered so the destructor can restore it, or delete the value when there
    // was none.
    if (auto old = key->get_string(value_name)) old_ = *old;
    moved_ = bool(key->set_string(value_name, to_utf8(root)));
  }
  ~MovedProgramFiles() {
    auto key = norvane::RegistryKey::open(norvane::RegistryRoot::LocalMachine, key_path,
                                          norvane::RegistryView::View64, true);
    if (!key) return;
    if (old_) (void)key->set_string(value_name, *old_);
    else (void)key->delete_value(value_name);
  }
  bool moved() const { return moved_; }

 private:
  static constexpr const char* key_path = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  static constexpr const char* value_name = "ProgramW6432Dir";
  std::optional<std::string> old_;
  bool moved_ = false;
};

std::optional<std::wstring> mounted(const wchar_t* variable) {
  auto value = norvane::get_environment_variable(variable);
  // An empty variable counts as not mounted.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The all-users root on a small volume: the run names the full disk, leaves
// no cut file, and succeeds once space is freed.
TEST(FullDisk, FailsClearlyAndSucceedsOnceSpaceIsFreed) {
  auto root = mounted(L"NORVANE_FAULT_FULL_ROOT");
  if (!root) GTEST_SKIP() << "needs the small volume of scripts/fault-run.sh";
  MovedProgramFiles program_files(*root);
  ASSERT_TRUE(program_files.moved());
  // A 2 MiB large file, smaller than the default, to fit the small volume's arithmetic.
  Package p("1.0", 2 * 1024 * 1024);
  // Room for the setup copy and the small files, not for the large one: the
  // disk fills up in the middle of a component file.
  const auto filler = std::filesystem::path(*root).parent_path() / L"filler.bin";
  {
    std::error_code ec;
    // Measured on the root's parent, where the filler is written, so both sit on the same volume.
    auto space = std::filesystem::space(std::filesystem::path(*root).parent_path(), ec);
    ASSERT_FALSE(ec);
    // With 10 MiB free, a 1 MiB setup copy and a 0.5 MiB agent, keep is 2.5 MiB and the filler 7.5
    // MiB: the 2 MiB large file does not fit.
    std::uint64_t keep = std::filesystem::file_size(setup_exe()) + p.contents["bin/" + p.program].size() + 1024 * 1024;
    ASSERT_GT(space.available, keep);
    write_file(filler, std::string(static_cast<std::size_t>(space.available - keep), 'f'));
  }
  const std::string command = p.worker_command("1.0", p.folder_source());
  RunOutput full = run(setup_exe(), command);
  bool named = full.err.find("IO(") != std::string::npos &&
               (full.err.find("112") != std::string::npos || full.err.find("space") != std::string::npos);
  // Clear means exit code 1 with an "Error: " text that also renders an IO error naming either
  // form.
  EXPECT_TRUE(clear_error(full) && named) << full.exit_code << full.err;
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(p.install() / L"docs" / L"big.bin", ec));
  for (const auto& file : files_below(p.publisher_folder()))
    EXPECT_FALSE(file.ends_with(".norvane-part")) << file;
  // Frees the space the filler took; the same command then must succeed.
  std::filesystem::remove(filler);
  RunOutput freed = run(setup_exe(), command);
  EXPECT_EQ(freed.exit_code, 0u) << freed.err;
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  std::string left = left_after_uninstall(p);
  EXPECT_EQ(left, "");
  // What was lost joins the missing and leftover lists directly.
  report("disk full, then space freed", 2, (clear_error(full) && named ? 1 : 0) + (missing.empty() ? 1 : 0),
         missing + left);
}

// A target folder that cannot be written: a clear IO error, and nothing
// written anywhere else.
TEST(DeniedFolder, FailsClearlyAndWritesNothingElsewhere) {
  auto root = mounted(L"NORVANE_FAULT_DENIED_ROOT");
  if (!root) GTEST_SKIP() << "needs the read-only volume of scripts/fault-run.sh";
  MovedProgramFiles program_files(*root);
  ASSERT_TRUE(program_files.moved());
  Package p;
  RunOutput denied = run(setup_exe(), p.worker_command("1.0", p.folder_source()));
  // The failure must be an IO error with the clear-error form.
  EXPECT_TRUE(clear_error(denied) && denied.err.find("IO(") != std::string::npos) << denied.exit_code << denied.err;
  std::string written;
  // Each item found outside the denied folder is named; an empty text means nothing was written
  // elsewhere.
  if (reg_key_exists(true, p.entry())) written += "Uninstall entry ";
  if (reg_string(true, run_key, p.run_value())) written += "Run value ";
  if (std::filesystem::exists(p.link())) written += "shortcut ";
  if (std::filesystem::exists(norvane::special_folder_path(CSIDL_COMMON_STARTMENU) / to_utf16(p.publisher)))
    written += "start-menu folder ";
  EXPECT_EQ(written, "");
  report("target folder denied", 1, clear_error(denied) && written.empty() ? 1 : 0, written);
}

}  // namespace
}  // namespace engine_test
