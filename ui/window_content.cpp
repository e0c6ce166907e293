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
  return root;
}

}  // namespace norvane::ui
