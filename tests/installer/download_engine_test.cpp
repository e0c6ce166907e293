// Component, extension and prerequisite downloads: checks before the target
// exists, retries, names sent by the server, and what may run.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>
#include <aclapi.h>
#include <sddl.h>
#include <softpub.h>
#include <wintrust.h>


#include <fstream>
#include <optional>

#include "installer/actions/file_checks.hpp"
#include "installer/actions/file_download.hpp"
#include "installer/actions/prerequisite_steps.hpp"
#include "installer/actions/uninstall_entry.hpp"
#include "installer/plan/step_status.hpp"
#include "installer/plan/worker_plan.hpp"
#include "installer/run/run_plan.hpp"
#include "io/http_client.hpp"
#include "io/path.hpp"
#include "support/engine_test_support.hpp"
#include "test_process.hpp"
#include "util/crypto.hpp"

namespace engine_test {
namespace {

using test_common::threads_of_this_process;

const norvane::RetryPolicy quick{61, std::chrono::milliseconds(0)};

norvane::SharedSource source_on(const std::string& text) { return norvane::shared_package_source(text); }

norvane::Bytes digest_of(const std::string& bytes) {
  auto d = norvane::sha1(norvane::as_bytes_of(bytes));
  return norvane::Bytes(d->begin(), d->end());
}

struct Served {
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  std::filesystem::path install = dir.path() / L"install";
  HttpFixture server{source.root()};
  norvane::SharedPipeline pipeline = std::make_shared<norvane::ChunkPipeline>();

