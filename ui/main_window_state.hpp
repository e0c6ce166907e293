// The window's properties and callbacks as the element tree binds to them.
// Internal to ui/: the pages read it, controllers use MainWindow.
#pragma once

#include <memory>
#include <string>

#include "toolkit/model.hpp"
#include "toolkit/property.hpp"
#include "toolkit/window.hpp"
#include "ui/main_window.hpp"
#include "ui/resources.hpp"
#include "ui/row_records.hpp"

namespace norvane::ui {

class AboutPanel;

struct MainWindow::State {
  std::shared_ptr<SharedGlobals> globals = std::make_shared<SharedGlobals>();

  tk::Property<std::string> window_title;
  tk::Property<std::string> setup_version;
  tk::Property<Page> page{Page::Selection};
  tk::Property<tk::ModelPtr<ComponentEntry>> component_rows{tk::make_vector_model<ComponentEntry>()};
  tk::Property<tk::ModelPtr<DependencyEntry>> dependency_rows{tk::make_vector_model<DependencyEntry>()};
  tk::Property<bool> needs_elevation{false};
  tk::Property<bool> install_allowed{false};
  tk::Property<CredentialsStatus> credentials_status{CredentialsStatus::None};
  tk::Property<tk::ModelPtr<LicenceEntry>> licences{tk::make_vector_model<LicenceEntry>()};
  tk::Property<std::string> step_title;
  tk::Property<float> progress{0.f};
  tk::Property<std::string> package_title;
  tk::Property<std::string> package_short_title;
  tk::Property<tk::Color> package_tint{tk::transparent};
  tk::Property<std::string> error_title;
  tk::Property<std::string> error_message;
  tk::Property<std::string> error_kind;
  tk::Property<std::string> error_detail;
  tk::Property<bool> configurable{false};
  tk::Property<bool> finished{false};

  // The window's own.
  tk::Property<bool> about_open{false};
  tk::Property<bool> has_error{[this] { return !error_title.get().empty(); }};

  tk::Callback<void()> install_clicked;
  tk::Callback<void()> cancel_clicked;
  tk::Callback<void()> configure_clicked;
  tk::Callback<void(ComponentEntry)> component_toggled;
  tk::Callback<void(ComponentEntry)> credentials_changed;
  tk::Callback<void(ExtensionEntry, ComponentEntry, bool)> extension_toggled;

  // Set while the tree exists: the overlay hands it the licences on opening.
  AboutPanel* about_panel = nullptr;
  // The overlay's OK, which takes the focus while it is open, and the element
  // that had the focus before and gets it back on close.
  tk::Element* about_ok = nullptr;
  tk::ElementRef focus_before_about;

  // Last: its tree binds to everything above and goes first.
  tk::Window window;

  const Resources& resources() const { return globals->resources; }
  const UiTexts& texts() const { return globals->resources.texts.get(); }
};

// The pages, each built over the state (which outlives the tree).
tk::ElementPtr make_window_content(MainWindow::State& state);

}  // namespace norvane::ui
