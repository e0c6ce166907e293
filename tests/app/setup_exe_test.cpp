// setup.exe as a parent, Windows or a deployment tool sees it: exit code,
// standard output and error, and the result file its parent named.
#include <windows.h>

#include <gtest/gtest.h>

#include "io/path.hpp"
#include "io/process_result_pipe.hpp"
#include "testing_support.hpp"
#include "util/strings.hpp"

namespace {

using namespace norvane;
using testing_support::RunOutput;

struct SetupRun {
  RunOutput output;
  ResultMap results;
};

// Runs a copy of setup.exe named `name` with a result file of its own.
SetupRun run_setup_exe(const std::wstring& arguments, bool limited, const std::wstring& name = L"setup.exe") {
  testing_support::TempDir dir;
  std::filesystem::path exe = dir.path() / name;
  std::filesystem::copy_file(NORVANE_SETUP_EXE, exe);
  ProcessResultPipe pipe = create_process_result_pipe();
  SetupRun run{testing_support::run_program(L"\"" + exe.wstring() + L"\" " + arguments, limited), {}};
  run.results = read_process_result(pipe.path());
  return run;
}

TEST(SetupExe, ParseFailuresEndSilentlyWithExitZero) {
  for (const wchar_t* args : {L"-h", L"-V", L"--version", L"--nope", L"--progress-min=x", L"--install"}) {
    SetupRun run = run_setup_exe(args, false);
    EXPECT_EQ(run.output.exit_code, 0u) << to_utf8(args);
    EXPECT_EQ(run.output.out, "") << to_utf8(args);
    EXPECT_EQ(run.output.err, "") << to_utf8(args);
    // Only the completion record: the run ended on its own.
    EXPECT_EQ(run.results, (ResultMap{{"finished", "0"}})) << to_utf8(args);
  }
}

// Without elevation under Wine, "runas" gives a child that is still not
// elevated: it meets the guard pipe of its parent and fails with
// "Insufficient privileges". The restarting process ends as its child did and
// passes the child's error on.
TEST(SetupExe, ElevatedRestartEndsWithTheChildsOutcome) {
  SetupRun run = run_setup_exe(L"--install=nothing --silent --source=C:\\no\\such\\source", true);
  EXPECT_EQ(run.output.exit_code, 1u) << run.output.out << run.output.err;
  EXPECT_NE(run.output.out.find("Starting (and elevating) "), std::string::npos) << run.output.out;
  EXPECT_NE(run.output.out.find("creating semaphore"), std::string::npos) << run.output.out;
  auto err = get_result_value(run.results, "err");
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "IO(Other: Insufficient privileges)");
  EXPECT_EQ(run.output.err, "Error: IO(Other: Insufficient privileges)\n");
}

// An elevation already in progress: the restart fails at once, without asking.
TEST(SetupExe, ElevationGuardRefusesASecondElevation) {
  OwnedHandle guard = create_elevation_semaphore();
  SetupRun run = run_setup_exe(L"--uninstall=backup/1.0", true);
  EXPECT_EQ(run.output.exit_code, 1u);
  EXPECT_EQ(run.output.err, "Error: IO(Other: Insufficient privileges)\n");
  // The result line holds the same diagnostic rendering as standard error.
  EXPECT_EQ(get_result_value(run.results, "err"), "IO(Other: Insufficient privileges)");
  // A failed run that reported its error has finished all the same; the
  // record comes last and carries the exit code.
  EXPECT_EQ(get_result_value(run.results, "finished"), "1");
  EXPECT_EQ(run.output.out.find("creating semaphore"), std::string::npos);
}

TEST(SetupExe, NoTraceLineHoldsASecret) {
  SetupRun run = run_setup_exe(
      L"--install=nothing --source=C:\\none --account=me --password=hunter2 --create-with-token=tok-4242 "
      L"--password \"second secret\"",
      true);
  // The second --password is refused by the parser: nothing runs, nothing shows.
  EXPECT_EQ(run.output.out, "");
  run = run_setup_exe(
      L"--install=nothing --source=C:\\none --account=me --password=\"hunter 2\" --create-with-token=tok-4242", true);
  ASSERT_NE(run.output.out.find("Starting (and elevating) "), std::string::npos) << run.output.out;
  EXPECT_EQ(run.output.out.find("hunter"), std::string::npos) << run.output.out;
  EXPECT_EQ(run.output.out.find("tok-4242"), std::string::npos) << run.output.out;
  EXPECT_NE(run.output.out.find("--account=me --password=******** --create-with-token=********"), std::string::npos)
      << run.output.out;
}

}  // namespace
