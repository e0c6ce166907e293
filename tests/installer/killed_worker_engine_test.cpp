// Worker children that die before they finish: killed from outside, they may
// read as exit code 0, and the parent must not take that for success.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "io/command_line.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "io/path.hpp"
#include "io/special_folders.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

const std::string early_end = "the worker ended before it finished";

// As a deployment tool would: TerminateProcess with exit code 0.
void terminate_with_zero(DWORD process_id, const std::string&) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(TerminateProcess(process, 0));
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

// SIGKILL from the Linux side, as a reboot or an out-of-memory kill would.
// The helper signals only this test's own processes: those carrying its mark
// (wine-run.sh gives one to each run, and its Windows children inherit it)
// and its prefix in their environment, and of those the one whose command
// line holds `token`, handed over in two pieces so that the helper's own
// line never holds it whole. Wine starts a Linux program without a handle to
// wait on: the helper writes its report before it signals, so once the
// worker has ended the report is complete.
void kill_with_signal(DWORD process_id, const std::string& token) {
  const std::string name = unique_name("nr-kill");
  // Z: is the Linux root, so the report has a path both sides can name.
  const std::filesystem::path report = std::filesystem::path(L"Z:\\tmp") / to_utf16(name + ".out");
  wchar_t prefix[4096] = {}, mark[256] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096), 0u) << "not run under wine-run.sh";
  ASSERT_GT(GetEnvironmentVariableW(L"NORVANE_TEST_RUN", mark, 256), 0u) << "not run under wine-run.sh";
  std::size_t half = token.size() / 2;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process_id);
  ASSERT_NE(process, nullptr);
  run(std::filesystem::path(L"Z:\\usr\\bin\\python3"),
      std::string("\"") + NORVANE_OWN_PROCESSES_PY + "\" signal --prefix \"" + to_utf8(prefix) + "\" --mark " +
          to_utf8(mark) + " --holds=" + token.substr(0, half) + " --holds=" + token.substr(half) + " --report /tmp/" +
          name + ".out");
  bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process, 0);
  CloseHandle(process);
  EXPECT_TRUE(ended) << "the signal did not end the worker";
  std::error_code ec;
  const std::string signalled = std::filesystem::exists(report, ec) ? read_file(report) : "";
  EXPECT_EQ(std::count(signalled.begin(), signalled.end(), '\n'), 1) << "the processes signalled: " << signalled;
  std::filesystem::remove(report, ec);
}

struct KillPoint {
  const char* name;
  const char* file;  // the request held: a component file, or the manifest
  int skip;          // earlier requests of it answered whole
  bool half;         // half of the body sent before the hold
};

struct KillCase {
  KillPoint point;
  const char* how;
  void (*kill)(DWORD, const std::string&);
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.point.name << " " << c.how; }

std::string case_name(const testing::TestParamInfo<KillCase>& info) {
  return std::string(info.param.point.name) + "_" + info.param.how;
}

class KilledWorker : public testing::TestWithParam<KillCase> {};