  norvane::ComponentDownload download(const std::string& target, const std::string& expected) {
    return {source_on(server.base()), pipeline, "pkg", "windows.manifest", "1.0", target,
            norvane::ExpectedContent{expected.size(), digest_of(expected)}, install};
  }
};

TEST(ComponentDownload, ChecksSizeAndDigestBeforeTheTargetExists) {
  Served s;
  s.source.add(manifest_json("pkg", "1.0", "P", "T", {{{"files", {{{"targetPath", "bin/big.bin"}}}}}}),
               {{"bin/big.bin", std::string(3 << 20, 'z')}});
  const std::string good(3 << 20, 'z');
  const auto target = s.install / L"bin" / L"big.bin";
  struct Case {
    std::string expected;
    norvane::Error::Kind kind;
  };
  // One byte too many on the server's side, then a changed byte.
  for (const Case& c : {Case{good.substr(1), norvane::Error::Kind::InvalidSize},
                        Case{good.substr(1) + "y", norvane::Error::Kind::InvalidHash}}) {
    int before = s.server.requests("/pkg/v1.0/bin/big.bin");
    auto result = norvane::download_component_file_step(s.download("bin/big.bin", c.expected), quick);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(s.server.requests("/pkg/v1.0/bin/big.bin") - before, 61) << "a first try and 60 retries";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(files_below(s.install), std::vector<std::string>{}) << "no partial file is left";
  }
  ASSERT_TRUE(norvane::download_component_file_step(s.download("bin/big.bin", good), quick));
  EXPECT_EQ(read_file(target), good);
  EXPECT_TRUE(norvane::verify_component_file_step(*s.pipeline, s.install, "bin/big.bin", {good.size(), digest_of(good)}));
  write_file(target, good.substr(1) + "q");
  EXPECT_EQ(norvane::verify_component_file_step(*s.pipeline, s.install, "bin/big.bin", {good.size(), digest_of(good)})
                .error()
                .kind(),
            norvane::Error::Kind::InvalidHash);
}

// Fails every write to a file other than the standard handles while it
// lives, or only those shorter than `shorter_than` (the last, short chunk of
// a body): a disk that fills up under the download.
struct FailingWrites {
  static inline void* real = nullptr;
  static inline DWORD shorter_than = MAXDWORD;
  static BOOL WINAPI write(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
    if (file != GetStdHandle(STD_OUTPUT_HANDLE) && file != GetStdHandle(STD_ERROR_HANDLE) && size < shorter_than) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return reinterpret_cast<decltype(&WriteFile)>(real)(file, data, size, written, overlapped);
  }
};

// A body that fails part-way through, several chunks in: the step fails with
// that failure, the reader stops, only the old file stays, and the next
// download through the same pipeline is whole. A write that fails on the last
// chunk of a body that also fails its checks is the error, whatever the hash
// beside has seen by then.
TEST(ComponentDownload, AFailureMidBodyLeavesTheOldFileAndNoPart) {
  Served s;
  std::string good(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < good.size(); ++i) good[i] = static_cast<char>(i * 13 + i / 4099);
  s.source.add(manifest_json("pkg", "1.0", "P", "T", {{{"files", {{{"targetPath", "a.bin"}}}}}}), {{"a.bin", good}});
  std::string changed = good;
  changed[good.size() / 2] ^= 1;
  const std::string folder = norvane::to_utf8(s.source.root().wstring());
  const norvane::RetryPolicy twice{2, std::chrono::milliseconds(0)};
  enum class Fault { None, Reset, DiskFull, DiskFullAtTheEnd };
  struct Case {
    const char* what;
    bool web;
    std::string expected;
    Fault fault;
    norvane::Error::Kind kind;
  };
  const Case cases[] = {
      {"a byte changed in a middle chunk", false, changed, Fault::None, norvane::Error::Kind::InvalidHash},
      {"a byte changed in a middle chunk", true, changed, Fault::None, norvane::Error::Kind::InvalidHash},
      {"a source shorter than expected", false, good + "xyz", Fault::None, norvane::Error::Kind::InvalidSize},
      {"a source shorter than expected", true, good + "xyz", Fault::None, norvane::Error::Kind::InvalidSize},
      {"a connection reset mid-body", true, good, Fault::Reset, norvane::Error::Kind::Http},
      {"a disk full mid-body", false, good, Fault::DiskFull, norvane::Error::Kind::IO},
      {"a disk full mid-body", true, good, Fault::DiskFull, norvane::Error::Kind::IO},
      {"a disk full at the end of a changed body", false, changed, Fault::DiskFullAtTheEnd, norvane::Error::Kind::IO},
      {"a disk full at the end of a changed body", true, changed, Fault::DiskFullAtTheEnd, norvane::Error::Kind::IO},
      {"a disk full at the end of a short body", false, good + "xyz", Fault::DiskFullAtTheEnd,
       norvane::Error::Kind::IO},
      {"a disk full at the end of a short body", true, good + "xyz", Fault::DiskFullAtTheEnd,
       norvane::Error::Kind::IO},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.what) + (c.web ? " (web)" : " (folder)");
    write_file(s.install / L"a.bin", "old");
    auto download = s.download("a.bin", c.expected);
    download.source = source_on(c.web ? s.server.base() : folder);
    const int before = s.server.requests("/pkg/v1.0/a.bin");
    if (c.fault == Fault::Reset) s.server.cut("/pkg/v1.0/a.bin", 0, 2, 1536 * 1024);
    norvane::VoidResult result;
    {
      std::optional<ImportPatch> patch;
      if (c.fault == Fault::DiskFull || c.fault == Fault::DiskFullAtTheEnd) {
        // Every chunk but the last is 1 MiB whole.
        FailingWrites::shorter_than = c.fault == Fault::DiskFull ? MAXDWORD : 1 << 20;
        patch.emplace("WriteFile", reinterpret_cast<void*>(&FailingWrites::write));
        ASSERT_TRUE(patch->active());
        FailingWrites::real = patch->original();
      }
      result = norvane::download_component_file_step(download, twice);
    }
    ASSERT_FALSE(result) << label;
    EXPECT_EQ(result.error().kind(), c.kind) << label << ": " << result.error().debug();
    if (c.web) {
      EXPECT_EQ(s.server.requests("/pkg/v1.0/a.bin") - before, 2) << label;
    }
    EXPECT_EQ(read_file(s.install / L"a.bin"), "old") << label;
    EXPECT_EQ(files_below(s.install), std::vector<std::string>{"a.bin"}) << label << ": no partial file is left";
  }
  for (const std::string& source : {folder, s.server.base()}) {
    auto download = s.download("a.bin", good);
    download.source = source_on(source);
    ASSERT_TRUE(norvane::download_component_file_step(download, twice)) << source;
    EXPECT_TRUE(read_file(s.install / L"a.bin") == good) << source;
    EXPECT_TRUE(norvane::verify_component_file_step(*s.pipeline, s.install, "a.bin", {good.size(), digest_of(good)}));
  }
}

TEST(ComponentDownload, RetriesAfterServerFailuresAndKeepsAnOldFileUntilTheNewOneIsGood) {
  Served s;
  s.source.add(manifest_json("pkg", "1.0", "P", "T", {{{"files", {{{"targetPath", "a.txt"}}}}}}), {{"a.txt", "new"}});
  write_file(s.install / L"a.txt", "old");
  s.server.fail_next("/pkg/v1.0/a.txt", 2, 500);
  ASSERT_TRUE(norvane::download_component_file_step(s.download("a.txt", "new"), quick));
  EXPECT_EQ(s.server.requests("/pkg/v1.0/a.txt"), 3);
  EXPECT_EQ(read_file(s.install / L"a.txt"), "new");

  s.server.fail_next("/pkg/v1.0/a.txt", 100, 500);
  write_file(s.install / L"a.txt", "old");
  auto failed = norvane::download_component_file_step(s.download("a.txt", "new"), {3, std::chrono::milliseconds(0)});
  EXPECT_FALSE(failed);
  EXPECT_EQ(read_file(s.install / L"a.txt"), "old");
}

TEST(ExtensionDownload, TakesTheFileNameFromTheServerUnlessItLeavesTheFolder) {
  Served s;
  write_file(s.source.root() / L"pkg" / L"extension" / L"vss" / L"2.0" / L"vss-module.dll", "module");
  const norvane::ExpectedContent module_content{std::uint64_t{6}, digest_of("module")};
  norvane::ExtensionDownload download{source_on(s.server.base()), s.pipeline, "pkg", "vss", "windows.manifest", "2.0",
                                      module_content, s.install};
  ASSERT_TRUE(norvane::download_extension_file_step(download, quick));
  EXPECT_EQ(read_file(s.install / L"Extension" / L"vss-module.dll"), "module");

  // A body that fails its check is still traced under the name the server sent,
  // once per attempt, and leaves nothing behind.
  {
    norvane::ExtensionDownload wrong = download;
    wrong.expected = {std::uint64_t{5}, digest_of("modul")};
    CapturedOutput out;
    auto result = norvane::download_extension_file_step(wrong, {2, std::chrono::milliseconds(0)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), norvane::Error::Kind::InvalidSize);
    const std::string line =
        "Copying extension file " + norvane::to_utf8((s.install / L"Extension" / L"vss-module.dll").wstring()) + "\n";
    EXPECT_EQ(out.text(), line + line);
    EXPECT_EQ(read_file(s.install / L"Extension" / L"vss-module.dll"), "module");
    EXPECT_EQ(files_below(s.install), std::vector<std::string>{"Extension/vss-module.dll"});
  }

  for (const char* name : {"..\\\\evil.dll", "../evil.dll", "C:\\\\evil.dll", "CON"}) {
    std::string header = std::string("Content-Disposition: attachment; filename=\"") + name + "\"\r\n";
    s.server.route("/pkg/extension/bad/", [header](const std::string&, std::string& headers, int&) {
      headers += header;
      return std::optional<std::string>("module");
    });
    norvane::ExtensionDownload bad{source_on(s.server.base()), s.pipeline, "pkg", "bad", "windows.manifest", "2.0",
                                   module_content, s.install};
    auto result = norvane::download_extension_file_step(bad, {1, std::chrono::milliseconds(0)});
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind(), norvane::Error::Kind::IO);
    EXPECT_EQ(files_below(s.dir.path() / L"install"), std::vector<std::string>{"Extension/vss-module.dll"}) << name;
    EXPECT_FALSE(std::filesystem::exists(s.dir.path() / L"evil.dll"));
  }
}

