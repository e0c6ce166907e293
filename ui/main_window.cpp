/*
 * Implements MainWindow as a thin layer over State: each setter writes a property the element tree
 * binds to, each getter reads it back, and each on_ method stores its handler in a State callback
 * that the tree invokes. new_main_window registers the fonts, binds the window to State and sets
 * its content before creating it natively. show, hide and run then drive that window and the
 * shared event loop.
 */
#include "ui/main_window.hpp"

#include <span>

#include "toolkit/event_loop.hpp"
#include "toolkit/font.hpp"
#include "toolkit/palette.hpp"
#include "ui/embedded_assets.hpp"
#include "ui/main_window_state.hpp"


namespace norvane::ui {

namespace {

// The faces are registered once per process: the font database is shared.
tk::VoidResult register_fonts() {
  // A function-local static runs its initializer once, so its result, whether success or the first
  // failure, is cached; later calls neither retry nor add the faces a second time.
  static tk::VoidResult registered = [] () -> tk::VoidResult {
    auto& fonts = tk::FontRegistry::shared();
    // Registration stops at the first face that fails. The three weights match the 400 default,
    // the 600 of the extension title and the 900 of the progress watermark.
    if (auto r = fonts.add(norvane_inter_regular(), "Inter", 400); !r) return r;
    if (auto r = fonts.add(norvane_inter_semibold(), "Inter", 600); !r) return r;
    return fonts.add(norvane_inter_black(), "Inter", 900);
  }();
  return registered;
}

}  // namespace

// Key is private, so only new_main_window, a friend, can construct a window, and it does so
// through make_shared, which as_weak relies on.
MainWindow::MainWindow(Key) : state_(std::make_unique<State>()) {}
MainWindow::~MainWindow() = default;

void MainWindow::set_window_title(std::string value) { state_->window_title = std::move(value); }
const std::string& MainWindow::window_title() const { return state_->window_title.get(); }
void MainWindow::set_setup_version(std::string value) { state_->setup_version = std::move(value); }
const std::string& MainWindow::setup_version() const { return state_->setup_version.get(); }
void MainWindow::set_page(Page value) { state_->page = value; }
Page MainWindow::page() const { return state_->page.get(); }
void MainWindow::set_component_rows(tk::ModelPtr<ComponentEntry> value) {
  // A null model is replaced by an empty one, so readers such as the loading part can call empty()
  // on the pointer without checking it first.
  state_->component_rows = value ? std::move(value) : tk::make_vector_model<ComponentEntry>();
}
tk::ModelPtr<ComponentEntry> MainWindow::component_rows() const { return state_->component_rows.get(); }
void MainWindow::set_dependency_rows(tk::ModelPtr<DependencyEntry> value) {
  state_->dependency_rows = value ? std::move(value) : tk::make_vector_model<DependencyEntry>();
}
tk::ModelPtr<DependencyEntry> MainWindow::dependency_rows() const { return state_->dependency_rows.get(); }
void MainWindow::set_needs_elevation(bool value) { state_->needs_elevation = value; }
bool MainWindow::needs_elevation() const { return state_->needs_elevation.get(); }
void MainWindow::set_install_allowed(bool value) { state_->install_allowed = value; }
bool MainWindow::install_allowed() const { return state_->install_allowed.get(); }
void MainWindow::set_credentials_status(CredentialsStatus value) { state_->credentials_status = value; }
CredentialsStatus MainWindow::credentials_status() const { return state_->credentials_status.get(); }
void MainWindow::set_licences(tk::ModelPtr<LicenceEntry> value) {
  state_->licences = value ? std::move(value) : tk::make_vector_model<LicenceEntry>();
}
tk::ModelPtr<LicenceEntry> MainWindow::licences() const { return state_->licences.get(); }
void MainWindow::set_step_title(std::string value) { state_->step_title = std::move(value); }
const std::string& MainWindow::step_title() const { return state_->step_title.get(); }
void MainWindow::set_progress(float value) { state_->progress = value; }
float MainWindow::progress() const { return state_->progress.get(); }
void MainWindow::set_package_title(std::string value) { state_->package_title = std::move(value); }
const std::string& MainWindow::package_title() const { return state_->package_title.get(); }
void MainWindow::set_package_short_title(std::string value) { state_->package_short_title = std::move(value); }
const std::string& MainWindow::package_short_title() const { return state_->package_short_title.get(); }
void MainWindow::set_package_tint(tk::Color value) { state_->package_tint = value; }
tk::Color MainWindow::package_tint() const { return state_->package_tint.get(); }
void MainWindow::set_error_title(std::string value) { state_->error_title = std::move(value); }
const std::string& MainWindow::error_title() const { return state_->error_title.get(); }
void MainWindow::set_error_message(std::string value) { state_->error_message = std::move(value); }
const std::string& MainWindow::error_message() const { return state_->error_message.get(); }
void MainWindow::set_error_kind(std::string value) { state_->error_kind = std::move(value); }
const std::string& MainWindow::error_kind() const { return state_->error_kind.get(); }
void MainWindow::set_error_detail(std::string value) { state_->error_detail = std::move(value); }
const std::string& MainWindow::error_detail() const { return state_->error_detail.get(); }
void MainWindow::set_configurable(bool value) { state_->configurable = value; }
bool MainWindow::configurable() const { return state_->configurable.get(); }
void MainWindow::set_finished(bool value) { state_->finished = value; }
bool MainWindow::finished() const { return state_->finished.get(); }
bool MainWindow::about_open() const { return state_->about_open.get(); }
bool MainWindow::has_error() const { return state_->has_error.get(); }

void MainWindow::on_install_clicked(std::function<void()> handler) { state_->install_clicked = std::move(handler); }
void MainWindow::on_cancel_clicked(std::function<void()> handler) { state_->cancel_clicked = std::move(handler); }
void MainWindow::on_configure_clicked(std::function<void()> handler) {
  state_->configure_clicked = std::move(handler);
}
void MainWindow::on_component_toggled(std::function<void(ComponentEntry)> handler) {
  state_->component_toggled = std::move(handler);
}
void MainWindow::on_credentials_changed(std::function<void(ComponentEntry)> handler) {
  state_->credentials_changed = std::move(handler);
}
void MainWindow::on_extension_toggled(std::function<void(ExtensionEntry, ComponentEntry, bool)> handler) {
  state_->extension_toggled = std::move(handler);
}

tk::VoidResult MainWindow::show() {
  // If showing fails, the error is returned and the focus is left alone.
  if (auto shown = state_->window.show(); !shown) return shown;
  // The finish page answers the keyboard at once: Configure when it is
  // offered, else Exit.
  if (state_->page.get() == Page::Finish) {
    tk::Element* configure = state_->window.find("configure");
    tk::Element* exit = state_->window.find("exit");
    // Configure gets the focus when it exists and can take it; otherwise Exit gets it.
    state_->window.set_focus(configure && configure->focusable() ? configure : exit);
  }
  return {};
}
void MainWindow::hide() { state_->window.hide(); }

tk::VoidResult MainWindow::run() {
  if (auto shown = show(); !shown) return shown;
  auto ran = tk::EventLoop::instance().run();
  // The window is hidden even when the loop returns an error, and the loop's result is passed on
  // unchanged.
  hide();
  return ran;
}

// weak_from_this has an owner because the window is held by the shared_ptr made in
// new_main_window.
WeakMainWindow MainWindow::as_weak() { return WeakMainWindow(weak_from_this()); }
tk::Window& MainWindow::window() { return state_->window; }
// Returns the shared pointer, so a holder keeps the globals alive even after the window is
// destroyed.
std::shared_ptr<SharedGlobals> MainWindow::shared_globals() { return state_->globals; }

tk::Result<std::shared_ptr<MainWindow>> new_main_window() {
  if (auto fonts = register_fonts(); !fonts) return std::unexpected(fonts.error());
  auto main = std::make_shared<MainWindow>(MainWindow::Key{});
  MainWindow::State& s = *main->state_;
  // The title is bound rather than copied, so later set_window_title calls retitle the window.
  // Capturing s by reference holds because the window is a member of that same State.
  s.window.title = [&s] { return s.window_title.get(); };
  s.window.default_font_family = std::string("Inter");
  s.window.default_font_size = 14.f;
  s.window.default_font_weight = 400;
  s.window.color_scheme = tk::system_color_scheme();
  // Decoded once: the data is fixed.
  static const tk::Result<tk::Image> icon = tk::decode_ico(norvane_setup_icon(), 256);
  if (icon) s.window.set_icon(*icon);
  // make_window_content binds the pages to s, which outlives them because the window is declared
  // last in State and is therefore destroyed first.
  s.window.set_content(make_window_content(s));
  // On failure the only shared_ptr is dropped here, which destroys the half-built window.
  if (auto created = s.window.create_native(); !created) return std::unexpected(created.error());
  return main;
}

}  // namespace norvane::ui