// An all-users package of two files and a current-user package: the
// elevated worker is killed, the per-user one must then not start.
TEST_P(KilledWorker, FailsTheSilentRunAndARerunCompletes) {
  const KillCase& c = GetParam();
  TempDir dir;
  SourceFolder source(dir.path() / L"source");
  const std::string publisher = unique_name("NrKill Pub");
  const std::string id = unique_name("pkgkill");
  const std::string user_id = unique_name("pkgkilluser");
  const std::string a(64 * 1024, 'a');
  const std::string b = "b of " + id;
  source.add(manifest_json(id, "1.0", publisher, "Product",
                           {{{"files", {{{"targetPath", "a.txt"}}, {{"targetPath", "b.txt"}}}}}}),
             {{"a.txt", a}, {"b.txt", b}});
  auto user = manifest_json(user_id, "1.0", publisher, "User", {{{"files", {{{"targetPath", "u.txt"}}}}}});
  user["defaultCurrentUser"] = true;
  source.add(user, {{"u.txt", "u"}});
  HttpFixture server(source.root());
  const std::string held = "/" + id + "/v1.0/" + c.point.file;
  server.hold(held, c.point.skip, c.point.half ? a.size() / 2 : 0);

  const auto install = norvane::program_files_dir() / to_utf16(publisher) / L"Product";
  {
    Started parent(setup_exe(), "--silent --source=" + server.base());
    ASSERT_TRUE(server.wait_held(120)) << "the worker never asked for " << held;
    auto worker = setup_child_of(parent.process_id());
    ASSERT_TRUE(worker);
    c.kill(*worker, "--install=" + id + "/1.0");
    server.release();
    RunOutput result = parent.finish();
    EXPECT_EQ(result.exit_code, 1u) << result.out << result.err;
    EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
    EXPECT_NE(result.err.find(early_end), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("--current-user"), std::string::npos) << "no per-user child: " << result.out;
    EXPECT_FALSE(std::filesystem::exists(local_app_data() / to_utf16(publisher)));
  }

  RunOutput rerun = run(setup_exe(), "--silent --source=" + server.base());
  EXPECT_EQ(rerun.exit_code, 0u) << rerun.out << rerun.err;
  EXPECT_EQ(files_below(install), (std::vector<std::string>{"a.txt", "b.txt", "manifest.json"}));
  EXPECT_EQ(read_file(install / L"a.txt"), a);
  EXPECT_EQ(read_file(install / L"b.txt"), b);
  EXPECT_TRUE(std::filesystem::exists(local_app_data() / to_utf16(publisher) / L"User" / L"u.txt"));

  for (auto [all_users, package] : {std::pair{true, id}, std::pair{false, user_id}}) {
    auto quiet = reg_string(all_users, uninstall_root + package + "-entry", "QuietUninstallString");
    ASSERT_TRUE(quiet);
    auto split = norvane::split_command_line(*quiet);
    EXPECT_EQ(run(std::filesystem::path(to_utf16(split.program)), split.arguments).exit_code, 0u);
  }
  std::filesystem::remove_all(norvane::program_files_dir() / to_utf16(publisher));
  std::filesystem::remove_all(local_app_data() / to_utf16(publisher));
}

// The parent fetches each manifest once while it builds its context; the
// worker's own fetch is the second.
const KillPoint kill_points[] = {
    {"BeforeTheFirstStep", "manifest.json", 1, false},
    {"InADownload", "a.txt", 0, true},
    {"BetweenTwoSteps", "b.txt", 0, false},
};

std::vector<KillCase> kill_cases() {
  std::vector<KillCase> cases;
  for (const KillPoint& point : kill_points) {
    cases.push_back({point, "TerminateProcessZero", terminate_with_zero});
    cases.push_back({point, "Signal", kill_with_signal});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, KilledWorker, testing::ValuesIn(kill_cases()), case_name);

// Killed once its completion record is written, a worker has finished: the
// record, not the way the process ended, tells.
TEST(KilledWorkerAfterItsRecord, CountsAsFinished) {
  TempDir dir;
  SourceFolder source(dir.path() / L"source");
  const std::string publisher = unique_name("NrKill Pub");
  const std::string id = unique_name("pkgkilllate");
  source.add(manifest_json(id, "1.0", publisher, "Product", {{{"files", {{{"targetPath", "a.txt"}}}}}}),
             {{"a.txt", "a"}});
  const std::string source_arg = "--source=\"" + to_utf8(source.root().wstring()) + "\"";

  norvane::ProcessResultPipe pipe = norvane::create_process_result_pipe();
  auto worker = norvane::start_process(setup_exe(), "--install=" + id + "/1.0 --current-user --silent " + source_arg,
                                       false, false);
  ASSERT_TRUE(worker);
  bool recorded = false;
  for (int i = 0; i < 1200 && !recorded; ++i) {
    recorded = norvane::get_result_value(norvane::read_process_result(pipe.path()), "finished").has_value();
    if (!recorded) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(recorded);
  // The worker may already be gone; then there is nothing left to kill.
  TerminateProcess(worker->process.get(), 0);
  WaitForSingleObject(worker->process.get(), INFINITE);
  norvane::ProcessResult result{0, norvane::read_process_result(pipe.path())};
  norvane::check_worker_finished(result);
  EXPECT_TRUE(result.finished);
  EXPECT_TRUE(result.results.empty()) << "no err, and the record taken out";

  auto quiet = reg_string(false, uninstall_root + id + "-entry", "QuietUninstallString");
  ASSERT_TRUE(quiet);
  auto split = norvane::split_command_line(*quiet);
  EXPECT_EQ(run(std::filesystem::path(to_utf16(split.program)), split.arguments).exit_code, 0u);
  std::filesystem::remove_all(local_app_data() / to_utf16(publisher));
}

}  // namespace
}  // namespace engine_test
