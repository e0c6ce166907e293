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

#include "installer/plan/worker_plan.hpp"
#include "installer/run/run_plan.hpp"
#include "io/command_line.hpp"
#include "io/path.hpp"
#include "io/process_list.hpp"
#include "io/registry.hpp"
#include "io/special_folders.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

void report(const std::string& fault, int runs, int sound, const std::string& lost) {
  std::printf("FAULT|%s|%d|%d|%s\n", fault.c_str(), runs, sound, lost.empty() ? "nothing" : lost.c_str());
  std::fflush(stdout);
}

bool clear_error(const RunOutput& run) {
  return run.exit_code == 1 && run.err.starts_with("Error: ") && run.err.size() > 8;
}

// One package of every kind of step: setup copy, kept manifest, four files
// (one large enough to be caught half-written), registration, startup value,
// shortcut and Uninstall entry.
struct Package {
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  std::filesystem::path log = dir.path() / L"standin.log";
  ScopedEnv log_env{L"NORVANE_STANDIN_LOG", log.wstring()};
  std::string publisher = unique_name("NrFault Pub");
  std::string id = unique_name("pkgfault");
  std::string program = unique_name("faultagent") + ".exe";
  std::string shortcut = "Agent " + id;
  std::map<std::string, std::string> contents;
  std::string manifest_text;
  bool all_users = true;

  explicit Package(const std::string& version = "1.0", std::size_t big = 3 * 1024 * 1024) { add(version, big); }

  void add(const std::string& version, std::size_t big) {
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
    manifest_text = source.add(manifest_json(id, version, publisher, "Product", {agent, docs}), contents);
  }

  std::filesystem::path publisher_folder() const {
    return (all_users ? norvane::program_files_dir() : local_app_data()) / to_utf16(publisher);
  }
  std::filesystem::path install() const { return publisher_folder() / L"Product"; }
  std::string entry() const { return uninstall_root + id + "-entry"; }
  std::string run_value() const { return id + " title service"; }
  std::filesystem::path link() const {
    auto menu = norvane::special_folder_path(all_users ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
    return menu / to_utf16(publisher) / to_utf16(shortcut + ".lnk");
  }
  std::string folder_source() const { return "--source=\"" + to_utf8(source.root().wstring()) + "\""; }
  std::string worker_command(const std::string& version, const std::string& source_arg) const {
    return "--install=" + id + "/" + version + " --silent " + source_arg;
  }

  ~Package() {
    std::error_code ec;
    std::filesystem::remove_all(publisher_folder(), ec);
  }
};

// What a version of the package consists of, kept across the next add().
struct Release {
  std::string version;
  std::map<std::string, std::string> contents;
  std::string manifest_text;
};
Release release_of(const Package& p, const std::string& version) { return {version, p.contents, p.manifest_text}; }

std::string incomplete(const Package& p, const Release& release, bool part_files_allowed = false);

// What is missing or wrong in the installation; empty when it is complete.
std::string incomplete(const Package& p, const std::string& version) {
  return incomplete(p, release_of(p, version));
}

// The same for a given release; `part_files_allowed`: staged part files of a
// killed run may lie beside it.
std::string incomplete(const Package& p, const Release& release, bool part_files_allowed) {
  const std::string& version = release.version;
  std::string missing;
  auto want = [&](bool ok, const std::string& what) {
    if (!ok) missing += (missing.empty() ? "" : ", ") + what;
  };
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : release.contents) {
    expected.push_back("Product/" + path);
    auto file = p.install();
    for (const auto& piece : norvane::split(path, '/')) file /= to_utf16(piece);
    std::error_code ec;
    // The content compared whole: its size and SHA-1 are right with it.
    want(std::filesystem::exists(file, ec) && read_file(file) == bytes, path);
  }
  expected.push_back("Product/manifest.json");
  expected.push_back("setup.exe");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> present;
  for (auto& file : files_below(p.publisher_folder()))
    if (!part_files_allowed || !file.ends_with(".norvane-part")) present.push_back(file);
  want(present == expected, "exactly the package's files (no .norvane-part)");
  want(std::filesystem::exists(p.install() / L"manifest.json") &&
           read_file(p.install() / L"manifest.json") == release.manifest_text,
       "kept manifest");
  want(std::filesystem::exists(p.publisher_folder() / L"setup.exe") &&
           read_file(p.publisher_folder() / L"setup.exe") == read_file(setup_exe()),
       "setup copy");
  const std::string setup_copy = to_utf8((p.publisher_folder() / L"setup.exe").wstring());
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
  for (const auto& [path, bytes] : release.contents) total += bytes.size();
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
  RunOutput removed = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
  std::string left;
  auto gone = [&](bool ok, const std::string& what) {
    if (!ok) left += (left.empty() ? "" : ", ") + what;
  };
  gone(removed.exit_code == 0, "uninstall exit code " + std::to_string(removed.exit_code) + " " + removed.err);
  gone(files_below(p.publisher_folder()) == std::vector<std::string>{"setup.exe"}, "files");
  gone(!std::filesystem::exists(p.install()), "install folder");
  gone(!reg_key_exists(p.all_users, p.entry()), "Uninstall entry");
  gone(!reg_string(p.all_users, run_key, p.run_value()), "Run value");
  gone(!std::filesystem::exists(p.link()), "shortcut");
  gone(!std::filesystem::exists(p.link().parent_path()), "shortcut folder");
  return left;
}

