// The plan as data: texts, weights and order of the steps, and what planning
// refuses before anything is written.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "arguments.hpp"
#include "installer/actions/component_processes.hpp"
#include "installer/actions/component_registration.hpp"
#include "installer/actions/file_removal.hpp"
#include "installer/actions/kept_manifest.hpp"
#include "installer/actions/uninstall_entry.hpp"
#include "installer/plan/removal_plan.hpp"
#include "installer/plan/step_status.hpp"
#include "installer/plan/worker_lists.hpp"
#include "installer/plan/worker_plan.hpp"
#include "installer/run/child_setup.hpp"
#include "installer/run/run_plan.hpp"
#include "io/platform.hpp"
#include "io/registry.hpp"
#include "io/special_folders.hpp"
#include "support/engine_test_support.hpp"

namespace engine_test {
namespace {

// One planned step reduced to what the tests compare, its shown text and its progress weight, so
// that a whole plan can be checked against an expected list with one equality.
struct Row {
  std::string description;
  std::uint32_t weight;
  bool operator==(const Row&) const = default;
};

// Copies each step's description and weight in plan order, leaving out the status and the action,
// which cannot be compared.
std::vector<Row> rows_of(const norvane::Plan& plan) {
  std::vector<Row> rows;
  for (const auto& step : plan) rows.push_back({step.description, step.weight});
  return rows;
}

// Builds the expected text of a step the same way the planner does, from the UI text table and an
// optional name; the table is made once and kept for every later call.
std::string text(norvane::UiText id, std::string_view name = {}) {
  static const auto table = norvane::ui_texts();
  return norvane::step_description(table, id, name);
}

// Arguments for a silent run from a folder source, converted to UTF-8 as the planner expects.
norvane::Arguments arguments_for(const std::filesystem::path& source) {
  norvane::Arguments arguments;
  arguments.source = norvane::to_utf8(source.wstring());
  arguments.silent = true;
  return arguments;
}

// The install part of a plan, with a source of its own as a worker makes one.
norvane::Result<norvane::Plan> plan_of(const std::vector<std::string>& prerequisites,
                                       const std::vector<norvane::PackageRef>& refs,
                                       const std::vector<norvane::PackageExtensionId>& extensions,
                                       const norvane::Arguments& arguments) {
  // The source handed to the planner is built from the same arguments.source, so lookups and
  // planning read the one folder or server under test.
  return norvane::plan_installation(prerequisites, refs, extensions, norvane::ui_texts(), arguments,
                                    norvane::shared_package_source(arguments.source));
}

// Checks that run_plan runs steps in order, stops at the first failure and reports progress only
// after a step succeeds.
TEST(Plan, RunsStepsInOrderAndStopsAtTheFirstFailure) {
  std::vector<int> ran;
  std::vector<std::uint64_t> progress;
  auto status = std::make_shared<const norvane::StepStatus>();
  norvane::Plan plan;
  plan.push_back({"one", status, [&] { ran.push_back(1); return norvane::VoidResult{}; }, 10});
  plan.push_back({"two", status, [&]() -> norvane::VoidResult { ran.push_back(2); return norvane::fail(norvane::Error::invalid_size()); }, 20});
  plan.push_back({"three", status, [&] { ran.push_back(3); return norvane::VoidResult{}; }, 30});
  // The total passed to the callback is the sum of all weights, 10 + 20 + 30 = 60, known before
  // any step runs. Only step one finishes, so the one report is 10; the failing step two reports
  // nothing and step three never runs.
  auto result = norvane::run_plan(std::move(plan), [&](const norvane::InstallStep&, std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(total, 60u);
    progress.push_back(done);
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), norvane::Error::Kind::InvalidSize);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(progress, std::vector<std::uint64_t>{10});
}

// Plans one package of two components against a folder source and compares every step's text and
// weight in order.
TEST(Plan, PackageStepsComeInOrderWithTheirTextsAndWeights) {
  TempDir dir;
  SourceFolder source(dir.path());
  const std::string publisher = unique_name("NrTest Plan");
  auto manifest = manifest_json(
      "planned", "1.0", publisher, "Product",
      {{{"displayName", "Agent"},
        {"autoRegister", true},
        {"isService", true},
        {"isStartup", true},
        {"startMenuShortcut", {{"", "Agent link"}}},
        {"files", {{{"targetPath", "bin/app.exe"}}, {{"targetPath", "bin/lib.dll"}}}}},
       {{"displayName", "Tool"}, {"autoRegister", true}, {"files", {{{"targetPath", "tool.exe"}}}}}});
  // The contents' lengths set the copy weights: 1000, 25 and 1 bytes give weights 1000, 25 and 1.
  // The check weights expected below are a tenth of each size, rounded down: 100, 2 and 0.
  source.add(manifest, {{"bin/app.exe", std::string(1000, 'a')}, {"bin/lib.dll", std::string(25, 'b')},
                        {"tool.exe", "t"}});
  // The files are staged first, each fetched and then each checked, then the
  // setup copy; a program already in place then gets its unregister and stop
  // steps.
  auto install = program_files() / to_utf16(publisher) / L"Product";
  // An older app.exe at the install path makes the planner find an installed program, which is
  // what brings in the two stop and unregister steps for "Agent".
  write_file(install / L"bin" / L"app.exe", "old");

  auto plan = plan_of({}, {{"planned", "1.0"}}, {}, arguments_for(dir.path()));
  // The folder is removed before the assertions, so a failing assertion does not leave the test's
  // files in Program Files.
  std::filesystem::remove_all(program_files() / to_utf16(publisher));
  ASSERT_TRUE(plan) << plan.error().debug();
  using enum norvane::UiText;
  EXPECT_EQ(rows_of(*plan), (std::vector<Row>{
                                {text(CopyingFile, "bin/app.exe"), 1000},
                                {text(CopyingFile, "bin/lib.dll"), 25},
                                {text(CopyingFile, "tool.exe"), 1},
                                {text(CheckingFile, "bin/app.exe"), 100},
                                {text(CheckingFile, "bin/lib.dll"), 2},
                                {text(CheckingFile, "tool.exe"), 0},
                                {text(CopyingInstaller), 629145},
                                {text(StoppingUnregistering, "Agent"), 1024},
                                {text(StoppingUnregistering, "Agent"), 1024},
                                {text(CopyingInstaller), 102},
                                {text(RegisteringService, "Agent"), 10485760},
                                {text(Registering, "Tool"), 10485760},
                                {text(RegisteringStartup, "Agent"), 10240},
                                {text(RegisteringStartMenu, "Agent link"), 10240},
                                {text(RegisteringUninstall), 1048576},
                            }));
  // Every step of the package shares one status; the first one carries the package's title and its
  // tint with alpha 0x40.
  const auto& status = *plan->front().status;
  EXPECT_EQ(status.title, "planned title");
  EXPECT_EQ(status.tint, (norvane::Rgba{0x33, 0x66, 0x99, 0x40}));
}

// With no prerequisites, packages or options the planner returns an empty plan, not an error.
TEST(Plan, AMissingRuntimeGetsThreeStepsAndNoOptionsPlanNothing) {
  auto empty = norvane::plan_operations({}, norvane::ui_texts(), norvane::Arguments{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // A fresh prefix has no .NET; Wine's own vcruntime140.dll counts as installed.
  auto plan = plan_of({"dotnet8", "vcruntime140"}, {}, {}, norvane::Arguments{});
  ASSERT_TRUE(plan);
  using enum norvane::UiText;
  // Only dotnet8 is planned, as three steps; the install step weighs a fifth of the download step
  // and the cleanup step weighs 1.
  EXPECT_EQ(rows_of(*plan), (std::vector<Row>{{text(Downloading), 27262976},
                                              {text(Installing), 27262976 / 5},
                                              {text(CleaningUp), 1}}));
  EXPECT_EQ(plan->front().status->title, ".NET Runtime 8.0");
  // A prerequisite's status has a tint with alpha 0, unlike a package's.
  EXPECT_EQ(plan->front().status->tint.a, 0);
}

// Each case puts one bad value in publisher, target or a file's targetPath; every one must fail
// planning with an IO error of kind InvalidInput.
TEST(Plan, RefusesPathsThatLeaveTheirFolderBeforeWritingAnything) {
  struct Case {
    const char* publisher;
    const char* target;
    const char* target_path;
  };
  // The cases cover "..", drive letters, absolute paths, climbs hidden inside longer paths with
  // either slash, device names such as CON and nul.txt, and a publisher ending in "\\..".
  const Case cases[] = {
      {"..", "Product", "a.txt"},          {"C:", "Product", "a.txt"},       {"Pub", "../Other", "a.txt"},
      {"Pub", "Product", "../../evil.txt"}, {"Pub", "Product", "a/../../b"}, {"Pub", "Product", "C:/evil.txt"},
      {"Pub", "Product", "bin\\..\\..\\x"}, {"Pub", "Product", "CON"},       {"Pub", "Product", "bin/nul.txt"},
      {"Pub", "Product", "/abs.txt"},       {"Pub\\..", "Product", "a.txt"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    SourceFolder source(dir.path());
    // Only the "Pub" cases get a unique publisher; the others keep their literal value, whose
    // folder under Program Files cannot be checked for absence, so the check at the end is skipped
    // for them.
    const std::string publisher = c.publisher == std::string("Pub") ? unique_name("NrTest Unsafe") : c.publisher;
    auto manifest = manifest_json("unsafe", "1.0", publisher, c.target, {{{"files", {{{"targetPath", c.target_path}}}}}});
    // The file itself sits in the source where the server would have it.
    auto version_dir = dir.path() / L"unsafe" / L"windows.manifest" / L"stable" / L"1.0";
    // The size and hash describe an empty file, so the file entry is valid in every other respect
    // and the refusal can only come from the path.
    manifest["components"][0]["files"][0]["size"] = 0;
    manifest["components"][0]["files"][0]["sha1"] = sha1_base64("");
    write_file(version_dir / L"manifest.json", manifest.dump());

    auto plan = plan_of({}, {{"unsafe", "1.0"}}, {}, arguments_for(dir.path()));
    ASSERT_FALSE(plan) << c.publisher << " " << c.target << " " << c.target_path;
    EXPECT_EQ(plan.error().kind(), norvane::Error::Kind::IO);
    EXPECT_EQ(plan.error().io_failure()->kind, norvane::IoKind::InvalidInput) << plan.error().debug();
    if (c.publisher == std::string("Pub")) {
      EXPECT_FALSE(std::filesystem::exists(program_files() / to_utf16(publisher)));
    }
  }
}

// Plans the removal of an installed package and checks each row, from stopping the program to
// removing the uninstall entry.
TEST(Removal, PlansEveryRowAndRemovesTheExtensionFolderEntriesFirst) {
  TempDir dir;
  auto install = dir.path() / L"Product";
  write_file(install / L"bin" / L"app.exe", "x");
  write_file(install / L"Extension" / L"a.bin", "a");
  write_file(install / L"Extension" / L"b.bin", "b");
  auto manifest_text = manifest_json("removed", "1.0", "Pub", "Product",
                                     {{{"displayName", "App"},
                                       {"autoRegister", true},
                                       {"isStartup", true},
                                       {"startMenuShortcut", {{"", "App link"}}},
                                       {"files", {{{"targetPath", "bin/app.exe"}, {"size", 1}, {"sha1", ""}}}}}})
                           .dump();
  auto manifest = norvane::read_package_manifest(manifest_text);
  ASSERT_TRUE(manifest) << manifest.error().debug();
  // The last two arguments are both true here; the rows show files inside Extension removed one by
  // one before the folder itself, then manifest.json, then the uninstall entry last.
  auto plan = norvane::plan_removal(*manifest, install, norvane::ui_texts(), true, true);
  ASSERT_TRUE(plan);
  using enum norvane::UiText;
  EXPECT_EQ(rows_of(*plan), (std::vector<Row>{{text(StoppingUnregistering, "App"), 1048576},
                                              {text(Stopping, "App"), 1048576},
                                              {text(UnregisteringStartup, "App"), 2048},
                                              {text(UnregisteringStartMenu, "App link"), 10240},
                                              {text(RemovingFile, "bin/app.exe"), 1024},
                                              {text(RemovingFile, "Extension\\a.bin"), 1024},
                                              {text(RemovingFile, "Extension\\b.bin"), 1024},
                                              {text(RemovingFile, "Extension"), 1024},
                                              {text(RemovingFile, "manifest.json"), 102},
                                              {text(RemovingUninstall), 102}}));

  // Without the Extension folder and with the program gone: no unregister step.
  std::filesystem::remove(install / L"bin" / L"app.exe");
  // With the last argument false and app.exe deleted, six steps remain, and the first is the plain
  // stop step rather than stop-and-unregister.
  auto upgrade = norvane::plan_removal(*manifest, install, norvane::ui_texts(), true, false);
  ASSERT_TRUE(upgrade);
  EXPECT_EQ(upgrade->size(), 6u);
  EXPECT_EQ(upgrade->front().description, text(Stopping, "App"));
}

// The Run value and the shortcut carry the UI language of the run that made
// them: a removal in another language still finds every one of them.
TEST(Removal, DeletesTheStartupValueAndShortcutsOfEveryLanguage) {
  // A package whose startup value and shortcuts were made under several UI languages; removal must
  // find each variant and leave any other entries in place.
  TempDir dir;
  const std::string id = unique_name("lang");
  const std::string publisher = unique_name("NrTest Lang");
  auto install = dir.path() / L"Product";
  write_file(install / L"bin" / L"app.exe", "x");
  write_file(install / L"tool.exe", "t");
  auto file = [](const char* target) { return json{{"targetPath", target}, {"size", 1}, {"sha1", ""}}; };
  auto manifest = norvane::read_package_manifest(
      manifest_json(id, "1.0", publisher, "Product",
                    {{{"displayName", "{productName} agent"},
                      {"isStartup", true},
                      {"startMenuShortcut", {{"", "Agent"}, {"fr", "Agent fr"}}},
                      {"files", {file("bin/app.exe")}}},
                     // Without a default text a language falls back to the program's path.
                     {{"startMenuShortcut", {{"de", "Werkzeug"}}}, {"files", {file("tool.exe")}}}})
          .dump());
  ASSERT_TRUE(manifest) << manifest.error().debug();

    const std::string entry = uninstall_root + id + "-entry";
  const std::string kept = "NrTest kept " + id;
  {
    auto run = norvane::RegistryKey::create(norvane::RegistryRoot::CurrentUser, run_key, norvane::RegistryView::View64);
    ASSERT_TRUE(run);
    // The two Run values are named after the expanded display name as each language spells the
    // product name; the value named kept must survive the removal.
    for (const std::string& name : {id + " title agent", id + " titre agent", kept}) ASSERT_TRUE(run->set_string(name, "x"));
    ASSERT_TRUE(norvane::RegistryKey::create(norvane::RegistryRoot::CurrentUser, entry, norvane::RegistryView::View64));
  }
  auto menu = norvane::special_folder_path(CSIDL_STARTMENU) / to_utf16(publisher);
  // Agent.lnk and Agent fr.lnk come from the first component's default and French texts; the
  // second component has only a German text, so Werkzeug.lnk and the fallback tool.exe.lnk are
  // both expected.
  const std::vector<std::wstring> links = {L"Agent.lnk", L"Agent fr.lnk", L"Werkzeug.lnk", L"tool.exe.lnk"};
  for (const auto& link : links) write_file(menu / link, "link");
  write_file(menu / L"Other.lnk", "link");

  // The false fourth argument matches the per-user Run key and per-user Start menu used by this
  // test.
  auto plan = norvane::plan_removal(*manifest, install, norvane::ui_texts(), false, false);
  ASSERT_TRUE(plan) << plan.error().debug();
  auto ran = norvane::run_plan(std::move(*plan));
  EXPECT_TRUE(ran) << ran.error().debug();
  EXPECT_FALSE(reg_string(false, run_key, id + " title agent"));
  EXPECT_FALSE(reg_string(false, run_key, id + " titre agent"));
  EXPECT_EQ(reg_string(false, run_key, kept), "x");
  for (const auto& link : links) EXPECT_FALSE(std::filesystem::exists(menu / link)) << norvane::to_utf8(link);
  EXPECT_TRUE(std::filesystem::exists(menu / L"Other.lnk"));

  (void)norvane::RegistryKey::open(norvane::RegistryRoot::CurrentUser, run_key, norvane::RegistryView::View64, true)
      ->delete_value(kept);
  std::filesystem::remove_all(menu);
}

// Builds a plan by hand from the removal steps and checks that it empties the install folder
// completely while the publisher's setup.exe stays.
TEST(Removal, RemovesFilesAndEmptiedFoldersButNeverThePublisherSetup) {
  TempDir dir;
  auto publisher = dir.path() / L"Pub";
  auto install = publisher / L"Product";
  write_file(publisher / L"setup.exe", "setup");
  write_file(install / L"bin" / L"app.exe", "x");
  write_file(install / L"docs" / L"a.txt", "a");
  write_file(install / L"manifest.json", "{}");
  write_file(install / L"Extension" / L"e.bin", "e");
  // What a killed staging left: parts beside the files, in a folder of a
  // file the kept manifest does not know, and of an extension. They go with
  // the kept manifest, and their folders with them.
  for (const wchar_t* part : {L"bin\\app.exe.norvane-part", L"docs\\new\\b.txt.norvane-part",
                              L"Extension\\extension-e.NORVANE-PART", L"c.txt.norvane-part"})
    write_file(install / part, "part");

  norvane::Plan plan;
  auto status = std::make_shared<const norvane::StepStatus>();
  for (const char* file : {"bin/app.exe", "docs/a.txt"})
    plan.push_back({"", status, [install, file] { return norvane::remove_file_step(install, file); }, 1});
  // The Extension folder is removed through its own steps, with "{}" as the kept manifest text.
  norvane::add_path_removal_steps(plan, status, "{}", install, L"Extension");
  // The kept manifest is removed last, after the files it lists, together with the leftover parts.
  plan.push_back({"", status, [install] { return norvane::remove_manifest_step(install); }, 1});
  ASSERT_TRUE(norvane::run_plan(std::move(plan)));
  EXPECT_FALSE(std::filesystem::exists(install));
  EXPECT_EQ(files_below(publisher), std::vector<std::string>{"setup.exe"});

  // A kept manifest edited to point outside its folder removes nothing there.
  write_file(dir.path() / L"outside.txt", "keep");
  // A targetPath that climbs out of the install folder fails the step, and the file it names
  // outside is not touched.
  auto escaped = norvane::remove_file_step(install, "../../outside.txt");
  EXPECT_FALSE(escaped);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / L"outside.txt"));
}

// A removal led by a folder the user controls must not reach another
// product's files through a link: each such path is refused at once (no
// retries) with an IO error naming it, and nothing it leads to is deleted.
// Wine makes no Windows links; a Unix link in the prefix stands in for one.
TEST(Removal, NeverDeletesThroughALink) {
  using Remove = std::function<norvane::VoidResult(const std::filesystem::path& install)>;
  // One removal entry point per case; link is the path made a link, target the thing it points to,
  // and removed the path the error must name.
  struct Case {
    const char* name;
    const wchar_t* link;    // below the publisher folder
    const wchar_t* target;  // below the other product's folder
    const wchar_t* removed; // the path the error names, below the publisher folder
    Remove remove;
  };
  auto file = [](const char* target) {
    return [target](const std::filesystem::path& install) { return norvane::remove_file_step(install, target); };
  };
  const Case cases[] = {
      {"a file link", L"Product\\bin\\tool.exe", L"tool.exe", L"Product\\bin\\tool.exe", file("bin/tool.exe")},
      {"a folder link on the way", L"Product\\bin", L"", L"Product\\bin\\data.txt", file("bin/data.txt")},
      {"the install folder a link", L"Product", L"", L"Product\\data.txt", file("data.txt")},
      {"an empty folder link", L"Product\\cache", L"empty", L"Product\\cache",
       [](const std::filesystem::path& install) { return norvane::remove_with_retry(install, L"cache"); }},
      {"the Extension folder a link", L"Product\\Extension", L"ext", L"Product\\Extension",
       [](const std::filesystem::path& install) {
         norvane::Plan plan;
         norvane::add_path_removal_steps(plan, std::make_shared<const norvane::StepStatus>(), "{}", install,
                                         L"Extension");
         return norvane::run_plan(std::move(plan));
       }},
      {"the kept manifest a link", L"Product\\manifest.json", L"data.txt", L"Product\\manifest.json",
       [](const std::filesystem::path& install) { return norvane::remove_manifest_step(install); }},
      {"a leftover part file a link", L"Product\\bin\\tool.exe.norvane-part", L"tool.exe",
       L"Product\\bin\\tool.exe.norvane-part",
       [](const std::filesystem::path& install) { return norvane::remove_manifest_step(install); }},
  };
  // Also below folders too long for Wine to tell a final path, where the
  // file's name within its volume is checked instead.
  auto check = [&](const Case& c, bool long_path) {
    // Each case runs twice, once with short paths and once with paths over 270 characters.
    SCOPED_TRACE(std::string(c.name) + (long_path ? " (long path)" : ""));
    TempDir dir;
    // The other product's folder as long: no final path on either side.
    const auto deep = dir.path() / std::wstring(long_path ? 240 : 1, L'd');
    struct Removed {
      std::filesystem::path tree;
      ~Removed() { remove_tree(tree); }
    } removed_deep{deep};
    auto other = deep / L"Other";
    for (const wchar_t* name : {L"tool.exe", L"data.txt", L"ext\\e.bin"}) write_file(other / name, "theirs");
    std::filesystem::create_directories(other / L"empty");
    auto publisher = deep / L"Pub";
    if (long_path) {
      ASSERT_GT((publisher / L"Product").native().size(), 270u);
    }
    auto install = publisher / L"Product";
    std::filesystem::create_directories(std::filesystem::path(publisher / c.link).parent_path());
    write_file(publisher / L"setup.exe", "setup");
    const std::wstring_view link(c.link);
    // A kept manifest is written unless the case's link is the install folder itself or the
    // manifest, since writing it then would go through the link.
    if (link != L"Product" && !link.ends_with(L"manifest.json")) write_file(install / L"manifest.json", "{}");
    // Removed before its folder: a Windows call on it would act on its target.
    test_common::UnixLink made(publisher / c.link, *c.target ? other / c.target : other);
    ASSERT_TRUE(made.made());

    // Each entry point must fail with an IO error naming the linked path below the publisher
    // folder, and the other product's three files and its empty folder must all remain.
    auto removed = c.remove(install);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind(), norvane::Error::Kind::IO);
    EXPECT_NE(removed.error().debug().find(norvane::to_utf8((publisher / c.removed).wstring())), std::string::npos)
        << removed.error().debug();
    EXPECT_EQ(files_below(other), (std::vector<std::string>{"data.txt", "ext/e.bin", "tool.exe"}));
    EXPECT_TRUE(std::filesystem::is_directory(other / L"empty"));
  };
  for (bool long_path : {false, true})
    for (const Case& c : cases) check(c, long_path);

  // A link to a file of the package's own: whatever becomes of the link, the
  // file it points to stays until its own step.
  TempDir dir;
  // real.dll must still hold its content after its alias is removed, whatever that removal
  // returns.
  auto install = dir.path() / L"Product";
  write_file(install / L"real.dll", "real");
  test_common::UnixLink alias(install / L"alias.dll", install / L"real.dll");
  ASSERT_TRUE(alias.made());
  (void)norvane::remove_file_step(install, "alias.dll");
  EXPECT_EQ(read_file(install / L"real.dll"), "real");
}

// A file opened with share mode 0 cannot be deleted: removal gives up after its 3 attempts 10 ms
// apart, then succeeds once the handle is closed.
TEST(Removal, ALockedFileFailsAfterItsAttemptsAndGoesOnceReleased) {
  TempDir dir;
  auto file = dir.path() / L"sub" / L"locked.txt";
  write_file(file, "x");
  HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  auto locked = norvane::remove_with_retry(dir.path(), L"sub\\locked.txt", {3, std::chrono::milliseconds(10)});
  EXPECT_FALSE(locked);
  EXPECT_EQ(locked.error().kind(), norvane::Error::Kind::IO);
  CloseHandle(lock);
  EXPECT_TRUE(norvane::remove_with_retry(dir.path(), L"sub\\locked.txt", {3, std::chrono::milliseconds(10)}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"sub"));
  // Removing the last file also removes its emptied folders up to and including the base folder
  // passed in.
  EXPECT_FALSE(std::filesystem::exists(dir.path())) << "the emptied base goes too";
  // Recreated so that TempDir finds its folder when it is cleaned up.
  std::filesystem::create_directories(dir.path());
}

// Replaces CreateToolhelp32Snapshot: it sets ERROR_ACCESS_DENIED and returns INVALID_HANDLE_VALUE,
// as a failed snapshot does.
HANDLE WINAPI denied_snapshot(DWORD, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

TEST(Removal, AProcessListThatCannotBeTakenFailsTheStopStep) {
  TempDir dir;
  auto program = dir.path() / L"app.exe";
  write_file(program, "x");
  ImportPatch patch("CreateToolhelp32Snapshot", reinterpret_cast<void*>(&denied_snapshot));
  ASSERT_TRUE(patch.active());
  // Without a process list the stop step fails with PermissionDenied instead of reporting that
  // nothing was running.
  auto stopped = norvane::kill_processes_step(program);
  ASSERT_FALSE(stopped) << "the program may still run";
  EXPECT_EQ(stopped.error().io_failure()->kind, norvane::IoKind::PermissionDenied) << stopped.error().debug();
  // The upgrade's own stop step never fails.
  EXPECT_TRUE(norvane::kill_component_processes_step(program));
}

// Exit code 0 gives no error; 100, 101 and 102 map to hash, size and authorization errors; any
// other code, 7 here, maps to Unknown.
TEST(Removal, ExitCodesOfComponentsMapToErrors) {
  using K = norvane::Error::Kind;
  EXPECT_FALSE(norvane::exit_code_error(0));
  EXPECT_EQ(norvane::exit_code_error(100)->kind(), K::InvalidHash);
  EXPECT_EQ(norvane::exit_code_error(101)->kind(), K::InvalidSize);
  EXPECT_EQ(norvane::exit_code_error(102)->kind(), K::Unauthorized);
  EXPECT_EQ(norvane::exit_code_error(7)->kind(), K::Unknown);
}

TEST(UninstallEntry, VersionNumbersSizeAndScope) {
  // The two files total 1048000 + 575 = 1048575 bytes, which is 1023 whole KiB, the EstimatedSize
  // expected below.
  auto base = norvane::read_package_manifest(manifest_json("entry", "10.3.20709", "Pub", "P",
                                                           {{{"files", {{{"targetPath", "a"}, {"size", 1048000}, {"sha1", ""}},
                                                                         {{"targetPath", "b"}, {"size", 575}, {"sha1", ""}}}}}})
                                                 .dump());
  ASSERT_TRUE(base);
  auto find = [](const std::vector<norvane::RegistryValue>& values, const std::string& name) {
    for (const auto& v : values)
      if (v.name == name) return std::optional(v.data);
    return std::optional<std::variant<std::string, std::uint32_t>>();
  };
  // Version 10.3.20709 gives major 10 and minor 3. With the fourth argument false the uninstall
  // line gains --current-user, and no Contact value is written; DisplayName comes first.
  auto values = norvane::uninstall_entry_values(*base, L"C:\\Pub", L"C:\\Pub\\P", false, "20240102");
  EXPECT_EQ(find(values, "VersionMajor"), (std::variant<std::string, std::uint32_t>(10u)));
  EXPECT_EQ(find(values, "VersionMinor"), (std::variant<std::string, std::uint32_t>(3u)));
  EXPECT_EQ(find(values, "EstimatedSize"), (std::variant<std::string, std::uint32_t>(1023u)));
  EXPECT_EQ(find(values, "UninstallString"),
            (std::variant<std::string, std::uint32_t>("C:\\Pub\\setup.exe  --uninstall=entry/10.3.20709 --current-user")));
  EXPECT_FALSE(find(values, "Contact"));
  EXPECT_EQ(values.front().name, "DisplayName");

  auto letters = *base;
  // A version with no leading numbers yields no major or minor values, and with the fourth
  // argument true the line has no --current-user.
  letters.version = "abc";
  auto none = norvane::uninstall_entry_values(letters, L"C:\\Pub", L"C:\\Pub\\P", true, "20240102");
  EXPECT_FALSE(find(none, "VersionMajor"));
  EXPECT_FALSE(find(none, "VersionMinor"));
  EXPECT_EQ(find(none, "UninstallString"),
            (std::variant<std::string, std::uint32_t>("C:\\Pub\\setup.exe  --uninstall=entry/abc")));
}

TEST(ChildSetup, SplitsTheProgressAndWritesTheFragmentsInOrder) {
  // The expected shares are whole percentages rounded down, as the 66 of the third case shows.
  EXPECT_EQ(norvane::elevated_share(0, 1, 0, 2), 50u);
  EXPECT_EQ(norvane::elevated_share(0, 0, 0, 1), 0u);
  EXPECT_EQ(norvane::elevated_share(2, 0, 2, 1), 66u);

  norvane::InstallerContext context;
  context.source = "https://example.test/packages";
  context.channel = norvane::Channel::Testing;
  context.account = "alice";
  context.password = "p w";
  context.token = "tok";
  context.override_account = true;
  context.selected_extensions = {{"agent", "vss"}, {"other", "x"}, {"agent", "sql"}};
  norvane::PackageManifest agent;
  agent.id = "agent";
  agent.version = "1.2";
  agent.components.push_back({});
  agent.components.back().register_account = true;
  norvane::Prerequisite dotnet;
  dotnet.id = "dotnet8";
  // Fragments come in a fixed order: progress range, source, channel, prerequisites, extensions,
  // packages, account options, then --silent. Only agent's extensions are passed, sorted as sql
  // then vss, and other:x is dropped.
  EXPECT_EQ(norvane::child_argument_line({dotnet}, {agent}, true, 0, 50, context, true),
            " --progress-min=0 --progress-max=50 --source=https://example.test/packages --channel=testing"
            " --install-prerequisites=dotnet8 --install-extensions=agent:sql,agent:vss --install=agent/1.2"
            " --password=\"p w\" --create-with-token=tok --account=alice --override-account --silent");
  // Without register_account the password, token and account options are gone; the false second
  // argument adds --current-user and the false last argument drops --silent.
  agent.components.back().register_account = false;
  EXPECT_EQ(norvane::child_argument_line({}, {agent}, false, 50, 100, context, false),
            " --progress-min=50 --progress-max=100 --source=https://example.test/packages --channel=testing"
            " --current-user --install-extensions=agent:sql,agent:vss --install=agent/1.2");

  // A folder source with a blank reaches the child whole, as Windows splits the line.
  context.source = "C:\\My Packages\\backup";
  // A source containing a blank is quoted, and the line, split the way Windows splits it, parses
  // back to the same source with --silent still set.
  std::string line = norvane::child_argument_line({}, {agent}, false, 0, 100, context, true);
  EXPECT_NE(line.find(" --source=\"C:\\My Packages\\backup\" "), std::string::npos) << line;
  int count = 0;
  LPWSTR* items = CommandLineToArgvW(to_utf16("setup.exe" + line).c_str(), &count);
  ASSERT_NE(items, nullptr);
  std::vector<std::wstring> args(items, items + count);
  LocalFree(items);
  auto parsed = norvane::parse_arguments(args);
  ASSERT_TRUE(parsed) << line;
  EXPECT_EQ(parsed->source, context.source);
  EXPECT_TRUE(parsed->silent);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Counts the HTTP sessions this process opens while it lives.
}  // namespace
}  // namespace engine_test

// WinHTTP is delay-loaded: its functions are reached through these slots.
extern "C" void* __imp_WinHttpOpen;

namespace engine_test {
namespace {

// Counts the HTTP sessions opened while a test runs: open increments the counter and then forwards
// to the real WinHttpOpen, so real must be set before the first call.
struct CountedSessions {
  static inline void* real = nullptr;
  static inline int opened = 0;
  static void* WINAPI open(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                           DWORD flags) {
    ++opened;
    using Open = void*(WINAPI*)(const wchar_t*, DWORD, const wchar_t*, const wchar_t*, DWORD);
    return reinterpret_cast<Open>(real)(agent, access, proxy, bypass, flags);
  }
};

// Plans and runs one package with an extension from a web source and checks where the extension's
// step lands, what it weighs and that one HTTP session serves everything.
TEST(Plan, ChosenExtensionsAreStagedWithTheirPackageAndLandInTheExtensionFolder) {
  TempDir dir;
  SourceFolder source(dir.path());
  const std::string publisher = unique_name("NrTest Ext");
  source.add(manifest_json("extpkg", "1.0", publisher, "Product", {{{"files", {{{"targetPath", "a.txt"}}}}}}),
             {{"a.txt", "a"}});
  write_file(dir.path() / L"extpkg" / L"extension" / L"vss" / L"2.0" / L"vss.dll", "module");
  nlohmann::json extensions = {
      {"vss", {{"title", {{"", "Shadow copies"}}}, {"description", {{"", "d"}}}, {"version", "2.0"},
               {"color", "#00ff00"}, {"sha1", sha1_base64("module")}, {"size", 6}}},
      {"sql", {{"title", {{"", "SQL"}}}, {"description", {{"", "d"}}}, {"version", "1.0"}}}};
  write_file(dir.path() / L"extpkg" / L"extensions.json", extensions.dump());
  HttpFixture server(dir.path());

  norvane::Arguments arguments;
  arguments.source = server.base();
  arguments.silent = true;
  arguments.current_user = true;
  arguments.install = "extpkg";
  // other:x names a package that is not installed and is ignored; sql is offered but not chosen,
  // so it gets no step.
  arguments.install_extensions = "extpkg:vss,other:x";
  // Every WinHttpOpen made in this process goes through the counter while the patch is active;
  // real is taken from the patch right after.
  ImportPatch patch(&__imp_WinHttpOpen, L"winhttp.dll", "WinHttpOpen", reinterpret_cast<void*>(&CountedSessions::open));
  ASSERT_TRUE(patch.active());
  CountedSessions::real = patch.original();
  CountedSessions::opened = 0;
  // As a worker runs: the lists, then the plan, then its steps.
  auto lists = norvane::build_worker_lists(arguments);
  ASSERT_EQ(lists.install_refs.size(), 1u);
  EXPECT_EQ(lists.install_refs[0].version, "1.0");
  auto plan = norvane::plan_operations(lists, norvane::ui_texts(), arguments);
  // The lists are emptied before the plan runs, so the run can take nothing from them.
  lists = {};
  ASSERT_TRUE(plan) << plan.error().debug();
  // Right after the package's own file and its check, before its setup copy
  // and removal.
  ASSERT_GE(plan->size(), 4u);
  EXPECT_EQ((*plan)[0].description, text(norvane::UiText::CopyingFile, "a.txt"));
  EXPECT_EQ((*plan)[1].description, text(norvane::UiText::CheckingFile, "a.txt"));
  const auto& staged = (*plan)[2];
  EXPECT_EQ(staged.description, text(norvane::UiText::CopyingFile, "Shadow copies"));
  // The extension's step weighs its listed size of 6, and its status carries its own title and the
  // green of #00ff00 with alpha 0x40.
  EXPECT_EQ(staged.weight, 6u);
  EXPECT_EQ(*staged.status, (norvane::StepStatus{"Shadow copies", "Shadow copies", {0, 0xff, 0, 0x40}}));
  EXPECT_EQ((*plan)[3].description, text(norvane::UiText::CopyingInstaller));
  for (const auto& step : *plan) EXPECT_NE(step.description, text(norvane::UiText::CopyingFile, "SQL"));

  // With current_user set the product installs below the local application data folder, not
  // Program Files.
  auto install = local_app_data() / to_utf16(publisher) / L"Product";
  auto ran = norvane::run_plan(std::move(*plan));
  EXPECT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(read_file(install / L"Extension" / L"vss.dll"), "module");
  EXPECT_EQ(read_file(install / L"a.txt"), "a");
  // The count is exactly 1, so lookups, planning and every download must share one package source.
  EXPECT_EQ(CountedSessions::opened, 1) << "one package source for the lookups, the planning and every download";
  (void)norvane::RegistryKey::delete_tree(norvane::RegistryRoot::CurrentUser,
                                          uninstall_root + "extpkg-entry",
                                          norvane::RegistryView::View64);
  // Cleanup of the per-user folder this test created.
  std::filesystem::remove_all(local_app_data() / to_utf16(publisher));
}

// selected_as true means current user and false means all users; a package goes to the one scope
// it allows even against its selection, and one with no selection goes to neither list.
TEST(ChildSetup, EachPackageGoesToTheShareOfAScopeItAllows) {
  struct Case {
    const char* id;
    bool system, user, default_user;
    std::optional<bool> selected_as;
  } cases[] = {
      {"user-only", false, true, false, false},  // a flag the package forbids
      {"system-only", true, false, true, true},
      {"both-user", true, true, false, true},
      {"both-all", true, true, true, false},
      {"unselected", true, true, false, std::nullopt},
  };
  norvane::InstallerContext context;
  for (const Case& c : cases) {
    norvane::PackageManifest m;
    m.id = c.id;
    m.allow_system = c.system;
    m.allow_current_user = c.user;
    m.default_current_user = c.default_user;
    context.packages.push_back(m);
    if (c.selected_as) context.selection[c.id] = *c.selected_as;
  }
  auto ids = [](const std::vector<norvane::PackageManifest>& packages) {
    std::vector<std::string> out;
    for (const auto& p : packages) out.push_back(p.id);
    return out;
  };
  // Worked through: user-only lands in current_user despite its false selection, system-only in
  // all_users despite its true one, both-user and both-all follow their selections, and unselected
  // appears in neither list.
  norvane::SelectedPackages split = norvane::split_selected_packages(context);
  EXPECT_EQ(ids(split.all_users), (std::vector<std::string>{"system-only", "both-all"}));
  EXPECT_EQ(ids(split.current_user), (std::vector<std::string>{"user-only", "both-user"}));
}

}  // namespace
}  // namespace engine_test
