// The program's only top-level window: the selection dialog (selection and
// finish pages) and the progress dialog (progress view) of the setup.
//
// The window holds no logic beyond bindings: controllers write its public
// properties through the setters (an equal value notifies nobody), install
// one handler per callback (a later one replaces it; a callback without a
// handler does nothing) and run it. Everything belongs to the UI thread that
// created it; other threads hold a WeakMainWindow and post closures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/error.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/model.hpp"
#include "toolkit/property.hpp"
#include "toolkit/window.hpp"
#include "ui/resources.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

enum class Page : std::uint8_t { Selection = 0, Progress = 1, Finish = 2 };

// Logical sizes of the window per page.
inline constexpr tk::Size page_size{777, 480};
inline constexpr tk::Size progress_size{777, 140};

class MainWindow;

// A weak handle of the window. Copies may travel to any thread; upgrade()
// only on the UI thread.
class WeakMainWindow {
 public:
  WeakMainWindow() = default;
  // The window, or null when it is gone.
  std::shared_ptr<MainWindow> upgrade() const { return window_.lock(); }
  // From any thread: the window is gone for good.
  bool expired() const { return window_.expired(); }

 private:
  friend class MainWindow;
  explicit WeakMainWindow(std::weak_ptr<MainWindow> w) : window_(std::move(w)) {}
  std::weak_ptr<MainWindow> window_;
};

class MainWindow : public std::enable_shared_from_this<MainWindow> {
  struct Key {};

 public:
  // Made by new_main_window only.
  explicit MainWindow(Key);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // --- Public properties -------------------------------------------------
  void set_window_title(std::string value);
  const std::string& window_title() const;
  void set_setup_version(std::string value);
  const std::string& setup_version() const;
  void set_page(Page value);
  Page page() const;
  void set_component_rows(tk::ModelPtr<ComponentEntry> value);
  tk::ModelPtr<ComponentEntry> component_rows() const;
  void set_dependency_rows(tk::ModelPtr<DependencyEntry> value);
  tk::ModelPtr<DependencyEntry> dependency_rows() const;
  void set_needs_elevation(bool value);
  bool needs_elevation() const;
  void set_install_allowed(bool value);
  bool install_allowed() const;
  void set_credentials_status(CredentialsStatus value);
  CredentialsStatus credentials_status() const;
  void set_licences(tk::ModelPtr<LicenceEntry> value);
  tk::ModelPtr<LicenceEntry> licences() const;
  void set_step_title(std::string value);
  const std::string& step_title() const;
  // A fraction from 0 to 1.
  void set_progress(float value);
  float progress() const;
  void set_package_title(std::string value);
  const std::string& package_title() const;
  void set_package_short_title(std::string value);
  const std::string& package_short_title() const;
  void set_package_tint(tk::Color value);
  tk::Color package_tint() const;
  // A non-empty title shows the error block; write the four together.
  void set_error_title(std::string value);
  const std::string& error_title() const;
  void set_error_message(std::string value);
  const std::string& error_message() const;
  void set_error_kind(std::string value);
  const std::string& error_kind() const;
  void set_error_detail(std::string value);
  const std::string& error_detail() const;
  void set_configurable(bool value);
  bool configurable() const;
  void set_finished(bool value);
  bool finished() const;

  // The window's own state, read-only for controllers.
  bool about_open() const;
  bool has_error() const;

  // --- Callbacks -----------------------------------------------------------
  void on_install_clicked(std::function<void()> handler);
  void on_cancel_clicked(std::function<void()> handler);
  void on_configure_clicked(std::function<void()> handler);
  void on_component_toggled(std::function<void(ComponentEntry)> handler);
  void on_credentials_changed(std::function<void(ComponentEntry)> handler);
  void on_extension_toggled(std::function<void(ExtensionEntry, ComponentEntry, bool)> handler);

  // --- Operations ------------------------------------------------------------
  tk::VoidResult show();
  // Hiding the last shown window ends a running event loop (unless the loop's
  // rule was turned off).
  void hide();
  // show, run the event loop until it ends, hide.
  tk::VoidResult run();
  WeakMainWindow as_weak();
  tk::Window& window();
  std::shared_ptr<SharedGlobals> shared_globals();

  struct State;

 private:
  friend tk::Result<std::shared_ptr<MainWindow>> new_main_window();
  std::unique_ptr<State> state_;
};

// Builds the window with its defaults and bindings, registers the embedded
// fonts and creates the native window (not shown yet).
tk::Result<std::shared_ptr<MainWindow>> new_main_window();

}  // namespace norvane::ui
