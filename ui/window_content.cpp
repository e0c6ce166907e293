#include "toolkit/focus_scope.hpp"
#include "toolkit/widgets/popup_layer.hpp"
#include "ui/window_parts.hpp"

namespace norvane::ui {

namespace {
// A page block takes its size while shown and no room while hidden, so the
// window's size follows the page.
template <class Shown>
tk::ElementPtr page_block(tk::ElementPtr content, tk::Size size, Shown shown) {
  content->visible = std::move(shown);
  content->collapse_when_hidden = true;
  content->width = std::optional<float>(size.width);
  content->height = std::optional<float>(size.height);
  return content;
}

// Escape is the dialog's way out: the about overlay's OK, the selection
// page's Cancel (once it shows), the finish page's Exit.
bool escape(MainWindow::State& state, const tk::KeyEvent& e) {
  if (e.kind != tk::KeyEvent::Kind::Press || e.key != tk::Key::Escape || e.repeat) return false;
  switch (state.page.get()) {
    case Page::Selection:
      if (state.about_open.get()) {
        close_about(state);
        return true;
      }
      if (state.component_rows.get()->empty()) return false;
      state.cancel_clicked();
      return true;
    case Page::Finish: state.cancel_clicked(); return true;
    case Page::Progress: return false;
  }
  return false;
}
}  // namespace

tk::ElementPtr make_window_content(MainWindow::State& state) {
  auto root = std::make_unique<tk::Element>();
  root->name = "content";

  auto page0 = tk::make_with<tk::Element>(make_about_overlay(state), make_selection_page(state));
  page0->name = "page0";
  root->add(page_block(std::move(page0), page_size, [&state] { return state.page.get() == Page::Selection; }));

  auto finish = make_finish_part(state);
  finish->name = "finish";
  root->add(page_block(std::move(finish), page_size, [&state] { return state.page.get() == Page::Finish; }));

  auto progress = make_progress_view(state);
  progress->name = "progress";
  root->add(page_block(std::move(progress), progress_size,
                       [&state] { return state.page.get() == Page::Progress && !state.about_open.get(); }));

  root->add(make_error_block(state));
  // Around everything: the scope box's list lies in front of all blocks.
  auto layer = std::make_unique<tk::PopupLayer>();
  layer->name = "popup_layer";
  layer->add(std::move(root));
  // The window's root, which sees every key that no control took.
  auto keys = std::make_unique<tk::FocusScope>();
  keys->name = "window_keys";
  keys->key_pressed = [&state](const tk::KeyEvent& e) { return escape(state, e); };
  keys->add(std::move(layer));
  return keys;
}

}  // namespace norvane::ui
