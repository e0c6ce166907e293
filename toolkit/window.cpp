/*
 * Runs a window's element tree. lay_out_frame syncs every element, sizes the root to its preferred
 * content size and lays out visible elements top-down; render_to then paints the tree into a
 * bitmap at the scale factor. Pointer events go to the grabbing element, else up the hit chain
 * from the topmost element until one accepts; key events bubble from the focused element, and an
 * unhandled Tab moves focus in tree order. focus_, grab_ and hover_ are raw pointers into the tree
 * that set_root and forget clear.
 */
#include "toolkit/window.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/canvas.hpp"
#include "toolkit/event_loop.hpp"
#include "toolkit/window_frame.hpp"

namespace tk {

void Window::set_root(ElementPtr root) {
  // These may point into the old tree, so they are cleared before it is released.
  focus_ = grab_ = hover_ = nullptr;
  root_ = std::move(root);
  if (root_) {
    // A null parent marks the root as the top of the tree.
    root_->parent_ = nullptr;
    root_->attach(this);
  }
  request_redraw();
}

void Window::forget(Element* e) {
  if (focus_ == e) focus_ = nullptr;
  if (grab_ == e) grab_ = nullptr;
  if (hover_ == e) hover_ = nullptr;
}

void Window::sync_tree(Element& e) {
  e.sync();
  // Each parent syncs before its children; children() is read anew on each step.
  for (std::size_t i = 0; i < e.children().size(); ++i) sync_tree(*e.children()[i]);
}

void Window::layout_tree(Element& e) {
  if (!e.visible.get()) return;
  // A transparent element does not lay out its children itself; each transparent child is then
  // given its parent's whole box.
  if (!e.is_transparent()) e.layout_children();
  for (const auto& c : e.children()) {
    if (c->is_transparent()) c->set_geometry({0, 0, e.size().width, e.size().height});
    layout_tree(*c);
  }
}

void Window::paint_tree(Canvas& canvas, Element& e) {
  if (!e.visible.get()) return;
  const float op = std::clamp(e.opacity.get(), 0.f, 1.f);
  // Opacity is clamped to 0..1, and zero skips the element with its whole subtree.
  if (op <= 0) return;
  const Rect& g = e.geometry();
  canvas.save();
  canvas.translate(g.x, g.y);
  // The clip is set after the translate, so it is in the element's own coordinates.
  if (e.clip.get()) canvas.clip_rect({0, 0, g.width, g.height});
  const bool layer = op < 1;
  // A layer is opened only for partial opacity, so element and children fade as one group; the two
  // restores close the layer and then the save.
  if (layer) canvas.begin_layer(op);
  e.paint(canvas);
  for (const auto& c : e.children()) paint_tree(canvas, *c);
  if (layer) canvas.restore();
  canvas.restore();
}

Size Window::content_size() {
  if (!root_) return {};
  AxisHint h = root_->horizontal_hint();
  float w = h.preferred;
  // The height asked for is the one at the preferred width.
  AxisHint v = root_->vertical_hint(w);
  return {w, v.preferred};
}

void Window::update() {
  frame_->evaluate([&] { lay_out_frame(); });
  // Paint dependencies were not recorded: the next native paint redraws.
  dirty_ = true;
}

void Window::render_into(Canvas& canvas) {
  canvas.set_layer_pool(&layer_pool_);
  canvas.set_text_probe(text_probe_ ? &text_probe_ : nullptr);
  canvas.clear(background.get().value_or(palette().background));
  if (root_) paint_tree(canvas, *root_);
}

void Window::lay_out_frame() {
  // The generation advances even without a root.
  ++generation_;
  if (!root_) return;
  sync_tree(*root_);
  size_ = content_size();
  root_->set_geometry({0, 0, size_.width, size_.height});
  layout_tree(*root_);
}

void Window::render_to(Bitmap& bmp) {
  dirty_ = false;
  frame_->evaluate([&] {
    lay_out_frame();
    // The 0.01 tolerance keeps rounding noise from adding a row: 100.004 logical pixels at scale
    // 1.5 gives ceil(149.996) = 150, not 151.
    const int w = static_cast<int>(std::ceil(size_.width * scale_ - 0.01f));
    const int h = static_cast<int>(std::ceil(size_.height * scale_ - 0.01f));
    // The bitmap is resized only when its size changes, so repeated renders reuse it.
    if (bmp.width() != w || bmp.height() != h) bmp.resize(w, h);
    Canvas canvas(bmp.buffer(), scale_);
    render_into(canvas);
  });
}

Image Window::render() {
  Bitmap bmp(0, 0);
  render_to(bmp);
  return bmp.to_image();
}

VoidResult Window::save_png(const std::string& path_utf8) { return write_png(render(), path_utf8); }

void Window::set_scale_factor(float scale) {
  // Non-positive or unchanged scales are ignored and cause no redraw.
  if (scale <= 0 || scale == scale_) return;
  scale_ = scale;
  request_redraw();
}

namespace {
Element* find_in(Element& e, std::string_view name) {
  if (e.name == name) return &e;
  for (const auto& c : e.children())
    if (Element* f = find_in(*c, name)) return f;
  return nullptr;
}

void collect_items(const Element& e, int depth, bool visible, std::vector<ItemInfo>& out) {
  // Visibility is passed down, so an item under a hidden ancestor is reported hidden whatever its
  // own flag.
  visible = visible && e.visible.get();
  out.push_back({&e, std::string(e.kind()), e.role(), e.label(), e.name, e.window_geometry(), visible, depth});
  for (const auto& c : e.children()) collect_items(*c, depth + 1, visible, out);
}

void collect_hits(Element& e, Point p, std::vector<Element*>& out) {
  if (!e.visible.get()) return;
  const Rect& g = e.geometry();
  const Point local{p.x - g.x, p.y - g.y};
  const bool inside = Rect{0, 0, g.width, g.height}.contains(local);
  // A clipping element excludes a point outside it for its whole subtree; unclipped children can
  // still be hit outside their parent's box.
  if (e.clip.get() && !inside) return;
  // Children are visited last to first, topmost first, and before the element itself, so the chain
  // runs from the innermost topmost hit to the root.
  for (auto it = e.children().rbegin(); it != e.children().rend(); ++it) collect_hits(**it, local, out);
  if (inside && !e.is_transparent()) out.push_back(&e);
}

void collect_focusable(Element& e, std::vector<Element*>& out) {
  if (!e.visible.get()) return;
  if (e.focusable()) out.push_back(&e);
  for (const auto& c : e.children()) collect_focusable(*c, out);
}
}  // namespace

Element* Window::find(std::string_view name) const { return root_ ? find_in(*root_, name) : nullptr; }

std::vector<ItemInfo> Window::items() const {
  std::vector<ItemInfo> out;
  if (root_) collect_items(*root_, 0, true, out);
  return out;
}

std::vector<Element*> Window::hit_chain(Point p) const {
  std::vector<Element*> out;
  if (root_) collect_hits(*root_, p, out);
  return out;
}

void Window::dispatch_pointer(PointerEvent event) {
  const Point window_pos = event.position;
  auto deliver = [&](Element* e) {
    PointerEvent local = event;
    local.position = e->map_from_window(window_pos);
    return e->pointer_event(local);
  };
  if (event.kind == PointerEvent::Kind::Exit) {
    // Exit goes only to the hovered element, which is cleared first.
    if (hover_) {
      Element* h = hover_;
      hover_ = nullptr;
      deliver(h);
    }
    return;
  }
  // The grab takes everything but wheel events and ends with the release, cleared before delivery.
  if (grab_ && event.kind != PointerEvent::Kind::Wheel) {
    Element* g = grab_;
    if (event.kind == PointerEvent::Kind::Release) grab_ = nullptr;
    deliver(g);
    return;
  }
  Element* accepted = nullptr;
  for (Element* e : hit_chain(window_pos)) {
    if (deliver(e)) {
      accepted = e;
      break;
    }
  }
  // An accepted press starts a grab; a move that changes the hovered element sends Exit to the old
  // one, and the new one gets no separate enter event.
  if (event.kind == PointerEvent::Kind::Press && accepted) grab_ = accepted;
  if (event.kind == PointerEvent::Kind::Move && accepted != hover_) {
    Element* old = hover_;
    hover_ = accepted;
    if (old) {
      PointerEvent exit = event;
      exit.kind = PointerEvent::Kind::Exit;
      exit.position = old->map_from_window(window_pos);
      old->pointer_event(exit);
    }
  }
}

bool Window::dispatch_key(const KeyEvent& event) {
  // A hidden element takes no input: focus left inside a page that went
  // (or a widget hidden since) must not act on keys meant for what is shown.
  if (focus_ && !focus_->shown()) set_focus(nullptr);
  // The key bubbles from the focused element up through its ancestors until one takes it.
  for (Element* e = focus_; e; e = e->parent())
    if (e->key_event(event)) return true;
  if (!focus_ && root_ && root_->key_event(event)) return true;
  // Tab moves focus only when no element took it, and never with Control or Alt held.
  if (event.kind == KeyEvent::Kind::Press && event.key == Key::Tab && !event.modifiers.control && !event.modifiers.alt) {
    focus_next(event.modifiers.shift);
    return true;
  }
  return false;
}

void Window::set_focus(Element* e) {
  // Setting the same element sends no callbacks; the old element hears of the loss before the new
  // one hears of the gain.
  if (e == focus_) return;
  Element* old = focus_;
  focus_ = e;
  if (old) old->focus_changed(false);
  if (e) e->focus_changed(true);
  request_redraw();
}

void Window::focus_next(bool backward) {
  if (!root_) return;
  std::vector<Element*> all;
  collect_focusable(*root_, all);
  if (all.empty()) return;
  auto it = std::find(all.begin(), all.end(), focus_);
  std::size_t i;
  // Without a current focus in the list, forward starts at the first and backward at the last;
  // otherwise it wraps: with 3 items, forward from index 2 gives 0 and backward from 0 gives 2.
  if (it == all.end()) i = backward ? all.size() - 1 : 0;
  else {
    std::size_t cur = static_cast<std::size_t>(it - all.begin());
    i = backward ? (cur + all.size() - 1) % all.size() : (cur + 1) % all.size();
  }
  set_focus(all[i]);
}

Cursor Window::current_cursor() const {
  // During a grab the grabbing element's cursor wins over the hovered one.
  if (grab_) return grab_->cursor();
  return hover_ ? hover_->cursor() : Cursor::Default;
}

void Window::emit_close_request() {
  // The window hides only when the close_requested handler answers Hide.
  if (close_requested() == CloseResponse::Hide) hide();
}

}  // namespace tk