// An upgrade writes each file beside its target and moves it over: neither the
// target, the partial file, nor a folder on the way may lead into another
// product's folder. Each such write is refused before anything is fetched or
// written (the extension's name comes with its answer: one request), with
// no retries; staged, a link as the target is refused when the part is put
// in its place (the folders checked once per guard). Wine makes no Windows
// links; a Unix link stands in for one.
TEST(ComponentDownload, NeverWritesThroughALink) {
  struct Case {
    const char* name;
    const wchar_t* link;    // below the test folder
    const wchar_t* target;  // below the other product's folder, "" for the folder
    bool extension;
    int requests;
  };
  const Case cases[] = {
      {"a file link as the target", L"install\\bin\\tool.exe", L"tool.exe", false, 0},
      {"a folder link on the way", L"install\\bin", L"", false, 0},
      {"the install folder a link", L"install", L"", false, 0},
      {"a link as the partial file", L"install\\bin\\tool.exe.norvane-part", L"tool.exe", false, 0},
      {"the Extension folder a link", L"install\\Extension", L"", true, 0},
      {"a link named as the extension file", L"install\\Extension\\vss-module.dll", L"tool.exe", true, 1},
  };
  const norvane::ExpectedContent module_content{std::uint64_t{6}, digest_of("module")};
  for (const Case& c : cases)
  for (bool staged : {false, true}) {
    if (staged && c.extension) continue;
    SCOPED_TRACE(std::string(c.name) + (staged ? ", staged" : ""));
    Served s;
    s.source.add(manifest_json("pkg", "1.0", "P", "T", {{{"files", {{{"targetPath", "bin/tool.exe"}}}}}}),
                 {{"bin/tool.exe", "ours"}});
    write_file(s.source.root() / L"pkg" / L"extension" / L"vss" / L"2.0" / L"vss-module.dll", "module");
    auto other = s.dir.path() / L"Other";
    write_file(other / L"tool.exe", "theirs");
    std::filesystem::create_directories(std::filesystem::path(s.dir.path() / c.link).parent_path());
    test_common::UnixLink link(s.dir.path() / c.link, *c.target ? other / c.target : other);
    ASSERT_TRUE(link.made());

    int before = s.server.requests("/pkg/");
    const norvane::ExtensionDownload extension{source_on(s.server.base()), s.pipeline, "pkg", "vss",
                                               "windows.manifest", "2.0", module_content, s.install};
    auto download = s.download("bin/tool.exe", "ours");
    std::optional<norvane::LinkGuard> guard;
    std::filesystem::path part, target;
    if (staged) {
      if (auto made = norvane::LinkGuard::below(s.install)) guard.emplace(std::move(*made));
      download.guard = guard ? &*guard : nullptr;
      download.keep_part = [&](const std::filesystem::path& p, const std::filesystem::path& t) {
        part = p;
        target = t;
      };
    }
    norvane::VoidResult written = c.extension ? norvane::download_extension_file_step(extension, quick)
                                              : norvane::download_component_file_step(download, quick);
    if (staged && written) {
      // Only the target was in the way: its placement refuses it.
      EXPECT_EQ(std::wstring(c.link), L"install\\bin\\tool.exe");
      auto placer = norvane::LinkGuard::below(s.install);
      ASSERT_TRUE(placer);
      ASSERT_TRUE(placer->make_folder(target.parent_path(), {}));
      written = placer->move_over(part, target);
      before += 1;  // the part's body was fetched
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), norvane::Error::Kind::IO) << written.error().debug();
    EXPECT_NE(written.error().debug().find("refusing "), std::string::npos) << written.error().debug();
    EXPECT_EQ(s.server.requests("/pkg/") - before, c.requests);
    EXPECT_EQ(files_below(other), std::vector<std::string>{"tool.exe"});
    EXPECT_EQ(read_file(other / L"tool.exe"), "theirs");
  }
}

// ---- a package's staging: each check beside the next download ----------

// Calls `on_read` with each piece that ReadFile returns from a file whose
// name ends with `suffix`, on the thread that reads it, while it lives: a
// disk that gives back other bytes than were written, at the moment a test
// needs it.
class PartReads {
 public:
  using Hook = std::function<void(std::span<std::uint8_t>)>;
  PartReads(std::wstring suffix, Hook on_read) : patch_("ReadFile", reinterpret_cast<void*>(&read)) {
    suffix_ = std::move(suffix);
    hook_ = std::move(on_read);
    real_ = patch_.original();
  }
  ~PartReads() { hook_ = {}; }
  bool active() const { return patch_.active(); }

 private:
  static inline void* real_ = nullptr;
  static inline std::wstring suffix_;
  static inline Hook hook_;
  static BOOL WINAPI read(HANDLE file, void* data, DWORD size, DWORD* got, OVERLAPPED* overlapped) {
    BOOL ok = reinterpret_cast<decltype(&ReadFile)>(real_)(file, data, size, got, overlapped);
    if (!ok || !got || *got == 0 || !hook_) return ok;
    wchar_t name[1024];
    DWORD n = GetFinalPathNameByHandleW(file, name, 1024, FILE_NAME_NORMALIZED);
    if (n > 0 && n < 1024 && std::wstring_view(name, n).ends_with(suffix_))
      hook_(std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), *got));
    return ok;
  }
  ImportPatch patch_;
};

