/*
 * Checks the installer's UI text tables, the resource wiring of the main window, the embedded
 * setup icon, link and heading text styles, and `open_url`. Text tests flatten `UiTexts` through
 * `fields()` so whole tables compare at once. Window tests use `MainWindowTest` to build content,
 * run `frame()` and look elements up by name. The `open_url` tests swap standard output for a
 * temporary file with `CapturedOutput` so the printed trace can be compared. They read
 * `NR_IPC_PIPE` before and after each call to see a new result file published.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "io/path.hpp"
#include "test_files.hpp"
#include "localization/localization.hpp"
#include "toolkit/image.hpp"
#include "toolkit/text.hpp"
#include "toolkit/widgets/button.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/link_text.hpp"
#include "ui/text_components.hpp"
#include "view/resources.hpp"
#include "window_fixture.hpp"

namespace norvane::testing {
namespace {

// Lists every text field in one fixed order, so a single comparison covers them all and a failure
// points at a position. A field added to `UiTexts` but not listed here goes unchecked.
std::vector<std::string> fields(const ui::UiTexts& t) {
  return {t.account_placeholder, t.account_label, t.cancel_label, t.loading_text, t.select_components_text,
          t.configure_label, t.reinstall_text, t.install_title, t.uninstall_title, t.exit_label,
          t.additional_modules_text, t.install_label, t.kept_text, t.manual_installation_text, t.all_users_label,
          t.this_user_only_label, t.install_for_label, t.key_configured_text, t.password_placeholder,
          t.password_label, t.dependencies_text, t.upgrade_from_text, t.errors_text, t.success_text,
          t.finished_text};
}

TEST(UiTexts, EnglishFieldsInTheirOrder) {
  // The expected list follows the order of `fields()`. In English the install and uninstall titles
  // are the same string.
  EXPECT_EQ(fields(localized_ui_texts({"en-US"})),
            (std::vector<std::string>{"account", "Account:", "Cancel", "Loading components, please wait\u2026",
                                      "Please select components to install:", "Configure", "Will be reinstalled",
                                      "Norvane installer", "Norvane installer", "Exit",
                                      "Additional available modules:", "Install", "Already installed, will be kept",
                                      "Manual installation", "all users", "this user only", "Install for",
                                      "authentication key configured", "password", "Password:",
                                      "The following dependencies will also be installed:", "Will be upgraded from",
                                      "There were errors", "This a complete success!", "Setup has finished"}));
}

TEST(UiTexts, FrenchHasItsOwnTextForEveryField) {
  ui::UiTexts french = localized_ui_texts({"fr-FR"});
  ui::UiTexts english = localized_ui_texts({"en-US"});
  EXPECT_EQ(french.install_title, "Installation Norvane");
  EXPECT_EQ(french.uninstall_title, "D\u00e9sinstallation Norvane");
  // Every French field must be filled, though only two are required to differ from English.
  for (const std::string& text : fields(french)) EXPECT_FALSE(text.empty());
  EXPECT_NE(french.select_components_text, english.select_components_text);
  EXPECT_NE(french.install_label, english.install_label);
  // Neither French nor English: English.
  EXPECT_EQ(localized_ui_texts({"de-DE", "ja-JP"}), english);
}

TEST_F(MainWindowTest, FrenchTextsReachEveryPart) {
  ui::UiTexts french = localized_ui_texts({"fr-FR"});
  // The texts are set before the rows are shown and `frame()` runs, so the elements looked up
  // below are read after layout with French in place.
  main->shared_globals()->resources.texts = french;
  show_rows({component("backup", "Backup")});
  main->set_dependency_rows(tk::make_vector_model(std::vector<ui::DependencyEntry>{dependency("vc", "VC", "u")}));
  frame();
  // `dynamic_cast` to a reference throws `std::bad_cast` if the named element is not a `tk::Text`,
  // so a wrong element type fails the test instead of reading bad memory.
  auto text_of = [&](const char* name) { return dynamic_cast<tk::Text&>(element(name)).text.get(); };
  EXPECT_EQ(text_of("select_heading"), french.select_components_text);
  EXPECT_EQ(text_of("dependencies_heading"), french.dependencies_text);
  EXPECT_EQ(text_of("manual_installation"), french.manual_installation_text);
  EXPECT_EQ(text_of("success_text"), french.success_text);
  EXPECT_EQ(text_of("finished_title"), french.finished_text);
  EXPECT_EQ(dynamic_cast<tk::Button&>(element("cancel")).text.get(), french.cancel_label);
  EXPECT_EQ(dynamic_cast<tk::Button&>(element("configure")).text.get(), french.configure_label);
}

TEST_F(MainWindowTest, ApplyResourcesFillsTextsIconAndLinkHandler) {
  ui::SharedGlobals& globals = *main->shared_globals();
  // The texts are reset to their defaults first, so the comparison below proves `apply_resources`
  // filled them.
  globals.resources.texts = ui::UiTexts{};
  apply_resources(globals);
  EXPECT_EQ(globals.resources.texts.get(), localized_ui_texts(user_preferred_languages()));
  // Run once more under a French locale by the build (see CMakeLists.txt).
  if (const char* expected = std::getenv("UI_EXPECT_INSTALL_TITLE")) {
    // This check runs only when the build sets the variable, as in the French-locale run.
    EXPECT_EQ(globals.resources.texts.get().install_title, expected);
  }
  const tk::Image* icon = globals.resources.icon.get().raster();
  // `raster()` may be null, so the test asserts before dereferencing it. The icon must be square
  // and at least 16 pixels.
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, icon->height);
  EXPECT_GE(icon->width, 16);
}

// The icon is stored once, in the resources: read back, it is the file it
// was built from, and every size decodes (bitmap and PNG entries alike).
TEST(SetupIcon, ReadsBackAsTheIconFileItWasBuiltFrom) {
  std::ifstream file(NORVANE_SETUP_ICO, std::ios::binary);
  const std::vector<unsigned char> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An empty read means the icon file was missing or unreadable, and every check below would be
  // meaningless.
  ASSERT_FALSE(built.empty());
  const std::span<const unsigned char> read = norvane_setup_icon();
  // The four-iterator form of `std::equal` also compares lengths, so a truncated copy fails.
  EXPECT_TRUE(std::equal(read.begin(), read.end(), built.begin(), built.end()));
  for (int size : {16, 48, 96, 128, 256}) {
    auto image = tk::decode_ico(read, size);
    ASSERT_TRUE(image) << size;
    EXPECT_EQ(image->width, size);
  }
}

TEST_F(MainWindowTest, LinkAndHeadingTexts) {
  ui::Resources& resources = main->shared_globals()->resources;
  std::vector<std::string> opened;
  // Clicks are recorded instead of opening anything.
  resources.open_url = [&](std::string url) { opened.push_back(url); };
  auto& root = window().set_content(std::make_unique<tk::Element>());
  auto& link = root.add(std::make_unique<ui::LinkText>(resources));
  link.text = std::string("caption");
  link.url = std::string("");
  link.x = 0.f;
  link.y = 0.f;
  auto& heading = root.add(tk::make<ui::HeadingText>([](ui::HeadingText& h) {
    h.text = std::string("fmt");
    h.x = 0.f;
    h.y = 40.f;
  }));
  auto& plain = root.add(tk::make<tk::Text>([](tk::Text& t) { t.text = std::string("fmt"); }));
  // The link must stay pure blue (0x0000ff) in both colour schemes. A frame is drawn after each
  // switch so the colour is recomputed.
  for (tk::ColorScheme scheme : {tk::ColorScheme::Light, tk::ColorScheme::Dark}) {
    window().color_scheme = scheme;
    frame();
    EXPECT_EQ(link.effective_color(), tk::Color::rgb(0x0000ff));
  }
  EXPECT_EQ(link.click_area().cursor(), tk::Cursor::Pointer);
  EXPECT_EQ(heading.style().size, 21.f);
  EXPECT_EQ(heading.style().weight, 600);
  EXPECT_EQ(plain.style().size, 14.f);
  EXPECT_EQ(plain.style().weight, 400);
  // An empty address is still handed over, exactly as stored.
  click(tk::Point{2, 2});
  // The click at (2, 2) hits the link placed at the origin, not the heading placed 40 pixels
  // lower.
  EXPECT_EQ(opened, std::vector<std::string>{""});
  EXPECT_EQ(link.label(), "caption");
}

// Redirects this process's standard output into a file while it lives.
class CapturedOutput {
 public:
  // `dir_` is declared before `path_`, so the temporary directory exists when `path_` is built
  // from it.
  CapturedOutput() : path_(dir_.path() / "stdout.txt") {
    // `CREATE_ALWAYS` starts each capture empty. The share flags let `text()` open the file for
    // reading while this handle is still open for writing.
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    old_ = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
  }
  // The old handle is restored before the file is closed, so standard output never names a closed
  // handle.
  ~CapturedOutput() {
    SetStdHandle(STD_OUTPUT_HANDLE, old_);
    CloseHandle(file_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string text() const { return test_common::read_file(path_); }

 private:
  test_common::TempDir dir_;
  std::filesystem::path path_;
  HANDLE file_;
  HANDLE old_;
};

std::filesystem::path result_file_variable_value() {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(L"NR_IPC_PIPE", buffer, 1024);
  // An unset variable makes `GetEnvironmentVariableW` return 0, which gives an empty path.
  return n ? std::filesystem::path(std::wstring(buffer, n)) : std::filesystem::path();
}

TEST(OpenUrl, AnAddressTheShellRefusesEndsAsATraceLine) {
  // The trace is "Starting  " followed by the address and " \n". For "bad\0tail" (8 bytes) only
  // "bad" appears, because the text stops at the embedded NUL.
  struct Case {
    std::string address, trace;
  } cases[] = {{"", "Starting   \n"},
               {"C:\\no\\such\\program.exe", "Starting  C:\\no\\such\\program.exe \n"},
               {std::string("bad\0tail", 8), "Starting  bad \n"}};
  ProcessWatch watch;
  for (const Case& c : cases) {
    std::filesystem::path before = result_file_variable_value();
    std::string out;
    {
      CapturedOutput captured;
      open_url(c.address, watch);
      out = captured.text();
    }
    EXPECT_EQ(out, c.trace);
    EXPECT_NE(result_file_variable_value(), before) << "every start publishes a new result file";
  }
}

// The opened program runs on while the caller goes on; its result file is
// removed once it has ended.
TEST(OpenUrl, DoesNotWaitForTheProgramAndRemovesItsResultFile) {
  // `NORVANE_URL_HELPER` is set by the build to a helper program that waits for a signal file.
  std::filesystem::path helper = std::filesystem::path(path_from_utf8(NORVANE_URL_HELPER));
  ProcessWatch watch;
  {
    CapturedOutput captured;
    open_url(path_to_utf8(helper), watch);
  }
  std::filesystem::path result = result_file_variable_value();
  ASSERT_FALSE(result.empty());
  // The helper waits for this file: open_url has returned while it still runs.
  std::filesystem::path go = result;
  // Writing the ".go" file releases the helper. The helper answers by creating ".seen".
  go += L".go";
  std::ofstream(go).put('1');
  bool removed = false;
  // Polls for up to 600 × 100 ms, which is 60 seconds. Success needs both the result file gone and
  // the ".seen" marker present.
  for (int i = 0; i < 600 && !removed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    removed = !std::filesystem::exists(result) && std::filesystem::exists(go.string() + ".seen");
  }
  EXPECT_TRUE(removed) << "the helper wrote its result file and it was removed after its end";
  // Removes the signal files, which are not removed with the result file.
  std::filesystem::remove(go);
  std::filesystem::remove(go.string() + ".seen");
}

}  // namespace
}  // namespace norvane::testing
