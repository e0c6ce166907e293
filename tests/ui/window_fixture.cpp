/*
 * Builds the main window for each test with English texts and a light scheme, and lets tests reach
 * its elements by name. Every lookup, box or visibility check first lays the window out with
 * frame(), so it reflects the latest property changes. Clicks go through the window's own pointer
 * dispatch as move, press and release, with a frame after each. The free fill functions set fixed
 * scene figures on any main window, so tests and screenshots share one scene.
 */
#include "window_fixture.hpp"

#include "toolkit/event.hpp"
#include "view/resources.hpp"

namespace norvane::testing {

// Replaces main with a fresh window each call, so a test may call SetUp again to start over; a
// failed creation records a fatal failure and returns before main is touched.
void MainWindowTest::SetUp() {
  auto made = ui::new_main_window();
  ASSERT_TRUE(made.has_value()) << made.error().message;
  main = *made;
  // Texts are set before the first frame, so the first layout is already in English.
  main->shared_globals()->resources.texts = localized_ui_texts({"en-US"});
  window().color_scheme = tk::ColorScheme::Light;
  frame();
}

tk::Element& MainWindowTest::element(std::string_view name) {
  frame();
  tk::Element* e = window().find(name);
  // Throws rather than asserting because a reference must be returned; the message carries the
  // missing name.
  if (!e) throw std::runtime_error("no element named " + std::string(name));
  return *e;
}

tk::Rect MainWindowTest::box(std::string_view name) {
  frame();
  return element(name).window_geometry();
}

bool MainWindowTest::shown(std::string_view name) {
  frame();
  // Walks up through every parent: a hidden ancestor hides the element even when its own visible
  // flag is true.
  for (const tk::Element* e = &element(name); e; e = e->parent())
    if (!e->visible.get()) return false;
  return true;
}

void MainWindowTest::click(tk::Point at) {
  // The move comes first, with no button, so the element under the point sees the pointer before
  // the press, as with a real mouse.
  for (auto kind : {tk::PointerEvent::Kind::Move, tk::PointerEvent::Kind::Press, tk::PointerEvent::Kind::Release}) {
    tk::PointerEvent e;
    e.kind = kind;
    e.position = at;
    e.button = kind == tk::PointerEvent::Kind::Move ? tk::PointerButton::None : tk::PointerButton::Left;
    window().dispatch_pointer(e);
    frame();
  }
}

void MainWindowTest::click(std::string_view name) {
  tk::Rect r = box(name);
  // The centre of the box, e.g. a box at x 10, y 20, 100 wide and 30 high is clicked at (60, 35).
  click(tk::Point{r.x + r.width / 2, r.y + r.height / 2});
}

namespace {
// Depth-first, parents before their children, and the starting element itself is included.
void collect(const tk::Element& e, std::string_view name, std::vector<const tk::Element*>& out) {
  if (e.name == name) out.push_back(&e);
  for (const auto& c : e.children()) collect(*c, name, out);
}
}  // namespace

std::vector<const tk::Element*> MainWindowTest::all_named(std::string_view name) {
  frame();
  std::vector<const tk::Element*> out;
  // A window without content gives an empty list.
  if (window().content()) collect(*window().content(), name, out);
  return out;
}

ui::ComponentEntry MainWindowTest::component(std::string id, std::string title) {
  ui::ComponentEntry e;
  e.extensions = tk::make_vector_model<ui::ExtensionEntry>();
  e.id = std::move(id);
  e.title = std::move(title);
  e.short_title = e.title;
  e.version = "10.3.5";
  e.allow_all_users = true;
  e.allow_current_user = true;
  e.tint = tk::Color::rgb(0x2080ff).with_alpha(0x40);
  return e;
}

ui::DependencyEntry MainWindowTest::dependency(std::string id, std::string name, std::string url) {
  return ui::DependencyEntry{std::move(id), std::move(url), std::move(name), false};
}

std::shared_ptr<tk::VectorModel<ui::ComponentEntry>> MainWindowTest::show_rows(
    std::vector<ui::ComponentEntry> rows) {
  // The model is returned so a test can change rows later and see the window follow.
  auto model = tk::make_vector_model(std::move(rows));
  main->set_component_rows(model);
  frame();
  return model;
}

void fill_selection_scene(ui::MainWindow& main) {
  main.set_setup_version("Setup 10.3.20709.1507");
  std::vector<ui::ComponentEntry> rows;
  const char* titles[][3] = {{"backup", "Norvane Backup Agent", "Agent"},
                             {"backup-ui", "Norvane Backup Console", "Console"},
                             {"backup-tray", "Norvane Tray", "Tray"}};
  for (int i = 0; i < 3; ++i) {
    ui::ComponentEntry e = MainWindowTest::component(titles[i][0], titles[i][1]);
    e.short_title = titles[i][2];
    e.description = "Backs up files, folders and whole volumes to the Norvane cloud.";
    // The first two cards start selected and the third does not; each row gets its index as
    // channel.
    e.selected = i != 2;
    e.channel = static_cast<std::uint8_t>(i);
    rows.push_back(std::move(e));
  }
  main.set_component_rows(tk::make_vector_model(std::move(rows)));
  main.set_dependency_rows(tk::make_vector_model(std::vector<ui::DependencyEntry>{
      MainWindowTest::dependency("dotnet8", "Microsoft .NET Runtime 8", "https://example.com/dotnet8.exe"),
      MainWindowTest::dependency("vcruntime140", "Microsoft Visual C++ runtime", "https://aka.ms/vc_redist.x64.exe")}));
  main.set_needs_elevation(true);
  main.set_install_allowed(true);
}

void fill_progress_scene(ui::MainWindow& main) {
  main.set_page(ui::Page::Progress);
  main.set_package_title("Norvane Backup Agent");
  main.set_package_short_title("Agent");
  main.set_package_tint(tk::Color::rgb(0x2080ff).with_alpha(0x40));
  main.set_step_title("Downloading BackupAgent.exe");
  main.set_progress(0.42f);
}

void fill_error(ui::MainWindow& main) {
  main.set_error_title("Error :'(");
  main.set_error_message("An unexpected error occurred. Please contact the technical support");
  main.set_error_kind("Input/output error");
  main.set_error_detail("IO(NotFound): CreateFileW C:\\Program Files\\Norvane\\Backup\\manifest.json: "
                        "The system cannot find the file specified. (os error 2)");
}

}  // namespace norvane::testing