// Waits up to 60 s for `ready`.
bool wait_until(const std::function<bool()>& ready) {
  for (int i = 0; i < 6000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}


// Checks end in the order they were started; the first failure is its own
// check's outcome, the checks after it are dropped, and the thread (with the
// pipeline's) is gone once the checks are, even while one is under way.
TEST(FileChecks, TheFirstFailureDropsTheRestAndNothingOutlivesThem) {
  TempDir dir;
  const std::string good(3 << 20, 'g');
  std::string changed = good;
  changed[good.size() - 1] ^= 1;
  const norvane::ExpectedContent expected{good.size(), digest_of(good)};
  for (const auto& [name, bytes] : std::vector<std::pair<std::wstring, std::string>>{
           {L"f0", good}, {L"f1", good}, {L"f2", changed}, {L"f3", good}, {L"f4", "short"}})
    write_file(dir.path() / name, bytes);
  const std::size_t before = threads_of_this_process();
  {
    norvane::FileChecks checks(std::make_shared<norvane::ChunkPipeline>());
    for (std::size_t i = 0; i < 5; ++i) checks.start(i, dir.path() / (L"f" + std::to_wstring(i)), expected);
    EXPECT_TRUE(checks.outcome(0));
    EXPECT_TRUE(checks.outcome(1));
    auto failed = checks.outcome(2);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), norvane::Error::Kind::InvalidHash);
    EXPECT_TRUE(checks.failed());
    for (std::size_t dropped : {3u, 4u, 9u}) {
      auto outcome = checks.outcome(dropped);
      ASSERT_FALSE(outcome) << dropped;
      EXPECT_EQ(outcome.error().io_failure()->kind, norvane::IoKind::Interrupted) << dropped;
    }
  }
  EXPECT_EQ(threads_of_this_process(), before);

  // Dropped while a check waits inside its first read: the end waits for
  // that read, the threads are joined and the file is no longer open.
  std::atomic<bool> reading{false}, release{false};
  {
    PartReads reads(L"f0", [&](std::span<std::uint8_t>) {
      if (reading.exchange(true)) return;
      wait_until([&] { return release.load(); });
    });
    ASSERT_TRUE(reads.active());
    auto checks = std::make_unique<norvane::FileChecks>(std::make_shared<norvane::ChunkPipeline>());
    checks->start(0, dir.path() / L"f0", expected);
    ASSERT_TRUE(wait_until([&] { return reading.load(); }));
    std::thread release_soon([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      release = true;
    });
    checks.reset();
    release_soon.join();
  }
  EXPECT_EQ(threads_of_this_process(), before);
  EXPECT_TRUE(DeleteFileW((dir.path() / L"f0").c_str())) << "no handle of the check is left open";
}

// A package installed for all users at 1.0 from the served source, whose
// plans run in this process.
struct Installed {
  TempDir dir;
  SourceFolder source{dir.path() / L"source"};
  HttpFixture server{source.root()};
  std::string id = unique_name("staged");
  std::string publisher = unique_name("NrTest Staged");
  std::map<std::string, std::string> old_files = {{"data/a.bin", std::string(3 << 20, 'a')},
                                                  {"data/b.bin", std::string(3 << 20, 'b')},
                                                  {"data/c.txt", "c 1.0"}};
  std::filesystem::path install = program_files() / to_utf16(publisher) / L"Product";

  static json files_of(const std::map<std::string, std::string>& contents) {
    json files = json::array();
    for (const auto& [path, bytes] : contents) files.push_back({{"targetPath", path}});
    return files;
  }
  Installed() {
    source.add(manifest_json(id, "1.0", publisher, "Product", {{{"files", files_of(old_files)}}}), old_files);
  }
  ~Installed() {
    (void)norvane::delete_uninstall_entry_step(id + "-entry", true);
    remove_tree(install.parent_path());
  }
  norvane::Result<norvane::Plan> plan(const std::string& version, const norvane::RetryPolicy& retry) {
    norvane::Arguments arguments;
    arguments.source = server.base();
    arguments.silent = true;
    return norvane::plan_installation({}, {{id, version}}, {}, norvane::ui_texts(), arguments,
                                      norvane::shared_package_source(arguments.source), retry);
  }
  // What the 1.0 installation lacks: empty when it is whole.
  std::string lost() const {
    std::string missing;
    std::vector<std::string> expected{"manifest.json"};
    for (const auto& [path, bytes] : old_files) {
      expected.push_back(path);
      if (read_file(install / to_utf16(path)) != bytes) missing += path + " ";
    }
    std::sort(expected.begin(), expected.end());
    if (files_below(install) != expected) missing += "exactly its files ";
    if (read_file(install / L"manifest.json").find("\"1.0\"") == std::string::npos) missing += "kept manifest ";
    if (reg_string(true, uninstall_root + id + "-entry", "DisplayVersion") != "1.0") missing += "Uninstall entry ";
    return missing;
  }
};

// The plan run as a runner runs it; the text of the step that failed.
struct PlanRun {
  norvane::VoidResult result;
  std::string failed_step;
  bool progress_grew = true;
};
PlanRun run_staged(norvane::Plan plan) {
  std::vector<std::string> texts;
  for (const auto& step : plan) texts.push_back(step.description);
  PlanRun run;
  std::size_t finished = 0;
  std::uint64_t last = 0;
  run.result = norvane::run_plan(std::move(plan), [&](const norvane::InstallStep&, std::uint64_t done, std::uint64_t) {
    run.progress_grew = run.progress_grew && done >= last;
    last = done;
    ++finished;
  });
  if (!run.result && finished < texts.size()) run.failed_step = texts[finished];
  return run;
}

