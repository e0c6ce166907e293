/*
 * Tests how child processes are started and the result file through which a child reports
 * key=value lines to its parent. create_process_result_pipe makes an empty file in the temporary
 * folder and names it in NR_IPC_PIPE, and the child stub appends lines there. After the child
 * ends, run_and_wait returns its exit code with the file parsed into a ResultMap, and the file is
 * gone. Other tests cover the checks a child makes before appending, worker completion records,
 * argument quoting, masking of secrets in trace lines, the elevation guard pipe and dotnet host
 * commands, several of them by capturing stdout.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>

#include "arguments.hpp"
#include "io/path.hpp"
#include "io/process.hpp"
#include "io/process_result_pipe.hpp"
#include "testing_support.hpp"
#include "util/strings.hpp"

namespace {

using namespace norvane;
using testing_support::capture_stdout;

// The stub's arguments (write=, exit=, sleep=, spawn=, args) decide what each run does.
const std::filesystem::path stub = NORVANE_CHILD_STUB;

void write_text(const std::filesystem::path& path, const std::string& text) {
  // Truncates, so the file holds exactly the given text afterwards.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A line splits at its first '=', so "a=b=c" keeps "b=c". A line without '=' and an empty line are
// skipped, CRLF ends a line like LF, and blanks around names and values stay. A single line that
// is not valid UTF-8 empties the whole map.
TEST(ResultFile, ParsingRules) {
  const std::pair<const char*, ResultMap> cases[] = {
      {"a=b=c\n=x\nnoequals\n\n", {{"a", "b=c"}, {"", "x"}}},
      {"err=one\r\nerr=two\r\n", {{"err", "one\ntwo"}}},
      {"k=v", {{"k", "v"}}},
      {"k=good\nbad=\xff\n", {}},
      {" k = v \n", {{" k ", " v "}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_process_result(text), expected) << text;
  ResultMap map;
  // A second value under the same name is joined to the first with a line break, as in parsing.
  insert_result_value(map, "n", "1");
  insert_result_value(map, "n", "2");
  EXPECT_EQ(get_result_value(map, "n"), "1\n2");
  EXPECT_EQ(get_result_value(map, "m"), std::nullopt);
}

TEST(ResultFile, NameAndVariable) {
  ProcessResultPipe pipe = create_process_result_pipe();
  std::string name = path_to_utf8(pipe.path().filename());
  // The name has a number between a fixed prefix and suffix; the next test shows which forms a
  // child accepts.
  EXPECT_TRUE(name.starts_with("norvane-") && name.ends_with("-process-result.txt")) << name;
  EXPECT_EQ(pipe.path().parent_path(), (temp_dir() / "x").parent_path());
  // The variable must name the same file, so a child started afterwards inherits its location.
  EXPECT_EQ(get_environment_variable(L"NR_IPC_PIPE"), pipe.path().wstring());
  EXPECT_EQ(std::filesystem::file_size(pipe.path()), 0u) << "made empty for the child";
  // An empty file reads as an empty map.
  EXPECT_TRUE(read_process_result(pipe.path()).empty());
}

// Whoever starts the process names the file, and the child may be elevated:
// it appends only to an existing plain file of the parent's name form
// directly in the temporary folder, never through a link, to a read-only file
// or elsewhere; anything else gets nothing and a trace line.
TEST(ResultFile, AChildAppendsOnlyToAResultFileOfTheTemporaryFolder) {
  testing_support::TempDir dir;
  const std::filesystem::path temp = temp_dir();
  auto guarded = dir.path() / L"guarded.txt";
  auto in_temp = [&](const std::string& name) { return temp / to_utf16(name); };
  const std::string number = std::to_string(GetCurrentProcessId());
  // Builds names like "norvane-" + this process id + tail + "-process-result.txt"; digit tails
  // keep the cases apart, while "x" makes the number part non-numeric.
  auto result_name = [&](const char* tail) { return "norvane-" + number + tail + "-process-result.txt"; };
  // The child's trace output.
  auto write_to = [&](const std::filesystem::path& named) {
    // The stub inherits this process's environment, so setting the variable here points it at the
    // planted path; stdout carries the stub's trace lines.
    SetEnvironmentVariableW(L"NR_IPC_PIPE", named.c_str());
    return testing_support::run_program(L"\"" + stub.wstring() + L"\" write=err=redirected", false).out;
  };
  auto keep = [](const std::filesystem::path& at) {
    write_text(at, "keep\n");
    return true;
  };
  struct Case {
    const char* name;
    std::filesystem::path at;
    // plant makes the object at the path and returns false when this system cannot make it, which
    // skips the case with a note.
    std::function<bool(const std::filesystem::path&)> plant;
  };
  const Case cases[] = {
      {"missing", in_temp(result_name("1")), [](const std::filesystem::path&) { return true; }},
      {"symbolic link", in_temp(result_name("2")),
       [&](const std::filesystem::path& at) {
         // Wine answers success and makes nothing: only a link that is there counts.
         CreateSymbolicLinkW(at.c_str(), guarded.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
         // The link counts as made only if the reparse-point attribute is present.
         DWORD attributes = GetFileAttributesW(at.c_str());
         return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
       }},
      // Wine shows a Unix link as the plain file it points to.
      {"Unix link", in_temp(result_name("8")),
       [&](const std::filesystem::path& at) { return test_common::make_unix_link(at, guarded); }},
      {"hard link", in_temp(result_name("3")),
       [&](const std::filesystem::path& at) { return CreateHardLinkW(at.c_str(), guarded.c_str(), nullptr) != 0; }},
      {"folder", in_temp(result_name("4")),
       [](const std::filesystem::path& at) { return std::filesystem::create_directory(at); }},
      {"read-only file", in_temp(result_name("5")),
       [&](const std::filesystem::path& at) { return keep(at) && SetFileAttributesW(at.c_str(), FILE_ATTRIBUTE_READONLY); }},
      {"file elsewhere", dir.path() / L"plain.txt", keep},
      {"the right name in another folder", dir.path() / to_utf16(result_name("6")), keep},
      {"no number", in_temp("norvane--process-result.txt." + number), keep},
      {"eleven digits", in_temp("norvane-1234567890" + number.substr(0, 1) + "-process-result.txt"), keep},
      {"not a number", in_temp(result_name("x")), keep},
      {"another name", in_temp("result-" + number + ".txt"), keep},
  };
  for (const Case& c : cases) {
    write_text(guarded, "keep\n");
    if (!c.plant(c.at)) {
      std::cout << "[  NOTE    ] a " << c.name << " cannot be made here\n";
      continue;
    }
    // symlink_status looks at the link itself, so existed and plain describe what was planted, not
    // what a link points to.
    auto status = std::filesystem::symlink_status(c.at);
    bool existed = std::filesystem::exists(status);
    bool plain = std::filesystem::is_regular_file(status);
    std::string trace_output = write_to(c.at);
    // Every refused case must print the trace line and leave guarded.txt holding "keep\n". It must
    // neither create nor remove the path, and must leave a planted plain file and a folder as they
    // were.
    EXPECT_NE(trace_output.find("no result file, nothing written: "), std::string::npos) << c.name << ": " << trace_output;
    EXPECT_EQ(testing_support::read_file(guarded), "keep\n") << c.name;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(c.at)), existed) << c.name;
    if (plain) {
      EXPECT_EQ(testing_support::read_file(c.at), "keep\n") << c.name;
    }
    if (std::filesystem::is_directory(std::filesystem::symlink_status(c.at))) {
      EXPECT_TRUE(std::filesystem::is_empty(c.at)) << c.name;
    }
    // The read-only flag is cleared so remove can delete the file; errors are ignored because the
    // missing case leaves nothing to remove.
    SetFileAttributesW(c.at.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Wine would remove what the link points to, not the link.
    if (c.name == std::string("Unix link")) test_common::remove_unix_link(c.at);
    std::error_code ec;
    std::filesystem::remove(c.at, ec);
  }

  // The file the parent made gets the line after what it held.
  auto good = in_temp(result_name("7"));
  // The parent-made file is a plain file of the accepted form in the temporary folder, so the
  // child appends its line after "a=1\n".
  write_text(good, "a=1\n");
  std::string trace_output = write_to(good);
  EXPECT_EQ(testing_support::read_file(good), "a=1\nerr=redirected\n");
  EXPECT_EQ(trace_output.find("no result file"), std::string::npos) << trace_output;
  std::filesystem::remove(good);
  // Clears the variable so later children do not inherit a stale file name.
  SetEnvironmentVariableW(L"NR_IPC_PIPE", nullptr);
}

TEST(ChildProcess, ExitCodeAndResultsOfARealChild) {
  // write= arguments append lines in order; "C:\a=b" shows that only the first '=' splits the
  // line, and exit=7 becomes the exit code.
  auto result = run_and_wait(stub, "write=err=first write=configuration=C:\\a=b write=err=second exit=7", false, false);
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(result->exit_code, 7u);
  EXPECT_EQ(result->results, (ResultMap{{"err", "first\nsecond"}, {"configuration", "C:\\a=b"}}));
  // The parent deleted the file after reading it.
  auto path = get_environment_variable(L"NR_IPC_PIPE");
  ASSERT_TRUE(path);
  EXPECT_FALSE(std::filesystem::exists(*path));

  // A value of several lines comes back whole (an error text may hold line
  // breaks).
  auto lines = run_and_wait(stub, quote_argument("write=err=one\ntwo\n") + " write=err=three", false, false);
  ASSERT_TRUE(lines);
  EXPECT_EQ(get_result_value(lines->results, "err"), "one\ntwo\n\nthree");

  // A run that writes nothing gives an empty map.
  auto silent = run_command_and_wait(stub, "exit=0", false, false);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->exit_code, 0u);
  EXPECT_TRUE(silent->results.empty());
}

// A child of this executable proves with its completion record that it
// finished; without it the run failed, whatever its exit code said.
TEST(ChildProcess, WorkerWithoutItsCompletionRecordFailed) {
  // The worker error names the exit code it was given, here 0.
  const std::string early = unfinished_worker_error(0).debug();
  EXPECT_EQ(early, "IO(Other: the worker ended before it finished (exit code 0))");
  struct Case {
    const char* file;
    std::uint32_t exit_code;
    bool finished;
    ResultMap results;
  };
  // Any "finished" line proves completion, whatever its value, and is removed from the results.
  // Without one, the worker error goes into err: appended after what the worker wrote, joined by a
  // line break, or added alone when nothing was written.
  const Case cases[] = {
      {"finished=0\n", 0, true, {}},
      {"configuration=C:\\c.exe\nerr=Unknown\nfinished=1\n", 1, true,
       {{"configuration", "C:\\c.exe"}, {"err", "Unknown"}}},
      {"", 0, false, {{"err", early}}},
      {"configuration=C:\\c.exe\n", 0, false, {{"configuration", "C:\\c.exe"}, {"err", early}}},
      {"err=Unknown\n", 3, false, {{"err", "Unknown\n" + unfinished_worker_error(3).debug()}}},
  };
  for (const Case& c : cases) {
    // The result is built from parsed text, so no child is started; check_worker_finished updates
    // it in place.
    ProcessResult result{c.exit_code, parse_process_result(c.file)};
    check_worker_finished(result);
    EXPECT_EQ(result.finished, c.finished) << c.file;
    EXPECT_EQ(result.results, c.results) << c.file;
  }
}

TEST(ChildProcess, QuotedArgumentsReachTheChildUnchanged) {
  // Each value has blanks, quotes, a trailing backslash, a backslash before a quote followed by
  // option-like text, or non-ASCII letters, and must reach the child as one argument.
  const std::string values[] = {"p w", "say \"hi\" there", "C:\\My Folder\\", "a\\\" --silent", "é ü"};
  std::string line = "args";
  for (const std::string& value : values) line.append(" ").append(quote_argument(value));
  auto result = run_and_wait(stub, line, false, false);
  ASSERT_TRUE(result);
  std::string expected = "args";
  for (const std::string& value : values) expected.append("\n").append(value);
  // The stub reports "args" and then each argument it received under "arg", joined with line
  // breaks.
  EXPECT_EQ(get_result_value(result->results, "arg"), expected);
}

// A child that starts a child of its own still writes to the file its parent
// named (the variable now names the grandchild's file).
TEST(ChildProcess, LinesWrittenAfterStartingAGrandchildReachTheParent) {
  // The quotes keep spawn=... as one argument. The grandchild's write goes to its own file, so
  // only "late" reaches this parent's err.
  auto result = run_and_wait(stub, "\"spawn=write=err=grandchild\" write=err=late exit=1", false, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exit_code, 1u);
  EXPECT_EQ(get_result_value(result->results, "err"), "late");
}

TEST(ChildProcess, StartFailureIsAnIoError) {
  std::string out;
  // A missing program fails to start with an IO error whose detail is NotFound; no exit code is
  // returned.
  auto result = run_and_wait(L"C:\\does\\not\\exist.exe", "x", false, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), Error::Kind::IO);
  EXPECT_TRUE(result.error().debug().starts_with("IO(NotFound")) << result.error().debug();
}

TEST(ChildProcess, TraceLines) {
  std::string out = capture_stdout([] { ASSERT_TRUE(run_and_wait(stub, "exit=0", false, false)); });
  // Two blanks follow "Starting" because the slot where an elevation note goes, as in the next
  // case, is empty.
  EXPECT_EQ(out, "Starting  " + path_to_utf8(stub) + " exit=0\n");
  // Under Wine this process is elevated: no verb and no guard pipe.
  out = capture_stdout([] { ASSERT_TRUE(run_and_wait(stub, "exit=0", true, false)); });
  EXPECT_EQ(out, "Starting (already elevated) " + path_to_utf8(stub) + " exit=0\n");
}

TEST(ChildProcess, SecretsAreMaskedInTraceLines) {
  // Values after --password and --create-with-token are masked with eight stars, whether given
  // after '=', a blank or a tab, quoted or not. A longer option name and an empty value are left
  // as they are. A line that is not valid UTF-8 comes out as a fixed replacement.
  const std::pair<const char*, const char*> cases[] = {
      {"--install=a --password=secret --account=me", "--install=a --password=******** --account=me"},
      {"--password=\"s e \\\"c\" --create-with-token=tok123 --account=me",
       "--password=******** --create-with-token=******** --account=me"},
      {"\"--password=a b\" --x", "--password=******** --x"},
      {"--password secret --create-with-token\ttok", "--password ******** --create-with-token\t********"},
      {"--passwords=x --account=me", "--passwords=x --account=me"},
      {"--password=", "--password="},
      {"bad \xff", "¿¿¿"},
  };
  for (auto [line, masked] : cases) EXPECT_EQ(masked_arguments(line), masked) << line;
  // start_trace_line masks in the same way; its empty first argument leaves the double blank.
  EXPECT_EQ(start_trace_line("", L"C:\\s.exe", "--create-with-token=abc"), "Starting  C:\\s.exe --create-with-token=********");
}

TEST(ElevationGuard, PipeMarksAnElevationInProgress) {
  EXPECT_EQ(std::wstring(elevation_pipe_name()), L"\\\\.\\pipe\\nrshouldbeelevated");
  // The length is checked as well as the text.
  EXPECT_EQ(std::wstring(elevation_pipe_name()).size(), 27u);
  std::string out = capture_stdout([] {
    // Presence is checked, the pipe is made, and its owning handle is dropped at the end of the
    // block; presence must follow the handle, and each check prints its own trace line.
    EXPECT_FALSE(elevation_semaphore_present());
    {
      OwnedHandle guard = create_elevation_semaphore();
      EXPECT_TRUE(guard);
      EXPECT_TRUE(elevation_semaphore_present());
    }
    EXPECT_FALSE(elevation_semaphore_present());
  });
  EXPECT_EQ(out, "semaphore is NOT present\ncreating semaphore\nsemaphore is present\nsemaphore is NOT present\n");
}

TEST(ElevationGuard, PipeWithAClientStillCounts) {
  // The guard's one instance can hold one client; while another process has
  // it open, a second open fails as busy, and the pipe is still there.
  OwnedHandle guard = create_elevation_semaphore();
  // A read-only client connection takes the pipe's one instance; presence must still be reported.
  OwnedHandle client(CreateFileW(elevation_pipe_name(), FILE_GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client);
  EXPECT_TRUE(elevation_semaphore_present());
}

TEST(ChildProcess, DotnetCommand) {
  // With true, the program runs directly. With false, the host runs the .dll of the same name
  // beside it, quoted when its path has blanks and unquoted otherwise.
  auto direct = dotnet_command_for(L"C:\\N\\agent.exe", "--install", true, L"C:\\PF\\dotnet\\dotnet.exe");
  EXPECT_EQ(direct.program, std::filesystem::path(L"C:\\N\\agent.exe"));
  EXPECT_EQ(direct.arguments, "--install");
  auto host = dotnet_command_for(L"C:\\Program Files\\N\\agent.exe", "--install", false, L"C:\\PF\\dotnet\\dotnet.exe");
  EXPECT_EQ(host.program, std::filesystem::path(L"C:\\PF\\dotnet\\dotnet.exe"));
  EXPECT_EQ(host.arguments, "\"C:\\Program Files\\N\\agent.dll\" --install");
  EXPECT_EQ(dotnet_command_for(L"C:\\N\\agent.exe", "", false, L"d.exe").arguments, "C:\\N\\agent.dll");
  // The form without a flag or host gives the program itself here.
  EXPECT_EQ(dotnet_command(L"C:\\N\\agent.exe", "x").program, std::filesystem::path(L"C:\\N\\agent.exe"));
}

TEST(Strings, WideCStringRefusesInteriorNul) {
  EXPECT_EQ(to_wide_cstring("ab é").value(), L"ab é");
  // An interior NUL is refused as InteriorNul instead of cutting the wide string short.
  auto refused = to_wide_cstring(std::string("a\0b", 3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Error::Kind::InteriorNul);
}

}  // namespace
