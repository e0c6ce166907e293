// Names from a package source are outside input. What Windows accepts below
// a package's folder installs and goes again; what would leave the folder,
// name a device, hit another product's entry or add to a child's command line
// is refused when the manifest is read and the plan made, before anything is
// written.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "installer/plan/worker_plan.hpp"
#include "installer/run/child_setup.hpp"
#include "io/command_line.hpp"
#include "io/special_folders.hpp"
#include "package/installer_context.hpp"
#include "support/engine_test_support.hpp"
#include "util/strings.hpp"

namespace engine_test {
namespace {

norvane::Arguments silent_from(const std::string& source) {
  norvane::Arguments arguments;
  arguments.source = source;
  arguments.silent = true;
  return arguments;
}

TEST(Names, WhatWindowsAcceptsInstallsAndIsRemovedAgain) {
  TempDir dir;
  SourceFolder source(dir.path());
  const std::string id = unique_name("names");
  // Windows drops the trailing dots: the folders are "... Inc" and "x".
  const std::string publisher = unique_name("NrTest Names") + " Inc.";
  auto manifest = manifest_json(id, "1.0", publisher, "x.",
                                {{{"startMenuShortcut", {{"", "Tool."}}},
                                  {"files", {{{"targetPath", "bin\\tool.exe"}}, {{"targetPath", "a//b.txt"}}}}}});
  source.add(manifest, {{"bin\\tool.exe", "tool"}, {"a//b.txt", "b"}});

  auto installed = run(setup_exe(), "--silent --source=\"" + to_utf8(dir.path().wstring()) + "\"");
  ASSERT_EQ(installed.exit_code, 0u) << installed.out << installed.err;
  const auto publisher_folder = program_files() / to_utf16(publisher.substr(0, publisher.size() - 1));
  EXPECT_EQ(files_below(publisher_folder),
            (std::vector<std::string>{"setup.exe", "x/a/b.txt", "x/bin/tool.exe", "x/manifest.json"}));
  EXPECT_EQ(read_file(publisher_folder / L"x" / L"a" / L"b.txt"), "b");
  auto menu = norvane::special_folder_path(CSIDL_COMMON_STARTMENU) / publisher_folder.filename();
  EXPECT_TRUE(std::filesystem::exists(menu / L"Tool..lnk"));

  auto quiet = reg_string(true, uninstall_root + id + "-entry", "QuietUninstallString");
  ASSERT_TRUE(quiet);
  auto split = norvane::split_command_line(*quiet);
  auto removed = run(std::filesystem::path(to_utf16(split.program)), split.arguments);
  EXPECT_EQ(removed.exit_code, 0u) << removed.out << removed.err;
  EXPECT_EQ(files_below(publisher_folder), std::vector<std::string>{"setup.exe"});
  EXPECT_FALSE(std::filesystem::exists(menu / L"Tool..lnk"));
  EXPECT_FALSE(reg_key_exists(true, uninstall_root + id + "-entry"));
  std::filesystem::remove_all(publisher_folder);
}

TEST(Names, EveryBadNameIsRefusedWhenThePlanIsMade) {
  struct Case {
    const char* pointer;  // into the manifest
    std::string value;
    norvane::Error::Kind kind;
  };
  using K = norvane::Error::Kind;
  const Case cases[] = {
      {"/components/0/startMenuShortcut/fr", "..\\..\\..\\evil", K::IO},
      {"/components/0/startMenuShortcut/", "CON", K::IO},
      {"/components/0/startMenuShortcut/de", "", K::IO},
      {"/compactProductName", "\\", K::IO},
      {"/compactProductName", "..", K::IO},
      {"/compactProductName", std::string("x\0y", 3), K::InteriorNul},
      {"/compactProductName", "tab\there", K::IO},
      {"/id", "", K::IO},
      {"/id", "my pkg", K::IO},
      {"/id", "-x", K::IO},
      {"/id", "a\"b", K::IO},
      {"/id", "a,b", K::IO},
      {"/version", "1 0", K::IO},
      {"/version", "1.0 --source=\\\\host\\share", K::IO},
      {"/target", "", K::IO},
      {"/target", "a/b", K::IO},
      {"/publisher", "", K::IO},
      {"/components/0/files/0/targetPath", "bin/", K::IO},
      // The name of a staged part file: an earlier installation's removal
      // would take the part of another file.
      {"/components/0/files/0/targetPath", "bin/tool.exe.Norvane-Part.", K::IO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pointer) + " = " + testing::PrintToString(c.value));
    TempDir dir;
    const std::string publisher = unique_name("NrTest Refused");
    auto manifest = manifest_json("pkg", "1.0", publisher, "Product",
                                  {{{"startMenuShortcut", {{"", "Tool"}}},
                                    {"files", {{{"targetPath", "bin/tool.exe"}, {"size", 0}, {"sha1", sha1_base64("")}}}}}});
    manifest[json::json_pointer(c.pointer)] = c.value;
    write_file(dir.path() / L"pkg" / L"windows.manifest" / L"stable" / L"1.0" / L"manifest.json", manifest.dump());

    const auto arguments = silent_from(to_utf8(dir.path().wstring()));
    auto plan = norvane::plan_installation({}, {{"pkg", "1.0"}}, {}, norvane::ui_texts(), arguments,
                                           norvane::shared_package_source(arguments.source));
    EXPECT_FALSE(plan);
    if (!plan) {
      EXPECT_EQ(plan.error().kind(), c.kind) << plan.error().debug();
      if (c.kind == K::IO) {
        EXPECT_EQ(plan.error().io_failure()->kind, norvane::IoKind::InvalidInput);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(program_files() / to_utf16(publisher)));
  }
}

// A package with a bad name is left out of the offer like an unreadable one,
// so that no id, version or extension id of it reaches a child's line.
TEST(Names, RefusedPackagesAndExtensionsNeverReachAChildLine) {
  TempDir dir;
  SourceFolder source(dir.path());
  const std::string publisher = unique_name("NrTest Offer");
  const std::string good = unique_name("good");
  source.add(manifest_json(good, "1.0", publisher, "Good", json::array()), {});
  auto hostile = [&](const std::string& folder, const char* pointer, const std::string& value) {
    auto manifest = manifest_json(folder, "1.0", publisher, folder, json::array());
    manifest[json::json_pointer(pointer)] = value;
    write_file(dir.path() / to_utf16(folder) / L"windows.manifest" / L"stable" / L"1.0" / L"manifest.json",
               manifest.dump());
  };
  hostile("version", "/version", "1.0 --source=\\\\host\\share");
  hostile("blank", "/id", "my pkg");
  hostile("dash", "/id", "--silent");
  hostile("nulchar", "/compactProductName", std::string("a\0b", 3));
  hostile("slash", "/compactProductName", "\\");
  hostile("folder", "/target", "");
  json extension = {{"title", {{"", "e"}}}, {"description", {{"", "d"}}}, {"version", "1.0"}};
  write_file(dir.path() / to_utf16(good) / L"extensions.json",
             json{{"vss", extension}, {"x --source=\\\\host\\share", extension}}.dump());
  HttpFixture server(dir.path());

  for (const std::string& from : {to_utf8(dir.path().wstring()), server.base()}) {
    SCOPED_TRACE(from);
    auto context = norvane::build_installer_context(silent_from(from));
    ASSERT_TRUE(context) << context.error().debug();
    ASSERT_EQ(context->packages.size(), 1u);
    EXPECT_EQ(context->packages[0].id, good);
    // Only the bad id is left out of the extension list (a folder source
    // offers no extensions).
    const bool web = from == server.base();
    EXPECT_EQ(context->selected_extensions.size(), web ? 1u : 0u);
    EXPECT_EQ(norvane::child_argument_line({}, context->packages, true, 0, 100, *context, true),
              " --progress-min=0 --progress-max=100 --source=" + norvane::quote_argument(from) +
                  " --channel=stable " + (web ? "--install-extensions=" + good + ":vss " : "") + "--install=" +
                  good + "/1.0 --silent");
  }
}

}  // namespace
}  // namespace engine_test