// An upgrade whose first file's check (its bytes read back from the disk)
// fails while the next file is being fetched, and one whose next file
// cannot be fetched while that check still runs: either way the run ends with
// the failing step's own error, before anything of the earlier installation
// is touched, and leaves no part file.
TEST(StagedFiles, AFailureBesideTheNextDownloadIsItsOwnStepsAndLeavesTheInstallationWhole) {
  Installed p;
  const norvane::RetryPolicy three{3, std::chrono::milliseconds(0)};
  {
    auto first = p.plan("1.0", three);
    ASSERT_TRUE(first) << first.error().debug();
    auto installed = norvane::run_plan(std::move(*first));
    ASSERT_TRUE(installed) << installed.error().debug();
    ASSERT_EQ(p.lost(), "");
  }
  const std::map<std::string, std::string> new_files = {{"data/a.bin", std::string(3 << 20, 'A')},
                                                        {"data/b.bin", std::string(3 << 20, 'B')},
                                                        {"data/c.txt", "c 2.0"}};
  p.source.add(manifest_json(p.id, "2.0", p.publisher, "Product", {{{"files", Installed::files_of(new_files)}}}),
               new_files);
  const std::string b_url = "/" + p.id + "/v2.0/data/b.bin";
  const std::string c_url = "/" + p.id + "/v2.0/data/c.txt";
  const std::string checking_a = norvane::step_description(norvane::ui_texts(), norvane::UiText::CheckingFile, "data/a.bin");
  const std::string copying_b = norvane::step_description(norvane::ui_texts(), norvane::UiText::CopyingFile, "data/b.bin");

  struct Case {
    const char* what;
    bool check_fails;  // else the next download fails
    // The next download's retries: after a failed check it tries no more,
    // however long its pause.
    norvane::RetryPolicy retry;
  };
  for (const Case& c : {Case{"a check that fails while the next file is fetched", true, {3, std::chrono::seconds(20)}},
                        Case{"a download that fails while a check runs", false, three}}) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> check_read{false}, corrupted{false}, hook_timed_out{false};
    std::thread releaser;
    if (c.check_fails) {
      // The next file's body held half-way until the check has read changed
      // bytes; then its connection is reset.
      p.server.hold(b_url, 0, 1 << 20);
      releaser = std::thread([&] {
        wait_until([&] { return corrupted.load(); });
        p.server.release();
      });
    } else {
      p.server.fail_next(b_url, 3, 500);
    }
    const int b_before = p.server.requests(b_url), c_before = p.server.requests(c_url);
    norvane::VoidResult result;
    PlanRun run;
    {
      // The check of a.bin reads its part while b.bin is fetched: it then
      // sees a changed byte, or waits until b.bin has failed for good.
      PartReads reads(L"a.bin.norvane-part", [&](std::span<std::uint8_t> piece) {
        if (check_read.exchange(true)) return;
        bool overlapped = c.check_fails ? p.server.wait_held(60)
                                        : wait_until([&] { return p.server.requests(b_url) >= b_before + 3; });
        if (!overlapped) hook_timed_out = true;
        if (c.check_fails) piece[piece.size() / 2] ^= 1;
        corrupted = true;
      });
      ASSERT_TRUE(reads.active());
      auto plan = p.plan("2.0", c.retry);
      ASSERT_TRUE(plan) << plan.error().debug();
      run = run_staged(std::move(*plan));
    }
    if (releaser.joinable()) releaser.join();
    EXPECT_FALSE(hook_timed_out) << "the check ran beside the next download";
    ASSERT_FALSE(run.result);
    if (c.check_fails) {
      EXPECT_EQ(run.result.error().kind(), norvane::Error::Kind::InvalidHash) << run.result.error().debug();
      EXPECT_EQ(run.failed_step, checking_a);
      EXPECT_EQ(p.server.requests(b_url), b_before + 1) << "the download cut by the failed check is not tried again";
      EXPECT_EQ(p.server.requests(c_url), c_before) << "nothing is fetched after a failed check";
    } else {
      EXPECT_EQ(run.result.error().kind(), norvane::Error::Kind::IO) << run.result.error().debug();
      EXPECT_EQ(run.failed_step, copying_b);
    }
    EXPECT_TRUE(run.progress_grew);
    EXPECT_EQ(p.lost(), "") << "the earlier installation is whole, with no part file beside it";
  }
  // The same upgrade, nothing in its way, goes through.
  auto plan = p.plan("2.0", three);
  ASSERT_TRUE(plan);
  auto upgraded = norvane::run_plan(std::move(*plan));
  ASSERT_TRUE(upgraded) << upgraded.error().debug();
  for (const auto& [path, bytes] : new_files) EXPECT_TRUE(read_file(p.install / to_utf16(path)) == bytes) << path;
}

// A target named again, alike or in another case and with a trailing dot
// (the same file to Windows, but another part): each is fetched and checked,
// and the installation holds the one file, with no part left beside it.
TEST(StagedFiles, ATargetNamedThriceEndsAsOneFile) {
  Installed p;
  const std::string bytes(2 << 20, 'd');
  json files = json::array(
      {{{"targetPath", "Data/Same.bin"}}, {{"targetPath", "data/same.bin."}}, {{"targetPath", "Data/Same.bin"}}});
  auto manifest = manifest_json(p.id, "1.0", p.publisher, "Product", {{{"files", files}}});
  // Both name the one file of the source, as they do on the machine.
  for (auto& file : manifest["components"][0]["files"]) {
    file["size"] = bytes.size();
    file["sha1"] = sha1_base64(bytes);
  }
  p.source.add(manifest, {{"Data/Same.bin", bytes}, {"data/same.bin.", bytes}});
  auto plan = p.plan("1.0", {1, std::chrono::milliseconds(0)});
  ASSERT_TRUE(plan) << plan.error().debug();
  auto ran = norvane::run_plan(std::move(*plan));
  ASSERT_TRUE(ran) << ran.error().debug();
  auto installed = files_below(p.install);
  ASSERT_EQ(installed.size(), 2u) << "the file and the kept manifest: " << testing::PrintToString(installed);
  EXPECT_TRUE(read_file(p.install / L"data" / L"same.bin") == bytes);
}