// After a killed run: the same command again must complete, and the
// package's uninstall must then remove everything.
void rerun_complete_then_uninstall(const Package& p, const std::string& command, const std::string& fault) {
  RunOutput second = run(setup_exe(), command);
  EXPECT_EQ(second.exit_code, 0u) << second.out << second.err;
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  std::string left = left_after_uninstall(p);
  EXPECT_EQ(left, "");
  report(fault, 2, second.exit_code == 0 && missing.empty() ? 2 : 1,
         missing + (left.empty() ? "" : " left: " + left));
}

// Polls `started`'s standard output until `prefix` begins its `occurrence`-th line.
bool wait_for_line(const Started& started, const std::string& prefix, int occurrence) {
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
  const char* name;
  const char* line;   // the trace line that begins the step killed
  int occurrence;
  bool half_body;     // over HTTP: the large file held with half its body sent
  // Over HTTP: this file's request held before its body, instead of waiting
  // for the line.
  const char* held = nullptr;
  std::size_t big = 3 * 1024 * 1024;  // the large file's size
};

// Each file is checked (read back) beside the next one's download: the last
// points kill the worker while the large file's check runs, beside the last
// download or awaited by its check step (large enough to be caught there).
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
    {"CheckBesideLastFile", "Copying component file ", 4, false, "docs/readme.txt", 32 * 1024 * 1024},
};

struct KillCase {
  KillPoint point;
  bool http;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.point.name << (c.http ? " over HTTP" : " from a folder"); }

class WorkerKilled : public testing::TestWithParam<KillCase> {};

TEST_P(WorkerKilled, ASecondRunCompletesAndTheUninstallRemovesAll) {
  const KillCase& c = GetParam();
  Package p("1.0", c.point.big);
  std::optional<HttpFixture> server;
  if (c.http) server.emplace(p.source.root());
  const std::string source_arg = c.http ? "--source=" + server->base() : p.folder_source();
  const std::string command = p.worker_command("1.0", source_arg);
  const bool held = c.http && (c.point.half_body || c.point.held);
  if (c.http && c.point.half_body)
    server->hold("/" + p.id + "/v1.0/docs/big.bin", 0, p.contents["docs/big.bin"].size() / 2);
  else if (c.http && c.point.held)
    server->hold("/" + p.id + "/v1.0/" + c.point.held, 0, 0);
  {
    Started worker(setup_exe(), command);
    if (held) ASSERT_TRUE(server->wait_held(120));
    else ASSERT_TRUE(wait_for_line(worker, c.point.line, c.point.occurrence)) << worker.output();
    worker.terminate(0);
    worker.finish();
    if (server) server->release();
  }
  rerun_complete_then_uninstall(p, command,
                                std::string("worker killed: ") + c.point.name + (c.http ? " (HTTP)" : " (folder)"));
}