// ---- prerequisites ------------------------------------------------------

// Trusts the test root for this user while it lives.
class TrustedTestRoot {
 public:
  TrustedTestRoot() {
    std::string der = read_file(std::filesystem::path(to_utf16(NORVANE_TEST_ROOT_DER)));
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (store_)
      CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                       static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &cert_);
    // Wine keeps a registry store's changes in memory until they are committed;
    // the chain engine reads the registry.
    if (cert_) CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
  }
  ~TrustedTestRoot() {
    if (cert_) CertDeleteCertificateFromStore(cert_);
    if (store_) CertCloseStore(store_, 0);
  }
  bool ok() const { return cert_ != nullptr; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT cert_ = nullptr;
};

TEST(Prerequisite, SavesOnlyASuccessfulAnswerUnderTheFinalAddressName) {
  TempDir dir;
  HttpFixture server(dir.path());
  server.route("/dotnet8/", [](const std::string&, std::string&, int&) { return std::optional<std::string>("payload"); });
  server.route("/files/", [](const std::string&, std::string&, int&) { return std::optional<std::string>("moved"); });
  server.route("/missing/", [](const std::string&, std::string&, int& status) {
    status = 404;
    return std::optional<std::string>("<html>not found</html>");
  });
  auto parent = dir.path() / L"tmp";
  std::filesystem::create_directories(parent);

  auto slot = std::make_shared<norvane::PrerequisiteSlot>();
  ASSERT_TRUE(norvane::download_prerequisite(server.base() + "/dotnet8/?arch=AMD64", slot, parent));
  ASSERT_TRUE(slot->folder);
  const auto folder = *slot->folder;
  EXPECT_EQ(folder.parent_path(), parent) << "a new folder of its own";
  EXPECT_EQ(slot->path, folder / L"tmp.bin");
  EXPECT_EQ(read_file(folder / L"tmp.bin"), "payload");

  ASSERT_TRUE(norvane::download_prerequisite(server.base() + "/files/dotnet-runtime-8.0-win-x64.exe", slot, parent));
  EXPECT_EQ(slot->path, folder / L"dotnet-runtime-8.0-win-x64.exe");
  EXPECT_EQ(read_file(*slot->path), "moved");

  auto refused = norvane::download_prerequisite(server.base() + "/missing/vc_redist.x64.exe", slot, parent);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(std::filesystem::exists(folder / L"vc_redist.x64.exe"));
  EXPECT_EQ(slot->path, folder / L"dotnet-runtime-8.0-win-x64.exe") << "the slot keeps the last good file";

  norvane::cleanup_prerequisite_step(slot);
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the file and its folder go";
}

TEST(Prerequisite, TheFileNameIsTheLastSegmentOfTheFinalAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://h.example/files/dotnet-runtime-8.0-win-x64.exe", "dotnet-runtime-8.0-win-x64.exe"},
      {"https://h.example/vc14/vc_redist.x64.exe?x=1#top", "vc_redist.x64.exe"},
      {"https://h.example/dotnet8/?arch=AMD64", "tmp.bin"},
      {"https://h.example", "tmp.bin"},
      {"https://h.example?name=a.exe", "tmp.bin"},
      {"", "tmp.bin"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(norvane::prerequisite_file_name(url), name) << url;
}

// A redirected download: the content is the final address's.
class RedirectedPrerequisite : public testing::Test {
 protected:
  void SetUp() override {
    server_.route("/dotnet8/", [](const std::string&, std::string& headers, int& status) {
      status = 302;
      headers += "Location: /files/dotnet-runtime-8.0-win-x64.exe\r\n";
      return std::optional<std::string>("");
    });
    server_.route("/files/", [](const std::string&, std::string&, int&) { return std::optional<std::string>("moved"); });
    std::filesystem::create_directories(folder_);
  }
  TempDir dir_;
  HttpFixture server_{dir_.path()};
  std::filesystem::path folder_ = dir_.path() / L"tmp";
  std::shared_ptr<norvane::PrerequisiteSlot> slot_ = std::make_shared<norvane::PrerequisiteSlot>();
};

TEST_F(RedirectedPrerequisite, SavesTheRedirectionsTarget) {
  ASSERT_TRUE(norvane::download_prerequisite(server_.base() + "/dotnet8/?arch=AMD64", slot_, folder_));
  ASSERT_TRUE(slot_->path);
  EXPECT_EQ(slot_->path->parent_path().parent_path(), folder_) << "in a new folder of its own";
  EXPECT_EQ(read_file(*slot_->path), "moved");
  norvane::cleanup_prerequisite_step(slot_);
}

TEST_F(RedirectedPrerequisite, IsNamedFromTheFinalAddress) {
  auto client = norvane::HttpClient::create({});
  auto probe = client->get_whole(server_.base() + "/dotnet8/?arch=AMD64", 1 << 20);
  ASSERT_TRUE(probe);
  if (probe->response.final_url.empty())
    GTEST_SKIP() << "this WinHTTP reports no address after a redirection (Wine)";
  ASSERT_TRUE(norvane::download_prerequisite(server_.base() + "/dotnet8/?arch=AMD64", slot_, folder_));
  ASSERT_TRUE(slot_->folder);
  EXPECT_EQ(slot_->path, *slot_->folder / L"dotnet-runtime-8.0-win-x64.exe");
  norvane::cleanup_prerequisite_step(slot_);
}

// Who may write into a folder: the SIDs of its allowing entries that grant
// any right to write, add, delete or change the folder or what it holds.
std::vector<std::string> writers_of(const std::filesystem::path& folder, bool& inherits) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<std::string> writers;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return {"unreadable"};
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  inherits = !(control & SE_DACL_PROTECTED);
  const ACCESS_MASK writing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                              FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if (!(ace->Mask & writing)) continue;
    LPWSTR sid = nullptr;
    ConvertSidToStringSidW(&ace->SidStart, &sid);
    writers.push_back(norvane::to_utf8(sid ? sid : L"?"));
    LocalFree(sid);
  }
  LocalFree(descriptor);
  std::sort(writers.begin(), writers.end());
  return writers;
}

// The user names the temporary folder (TMP, TEMP), so an elevated run (every
// run here) keeps its installers in the machine's own.
TEST(Prerequisite, TheInstallerFolderIsWritableOnlyByAdministratorsAndSystem) {
  TempDir dir;
  HttpFixture server(dir.path());
  server.route("/vc14/", [](const std::string&, std::string&, int&) { return std::optional<std::string>("exe"); });
  const auto users_temp = dir.path() / L"temp";
  std::filesystem::create_directories(users_temp);
  ScopedEnv tmp(L"TMP", users_temp.wstring()), temp(L"TEMP", users_temp.wstring());
  auto slot = std::make_shared<norvane::PrerequisiteSlot>();
  ASSERT_TRUE(norvane::download_prerequisite(server.base() + "/vc14/vc_redist.x64.exe", slot));
  ASSERT_TRUE(slot->folder);
  const auto folder = *slot->folder;
  wchar_t windows[MAX_PATH];
  ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  EXPECT_EQ(folder.parent_path(), std::filesystem::path(windows) / L"Temp") << "below the machine's temporary folder";
  EXPECT_TRUE(std::filesystem::is_empty(users_temp));
  EXPECT_EQ(slot->path, folder / L"vc_redist.x64.exe");
  // Held open: the folder cannot be renamed away and replaced by another.
  auto moved = folder;
  moved += L"-moved";
  EXPECT_FALSE(MoveFileExW(folder.c_str(), moved.c_str(), 0));
  bool inherits = true;
  auto writers = writers_of(folder, inherits);
  norvane::cleanup_prerequisite_step(slot);
  EXPECT_FALSE(std::filesystem::exists(folder));

  // Wine keeps no security descriptor of a file: it derives one from the
  // Unix mode (the owner's entry reads back as the user's). Check where a
  // folder made with these entries reads them back.
  TempDir probe;
  auto kept = probe.path() / L"probe";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  ASSERT_TRUE(CreateDirectoryW(kept.c_str(), &attributes));
  LocalFree(descriptor);
  bool probe_inherits = true;
  if (writers_of(kept, probe_inherits) != std::vector<std::string>{"S-1-5-18", "S-1-5-32-544"})
    GTEST_SKIP() << "this file system keeps no security descriptors";
  EXPECT_EQ(writers, (std::vector<std::string>{"S-1-5-18", "S-1-5-32-544"}));
  EXPECT_FALSE(inherits) << "nothing comes from the temporary folder's own entries";
}

TEST(Prerequisite, RefusesInstallersWithoutAValidSignature) {
  TempDir dir;
  auto slot_for = [&](const std::filesystem::path& from, const wchar_t* name) {
    auto slot = std::make_shared<norvane::PrerequisiteSlot>();
    slot->path = dir.path() / name;
    std::filesystem::copy_file(from, *slot->path, std::filesystem::copy_options::overwrite_existing);
    return slot;
  };
  auto log = dir.path() / L"log.txt";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  TrustedTestRoot root;
  ASSERT_TRUE(root.ok());

  // Unsigned, signed but changed afterwards, and signed by another signer of a
  // trusted root (whose organisation is the expected name): never started.
  auto unsigned_slot = slot_for(agent_exe(), L"unsigned.exe");
  auto other = slot_for(std::filesystem::path(to_utf16(NORVANE_OTHER_SIGNED_AGENT_EXE)), L"other.exe");
  auto tampered = slot_for(std::filesystem::path(to_utf16(NORVANE_SIGNED_AGENT_EXE)), L"tampered.exe");
  {
    std::fstream f(*tampered->path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x200);
    f.put('\x5a');
  }
  for (const auto& slot : {unsigned_slot, tampered, other}) {
    auto result = norvane::run_prerequisite_installer("/passive", true, slot, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().io_failure()->kind, norvane::IoKind::PermissionDenied) << result.error().debug();
  }
  EXPECT_NE(norvane::run_prerequisite_installer("/passive", true, other, false).error().debug().find("Someone Else"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(log)) << "nothing ran";

  // A file signed by the test root runs where the system trusts that root.
  auto signed_slot = slot_for(std::filesystem::path(to_utf16(NORVANE_SIGNED_AGENT_EXE)), L"signed.exe");
  auto signed_run = norvane::run_prerequisite_installer("/passive /norestart", true, signed_slot, false);
  if (!signed_run && signed_run.error().debug().find("not trusted") != std::string::npos)
    GTEST_SKIP() << "the chain engine does not trust the test root here: " << signed_run.error().debug();
  ASSERT_TRUE(signed_run) << signed_run.error().debug();
  EXPECT_NE(read_file(log).find("|/passive /norestart"), std::string::npos);
}

}  // namespace
}  // namespace engine_test