std::vector<KillCase> kill_cases() {
  std::vector<KillCase> cases;
  for (bool http : {false, true})
    for (const KillPoint& point : kill_points) cases.push_back({point, http});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, WorkerKilled, testing::ValuesIn(kill_cases()),
                         [](const testing::TestParamInfo<KillCase>& info) {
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
    const std::string command = "--silent --source=" + server.base();
    {
      Started parent(setup_exe(), command);
      ASSERT_TRUE(server.wait_held(120));
      std::optional<std::uint32_t> worker;
      if (with_worker) worker = setup_child_of(parent.process_id());
      parent.terminate(0);
      parent.finish();
      server.release();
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
  server.cut(big, 0, 1, p.contents["docs/big.bin"].size() / 2);
  RunOutput once = run(setup_exe(), command);
  EXPECT_EQ(once.exit_code, 0u) << once.err;
  EXPECT_EQ(server.requests(big), 2);
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  report("connection reset once mid-file", 1, once.exit_code == 0 && missing.empty() ? 1 : 0, missing);
  EXPECT_EQ(left_after_uninstall(p), "");

  server.cut(big, 0, -1, p.contents["docs/big.bin"].size() / 2);
  RunOutput always = run(setup_exe(), command);
  EXPECT_TRUE(clear_error(always)) << always.exit_code << always.err;
  EXPECT_EQ(server.requests(big), 2 + 61) << "a first try and 60 retries";
  std::error_code ec;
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
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  void release_after(std::chrono::seconds delay) {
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
  p.add("2.0", 64 * 1024);
  const auto locked = p.install() / L"docs" / L"readme.txt";
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    lock.release_after(std::chrono::seconds(3));
    RunOutput upgrade = run(setup_exe(), p.worker_command("2.0", folder));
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
    RunOutput upgrade = run(setup_exe(), p.worker_command("3.0", folder));
    EXPECT_TRUE(clear_error(upgrade)) << upgrade.exit_code << upgrade.err;
    lock.release();
    RunOutput rerun = run(setup_exe(), p.worker_command("3.0", folder));
    EXPECT_EQ(rerun.exit_code, 0u) << rerun.err;
    std::string missing = incomplete(p, "3.0");
    EXPECT_EQ(missing, "");
    report("locked throughout an upgrade, then a rerun", 2,
           (clear_error(upgrade) ? 1 : 0) + (rerun.exit_code == 0 && missing.empty() ? 1 : 0), missing);
  }
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    lock.release_after(std::chrono::seconds(3));
    std::string left = left_after_uninstall(p);
    lock.join();
    EXPECT_EQ(left, "");
    report("locked for 3 s during a removal", 1, left.empty() ? 1 : 0, left);
  }
  ASSERT_EQ(run(setup_exe(), p.worker_command("3.0", folder)).exit_code, 0u);
  {
    HeldOpen lock(locked);
    ASSERT_TRUE(lock.held());
    auto quiet = reg_string(true, p.entry(), "QuietUninstallString");
    ASSERT_TRUE(quiet);
    auto split = norvane::split_command_line(*quiet);
    RunOutput removal = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
    EXPECT_TRUE(clear_error(removal)) << removal.exit_code << removal.err;
    lock.release();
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
    auto key = norvane::RegistryKey::open(norvane::RegistryRoot::LocalMachine, key_path,
                                          norvane::RegistryView::View64, true);
    if (!key) return;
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
  Package p("1.0", 2 * 1024 * 1024);
  // Room for the setup copy and the small files, not for the large one: the
  // disk fills up in the middle of a component file.
  const auto filler = std::filesystem::path(*root).parent_path() / L"filler.bin";
  {
    std::error_code ec;
    auto space = std::filesystem::space(std::filesystem::path(*root).parent_path(), ec);
    ASSERT_FALSE(ec);
    std::uint64_t keep = std::filesystem::file_size(setup_exe()) + p.contents["bin/" + p.program].size() + 1024 * 1024;
    ASSERT_GT(space.available, keep);
    write_file(filler, std::string(static_cast<std::size_t>(space.available - keep), 'f'));
  }
  const std::string command = p.worker_command("1.0", p.folder_source());
  RunOutput full = run(setup_exe(), command);
  bool named = full.err.find("IO(") != std::string::npos &&
               (full.err.find("112") != std::string::npos || full.err.find("space") != std::string::npos);
  EXPECT_TRUE(clear_error(full) && named) << full.exit_code << full.err;
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(p.install() / L"docs" / L"big.bin", ec));
  for (const auto& file : files_below(p.publisher_folder()))
    EXPECT_FALSE(file.ends_with(".norvane-part")) << file;
  std::filesystem::remove(filler);
  RunOutput freed = run(setup_exe(), command);
  EXPECT_EQ(freed.exit_code, 0u) << freed.err;
  std::string missing = incomplete(p, "1.0");
  EXPECT_EQ(missing, "");
  std::string left = left_after_uninstall(p);
  EXPECT_EQ(left, "");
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
  EXPECT_TRUE(clear_error(denied) && denied.err.find("IO(") != std::string::npos) << denied.exit_code << denied.err;
  std::string written;
  if (reg_key_exists(true, p.entry())) written += "Uninstall entry ";
  if (reg_string(true, run_key, p.run_value())) written += "Run value ";
  if (std::filesystem::exists(p.link())) written += "shortcut ";
  if (std::filesystem::exists(norvane::special_folder_path(CSIDL_COMMON_STARTMENU) / to_utf16(p.publisher)))
    written += "start-menu folder ";
  EXPECT_EQ(written, "");
  report("target folder denied", 1, clear_error(denied) && written.empty() ? 1 : 0, written);
}


// ---- upgrades and reinstalls that fail, are killed or meet each other -----

// The program of the package, and whether its registration marker and a
// running copy (started by its startup value) are there.
std::filesystem::path program_of(const Package& p) { return p.install() / L"bin" / to_utf16(p.program); }

std::string registered_and_running(const Package& p) {
  std::string missing;
  auto marker = norvane::special_folder_path(CSIDL_COMMON_APPDATA) / L"Norvane Example" / to_utf16(p.program + ".registered");
  std::error_code ec;
  if (!std::filesystem::exists(marker, ec)) missing += "registration";
  auto running = norvane::processes_running_from(program_of(p));
  if (!running || running->empty()) missing += std::string(missing.empty() ? "" : ", ") + "running agent";
  return missing;
}

// The retries without their pauses: 61 attempts still, not a minute.
const norvane::RetryPolicy no_pause{61, std::chrono::milliseconds(0)};

// A worker's plan run in this process, as `setup.exe --install=id/version`
// would run it, with `no_pause`.
norvane::VoidResult run_plan_here(const Package& p, const std::string& version, const std::string& source_arg) {
  norvane::Arguments arguments;
  arguments.source = source_arg.substr(source_arg.find('=') + 1);
  if (arguments.source.starts_with('"')) arguments.source = arguments.source.substr(1, arguments.source.size() - 2);
  arguments.silent = true;
  auto plan = norvane::plan_installation({}, {{p.id, version}}, {}, norvane::ui_texts(), arguments,
                                         norvane::shared_package_source(arguments.source), no_pause);
  if (!plan) return norvane::fail(plan.error());
  return norvane::run_plan(std::move(*plan));
}

struct Cause {
  const char* name;
  bool http;
  // Breaks the large file of `version` for every attempt of one run; the
  // returned action mends it.
  std::function<std::function<void()>(Package&, HttpFixture*, const std::string& version)> breaks;
  bool needs_small_volume = false;
};

std::string big_url(const Package& p, const std::string& version) { return "/" + p.id + "/v" + version + "/docs/big.bin"; }

std::filesystem::path big_in_source(const Package& p, const std::string& version) {
  return p.source.root() / to_utf16(p.id) / L"windows.manifest" / L"stable" / to_utf16(version) / L"docs" / L"big.bin";
}

const Cause causes[] = {
    {"Http500", true,
     [](Package& p, HttpFixture* server, const std::string& version) {
       server->fail_next(big_url(p, version), 61, 500);
       return std::function<void()>([] {});
     }},
    {"WrongSha1", true,
     [](Package& p, HttpFixture* server, const std::string& version) {
       auto broken = std::make_shared<bool>(true);
       std::string other = p.contents["docs/big.bin"];
       other[other.size() / 2] ^= 1;
       server->route(big_url(p, version), [broken, other](const std::string&, std::string&, int&) -> std::optional<std::string> {
         if (*broken) return other;
         return std::nullopt;
       });
       return std::function<void()>([broken] { *broken = false; });
     }},
    {"ServerGoneMidBody", true,
     [](Package& p, HttpFixture* server, const std::string& version) {
       server->cut(big_url(p, version), 0, 61, p.contents["docs/big.bin"].size() / 2);
       return std::function<void()>([] {});
     }},
    {"WrongSha1InFolder", false,
     [](Package& p, HttpFixture*, const std::string& version) {
       auto file = big_in_source(p, version);
       std::string good = read_file(file);
       std::string other = good;
       other[other.size() / 2] ^= 1;
       write_file(file, other);
       return std::function<void()>([file, good] { write_file(file, good); });
     }},
    {"DiskFull", false,
     [](Package& p, HttpFixture*, const std::string&) {
       // Room for the small files, not for the large one beside the
       // installed files: the disk fills up while it is staged.
       auto volume = p.publisher_folder().parent_path().parent_path();
       const auto filler = volume / L"filler.bin";
       std::error_code ec;
       auto space = std::filesystem::space(volume, ec);
       std::uint64_t keep = 512 * 1024;
       if (!ec && space.available > keep)
         write_file(filler, std::string(static_cast<std::size_t>(space.available - keep), 'f'));
       return std::function<void()>([filler] { std::filesystem::remove(filler); });
     },
     true},
};

struct FailedRunCase {
  const Cause* cause;
  bool upgrade;  // else a reinstall of the same version
};

void PrintTo(const FailedRunCase& c, std::ostream* os) { *os << c.cause->name << (c.upgrade ? " upgrade" : " reinstall"); }

class FilesThatCannotBeHad : public testing::TestWithParam<FailedRunCase> {};

// An installed package (registered, its agent running from its startup
// value, a shortcut) whose upgrade or reinstall cannot fetch a file: the run
// fails, the installation stays whole and registered, and the same command
// against the mended source completes.
TEST_P(FilesThatCannotBeHad, LeaveTheEarlierInstallationWholeAndTheSameCommandCompletesLater) {
  const FailedRunCase& c = GetParam();
  std::optional<MovedProgramFiles> small_root;
  if (c.cause->needs_small_volume) {
    auto root = mounted(L"NORVANE_FAULT_FULL_ROOT");
    if (!root) GTEST_SKIP() << "needs the small volume of scripts/fault-run.sh";
    small_root.emplace(*root);
    ASSERT_TRUE(small_root->moved());
  }
  ScopedEnv stay(L"NORVANE_STANDIN_STAY", L"600");
  const std::size_t big = c.cause->needs_small_volume ? 4 * 1024 * 1024 : 3 * 1024 * 1024;
  Package p("1.0", big);
  std::optional<HttpFixture> server;
  if (c.cause->http) server.emplace(p.source.root());
  const std::string source_arg = c.cause->http ? "--source=" + server->base() : p.folder_source();
  ASSERT_EQ(run(setup_exe(), p.worker_command("1.0", source_arg)).exit_code, 0u);
  const Release before = release_of(p, "1.0");
  ASSERT_EQ(incomplete(p, before) + registered_and_running(p), "");

  const std::string version = c.upgrade ? "2.0" : "1.0";
  if (c.upgrade) p.add("2.0", big);
  auto mend = c.cause->breaks(p, server ? &*server : nullptr, version);
  auto failed = run_plan_here(p, version, source_arg);
  EXPECT_FALSE(failed);
  std::string lost = incomplete(p, before) + registered_and_running(p);
  EXPECT_EQ(lost, "") << (failed ? "" : failed.error().debug());
  mend();

  RunOutput again = run(setup_exe(), p.worker_command(version, source_arg));
  EXPECT_EQ(again.exit_code, 0u) << again.out << again.err;
  std::string missing = incomplete(p, version);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(left_after_uninstall(p), "");
  report(std::string(c.upgrade ? "upgrade" : "reinstall") + " whose file cannot be had (" + c.cause->name +
             "), then the same command",
         2, (!failed && lost.empty() ? 1 : 0) + (again.exit_code == 0 && missing.empty() ? 1 : 0),
         lost + (missing.empty() ? "" : " after the rerun: " + missing));
}

std::vector<FailedRunCase> failed_run_cases() {
  std::vector<FailedRunCase> cases;
  for (const Cause& cause : causes)
    for (bool upgrade : {true, false}) cases.push_back({&cause, upgrade});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Causes, FilesThatCannotBeHad, testing::ValuesIn(failed_run_cases()),
                         [](const testing::TestParamInfo<FailedRunCase>& info) {
                           return std::string(info.param.cause->name) + (info.param.upgrade ? "Upgrade" : "Reinstall");
                         });

// The same through setup.exe itself, with its real retries: exit code 1 and
// nothing lost, then the same command completes.
TEST(FilesThatCannotBeHad, ASilentUpgradeFailsWithExitCodeOneAndLosesNothing) {
  ScopedEnv stay(L"NORVANE_STANDIN_STAY", L"600");
  Package p;
  HttpFixture server(p.source.root());
  const std::string source_arg = "--source=" + server.base();
  ASSERT_EQ(run(setup_exe(), "--silent " + source_arg).exit_code, 0u);
  const Release before = release_of(p, "1.0");
  p.add("2.0", 64 * 1024);
  server.fail_next(big_url(p, "2.0"), 61, 500);
  RunOutput failed = run(setup_exe(), "--silent " + source_arg);
  EXPECT_TRUE(clear_error(failed)) << failed.exit_code << failed.err;
  std::string lost = incomplete(p, before) + registered_and_running(p);
  EXPECT_EQ(lost, "");
  RunOutput again = run(setup_exe(), "--silent " + source_arg);
  EXPECT_EQ(again.exit_code, 0u) << again.err;
  std::string missing = incomplete(p, "2.0");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(left_after_uninstall(p), "");
  report("silent upgrade, HTTP 500 for good, then the same command", 2,
         (clear_error(failed) && lost.empty() ? 1 : 0) + (again.exit_code == 0 && missing.empty() ? 1 : 0),
         lost + missing);
}

// A registration that fails after the earlier installation was removed, with
// a second package of the source installed: the same silent command later
// brings the package back instead of reporting success without it.
TEST(FailedRegistration, TheSameSilentCommandBringsThePackageBack) {
  Package p;
  Package other;
  // Both packages in one source.
  other.source = SourceFolder(p.source.root());
  other.add("1.0", 1024);
  const std::string command = "--silent " + p.folder_source();
  ASSERT_EQ(run(setup_exe(), command).exit_code, 0u);
  ASSERT_EQ(incomplete(other, "1.0"), "");
  p.add("2.0", 64 * 1024);
  RunOutput failed;
  {
    ScopedEnv exit_env(L"NORVANE_STANDIN_EXIT", L"--install=2");
    failed = run(setup_exe(), command);
  }
  EXPECT_TRUE(clear_error(failed)) << failed.exit_code << failed.err;
  EXPECT_TRUE(reg_key_exists(true, p.entry())) << "the package is still found as installed";
  RunOutput again = run(setup_exe(), command);
  EXPECT_EQ(again.exit_code, 0u) << again.err;
  std::string missing = incomplete(p, "2.0") + incomplete(other, "1.0");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(left_after_uninstall(p), "");
  EXPECT_EQ(left_after_uninstall(other), "");
  report("registration exits 2 during an upgrade, then the same command", 2,
         (clear_error(failed) ? 1 : 0) + (again.exit_code == 0 && missing.empty() ? 1 : 0), missing);
}

// A worker killed while it stages an upgrade leaves the earlier installation
// whole (part files aside); the same command then completes, or the
// package's uninstall removes it with the part files and their folders.
TEST(WorkerKilledWhileStaging, LeavesTheEarlierInstallationAndARerunCompletes) {
  for (bool http : {false, true})
    for (bool rerun : {true, false}) {
      ScopedEnv stay(L"NORVANE_STANDIN_STAY", L"600");
      Package p;
      std::optional<HttpFixture> server;
      if (http) server.emplace(p.source.root());
      const std::string source_arg = http ? "--source=" + server->base() : p.folder_source();
      ASSERT_EQ(run(setup_exe(), p.worker_command("1.0", source_arg)).exit_code, 0u);
      const Release before = release_of(p, "1.0");
      p.add("2.0", 3 * 1024 * 1024);
      const std::string command = p.worker_command("2.0", source_arg);
      if (http) server->hold(big_url(p, "2.0"), 0, p.contents["docs/big.bin"].size() / 2);
      {
        Started worker(setup_exe(), command);
        if (http) ASSERT_TRUE(server->wait_held(120));
        else ASSERT_TRUE(wait_for_line(worker, "Copying component file ", 3)) << worker.output();
        worker.terminate(0);
        worker.finish();
        if (server) server->release();
      }
      std::string lost = incomplete(p, before, true) + registered_and_running(p);
      EXPECT_EQ(lost, "");
      const std::string fault =
          std::string("worker killed while staging an upgrade") + (http ? " (HTTP)" : " (folder)");
      if (!rerun) {
        // The part files are the package's own: they go with it.
        std::string left = left_after_uninstall(p);
        EXPECT_EQ(left, "");
        report(fault + ", then its uninstall", 2, (lost.empty() ? 1 : 0) + (left.empty() ? 1 : 0),
               lost + (left.empty() ? "" : " left: " + left));
        continue;
      }
      RunOutput again = run(setup_exe(), command);
      EXPECT_EQ(again.exit_code, 0u) << again.err;
      std::string missing = incomplete(p, "2.0");
      EXPECT_EQ(missing, "");
      EXPECT_EQ(left_after_uninstall(p), "");
      report(fault, 2, (lost.empty() ? 1 : 0) + (again.exit_code == 0 && missing.empty() ? 1 : 0), lost + missing);
    }
}

// Two silent upgrades started together, round after round: after both the
// package is whole at the new or the old version, and a run that succeeded
// left it installed.
TEST(TwoSetupsAtOnce, NeverLoseThePackage) {
  Package p("1.0", 1024 * 1024);
  HttpFixture server(p.source.root());
  const std::string command = "--silent --source=" + server.base();
  ASSERT_EQ(run(setup_exe(), command).exit_code, 0u);
  int sound = 0;
  std::string lost;
  const int rounds = 3;
  Release old = release_of(p, "1.0");
  for (int round = 1; round <= rounds; ++round) {
    const std::string version = "1." + std::to_string(round);
    p.add(version, 1024 * 1024);
    Started first(setup_exe(), command);
    Started second(setup_exe(), command);
    RunOutput a = first.finish();
    RunOutput b = second.finish();
    std::string now_new = incomplete(p, version);
    std::string now_old = incomplete(p, old);
    old = release_of(p, version);
    bool whole = now_new.empty() || (a.exit_code != 0 && b.exit_code != 0 && now_old.empty());
    EXPECT_TRUE(whole) << "round " << round << ": " << now_new << " | " << a.err << " | " << b.err;
    EXPECT_EQ(a.exit_code, 0u) << a.err;
    EXPECT_EQ(b.exit_code, 0u) << b.err;
    if (whole && a.exit_code == 0 && b.exit_code == 0) ++sound;
    else lost += "round " + std::to_string(round) + ": " + now_new + " ";
  }
  EXPECT_EQ(left_after_uninstall(p), "");
  report("two silent upgrades at once, in rounds", rounds, sound, lost);
}

}  // namespace
}  // namespace engine_test