// WinTrust is delay-loaded: its functions are reached through these slots.
extern "C" void* __imp_WinVerifyTrust;

namespace engine_test {
namespace {

// Replaces the checked installer at the worst moment: right after its
// signature was found good, before it is started.
struct SwapAfterCheck {
  static inline void* real = nullptr;
  static inline std::filesystem::path target, replacement;
  static inline bool swapped = false;
  static LONG WINAPI verify(HWND window, GUID* action, LPVOID data) {
    LONG verdict = reinterpret_cast<decltype(&WinVerifyTrust)>(real)(window, action, data);
    if (static_cast<WINTRUST_DATA*>(data)->dwStateAction == WTD_STATEACTION_VERIFY)
      swapped = CopyFileW(replacement.c_str(), target.c_str(), FALSE) ||
                MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    return verdict;
  }
};

TEST(Prerequisite, TheCheckedInstallerCannotBeSwappedBeforeItRuns) {
  TempDir dir;
  auto log = dir.path() / L"log.txt";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  TrustedTestRoot root;
  ASSERT_TRUE(root.ok());
  auto slot = std::make_shared<norvane::PrerequisiteSlot>();
  slot->path = dir.path() / L"installer.exe";
  std::filesystem::copy_file(std::filesystem::path(to_utf16(NORVANE_SIGNED_AGENT_EXE)), *slot->path);
  const std::string checked = read_file(*slot->path);
  SwapAfterCheck::target = *slot->path;
  SwapAfterCheck::replacement = dir.path() / L"unsigned.exe";
  std::filesystem::copy_file(agent_exe(), SwapAfterCheck::replacement);

  ImportPatch patch(&__imp_WinVerifyTrust, L"wintrust.dll", "WinVerifyTrust",
                    reinterpret_cast<void*>(&SwapAfterCheck::verify));
  ASSERT_TRUE(patch.active());
  SwapAfterCheck::real = patch.original();
  auto result = norvane::run_prerequisite_installer("/passive", true, slot, false);
  if (!result && result.error().debug().find("not trusted") != std::string::npos)
    GTEST_SKIP() << "the chain engine does not trust the test root here: " << result.error().debug();
  EXPECT_FALSE(SwapAfterCheck::swapped) << "the file was replaced between check and run";
  EXPECT_EQ(read_file(*slot->path), checked);
  EXPECT_TRUE(result) << result.error().debug();
}

// However a prerequisite fails (its download, its signature, its run), the
// plan stops before the clean-up step, and dropping the steps still takes the
// download and its folder away.
TEST(Prerequisite, AFailureLeavesTheTemporaryFolderAsItWas) {
  TempDir dir;
  HttpFixture server(dir.path());
  const std::string unsigned_bytes = read_file(agent_exe());
  const std::string signed_bytes = read_file(std::filesystem::path(to_utf16(NORVANE_SIGNED_AGENT_EXE)));
  server.route("/unsigned/", [&](const std::string&, std::string&, int&) { return std::optional(unsigned_bytes); });
  server.route("/signed/", [&](const std::string&, std::string&, int&) { return std::optional(signed_bytes); });
  server.fail_next("/failing/", 1, 500);
  auto log = dir.path() / L"log.txt";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  ScopedEnv exit_env(L"NORVANE_STANDIN_EXIT", L"/passive=5");
  TrustedTestRoot root;
  ASSERT_TRUE(root.ok());
  const auto parent = dir.path() / L"tmp";
  std::filesystem::create_directories(parent);

  const std::pair<const char*, std::string> cases[] = {
      {"error answer", server.base() + "/failing/vc_redist.x64.exe"},
      {"no server", "http://127.0.0.1:1/vc_redist.x64.exe"},
      {"unsigned installer", server.base() + "/unsigned/vc_redist.x64.exe"},
      {"installer that fails", server.base() + "/signed/vc_redist.x64.exe"},
  };
  for (const auto& [name, url] : cases) {
    SCOPED_TRACE(name);
    auto slot = std::make_shared<norvane::PrerequisiteSlot>();
    auto result = norvane::download_prerequisite(url, slot, parent);
    if (result) result = norvane::run_prerequisite_installer("/passive", true, slot, false);
    EXPECT_FALSE(result);
    slot.reset();
    EXPECT_EQ(files_below(parent), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(parent));
  }
}

TEST(Prerequisite, RestartPendingAndAlreadyInstalledCodesAreSuccess) {
  TempDir dir;
  auto log = dir.path() / L"log.txt";
  ScopedEnv log_env(L"NORVANE_STANDIN_LOG", log.wstring());
  auto standin = dir.path() / to_utf16(unique_name("prereq") + ".exe");
  std::filesystem::copy_file(agent_exe(), standin);
  struct Case {
    const wchar_t* exit;
    bool vcruntime;
    bool ok;
  };
  for (const Case& c : {Case{L"/passive=0", false, true}, Case{L"/passive=3010", false, true},
                        Case{L"/passive=1641", false, true}, Case{L"/passive=1638", true, true},
                        Case{L"/passive=1638", false, false}, Case{L"/passive=5", true, false},
                        Case{L"/passive=1", false, false}}) {
    ScopedEnv exit_env(L"NORVANE_STANDIN_EXIT", c.exit);
    auto result = norvane::run_verified_prerequisite(standin, "/passive /norestart", true, c.vcruntime);
    EXPECT_EQ(result.has_value(), c.ok) << norvane::to_utf8(c.exit) << (result ? "" : result.error().debug());
    if (!result) {
      EXPECT_EQ(result.error().kind(), norvane::Error::Kind::IO);
    }
  }
  EXPECT_NE(read_file(log).find("|/passive /norestart"), std::string::npos);
}

}  // namespace
}  // namespace engine_test
