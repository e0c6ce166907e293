/*
 * Maps a window's element hierarchy onto the tree that assistive technologies walk, and carries
 * out the actions a client asks for. Only elements that have a role and are shown become tree
 * nodes. collect, inside and sibling_of all pass through visible elements without a role in the
 * same way, so the children of such an element take its place. Actions cast the element to a
 * concrete widget type or look for a TouchArea among its direct children, and return false when
 * the element is of another kind or is disabled.
 */
#include "toolkit/accessibility_tree.hpp"

#include <algorithm>

#include "toolkit/touch_area.hpp"
#include "toolkit/widgets/button.hpp"
#include "toolkit/widgets/combo_box.hpp"
#include "toolkit/widgets/line_edit.hpp"
#include "toolkit/widgets/progress_indicator.hpp"
#include "toolkit/widgets/toggle_switch.hpp"
#include "toolkit/widgets/widget.hpp"
#include "toolkit/window.hpp"

namespace tk::accessibility {

namespace {
// A fully transparent element shows nothing: it is as good as hidden.
bool seen(const Element& e) { return e.visible.get() && e.opacity.get() > 0; }

// Walks from the element up through every ancestor to the root, because seen checks one element
// only; hiding or fading out any ancestor takes the whole subtree out of the tree.
bool shown(const Element& e) {
  for (const Element* p = &e; p; p = p->parent())
    if (!seen(*p)) return false;
  return true;
}

// Appends in child order. A visible child without a role is descended into, so its role-bearing
// descendants are flattened in place. A child that is not seen prunes its whole subtree.
void collect(const Element& e, std::vector<Element*>& out) {
  for (const auto& c : e.children()) {
    if (!seen(*c)) continue;
    if (c->role() != Role::None) out.push_back(c.get());
    else collect(*c, out);
  }
}

// The first (or last) tree item below `e`.
Element* inside(const Element& e, bool first) {
  const auto& cs = e.children();
  // Maps k onto an index from either end: with three children and first false, k = 0, 1, 2 visits
  // indices 2, 1, 0. The search returns the first hit depth-first, so no subtree is ever listed in
  // full.
  for (std::size_t k = 0; k < cs.size(); ++k) {
    const Element& c = *cs[first ? k : cs.size() - 1 - k];
    if (!seen(c)) continue;
    if (c.role() != Role::None) return const_cast<Element*>(&c);
    if (Element* found = inside(c, first)) return found;
  }
  return nullptr;
}

// Only direct children are searched, and the first TouchArea found wins.
TouchArea* click_area(const Element& e) {
  for (const auto& c : e.children())
    if (auto* area = dynamic_cast<TouchArea*>(c.get())) return area;
  return nullptr;
}
}  // namespace

// Requires a window as well, so an element that is not attached to one is never exposed even if it
// has a role.
bool exposed(const Element& e) { return e.role() != Role::None && e.window() && shown(e); }

// Skips ancestors without a role. The result is null when no ancestor has one, which callers treat
// as the window being the parent.
Element* parent_of(const Element& e) {
  for (Element* p = e.parent(); p; p = p->parent())
    if (p->role() != Role::None) return p;
  return nullptr;
}

std::vector<Element*> children_of(const Window& window, const Element* e) {
  std::vector<Element*> out;
  if (e) {
    collect(*e, out);
  } else if (Element* root = window.content(); root && seen(*root)) {
    if (root->role() != Role::None) out.push_back(root);
    else collect(*root, out);
  }
  return out;
}

Element* edge_child(const Window& window, const Element* e, bool first) {
  if (e) return inside(*e, first);
  Element* root = window.content();
  if (!root || !seen(*root)) return nullptr;
  return root->role() != Role::None ? root : inside(*root, first);
}

// When the siblings at one level run out, the walk climbs through the roleless parent and
// continues from that parent's position. Example: tree parent A holds roleless R (children x, y)
// followed by z. The next sibling of y is found by failing in R after y, moving up to R, and
// finding z in A. The climb stops at the tree parent so it never leaves the element's own tree
// level.
Element* sibling_of(const Element& e, bool next) {
  const Element* tree_parent = parent_of(e);
  for (const Element* node = &e;;) {
    const Element* p = node->parent();
    if (!p) return nullptr;
    const auto& cs = p->children();
    std::size_t at = 0;
    while (at < cs.size() && cs[at].get() != node) ++at;
    for (std::size_t k = 1; k <= cs.size(); ++k) {
      // For next, indices past the end stop the scan; for previous, k > at would go below index 0.
      if (next ? at + k >= cs.size() : k > at) break;
      const Element& c = *cs[next ? at + k : at - k];
      if (!seen(c)) continue;
      if (c.role() != Role::None) return const_cast<Element*>(&c);
      if (Element* found = inside(c, next)) return found;
    }
    // Up through the elements without a role, up to the tree parent.
    if (p == tree_parent) return nullptr;
    node = p;
  }
}

Element* focused(const Window& window) {
  Element* f = window.focus_element();
  return f && exposed(*f) ? f : nullptr;
}

// A Widget's own flag decides first, then a click area's flag; elements with neither count as
// enabled.
bool enabled(const Element& e) {
  if (auto* w = dynamic_cast<const Widget*>(&e)) return w->enabled.get();
  if (auto* area = click_area(e)) return area->enabled.get();
  return true;
}

bool focusable(const Element& e) { return e.focusable(); }

void focus(Element& e) {
  if (e.window() && e.focusable()) e.window()->set_focus(&e);
}

bool can_invoke(const Element& e) { return dynamic_cast<const Button*>(&e) || click_area(e); }

// Buttons are checked before click areas, so a Button that also holds a TouchArea child fires its
// own clicked.
bool invoke(Element& e) {
  if (auto* b = dynamic_cast<Button*>(&e)) {
    if (!b->enabled.get()) return false;
    b->clicked();
    return true;
  }
  if (auto* area = click_area(e); area && area->enabled.get()) {
    area->clicked();
    return true;
  }
  return false;
}

std::optional<bool> toggle_state(const Element& e) {
  if (auto* s = dynamic_cast<const ToggleSwitch*>(&e)) return s->checked.get();
  return std::nullopt;
}

bool toggle(Element& e) {
  auto* s = dynamic_cast<ToggleSwitch*>(&e);
  if (!s || !s->enabled.get()) return false;
  s->toggle();
  return true;
}

bool is_password(const Element& e) {
  auto* f = dynamic_cast<const LineEdit*>(&e);
  return f && f->password.get();
}

std::optional<std::string> text_value(const Element& e) {
  auto* f = dynamic_cast<const LineEdit*>(&e);
  if (!f || f->password.get()) return std::nullopt;
  return f->text.get();
}

bool set_text_value(Element& e, const std::string& value) {
  auto* f = dynamic_cast<LineEdit*>(&e);
  if (!f || !f->enabled.get()) return false;
  // As a user's edit: the field and whoever listens to it learn the text.
  f->text = value;
  f->edited(value);
  return true;
}

std::optional<double> range_value(const Element& e) {
  auto* p = dynamic_cast<const ProgressIndicator*>(&e);
  if (!p || p->indeterminate.get()) return std::nullopt;
  // Scales a 0..1 progress to percent, with out-of-range values clamped first: 0.37 gives 37, and
  // 1.2 gives 100.
  return std::clamp(static_cast<double>(p->progress.get()), 0.0, 1.0) * 100.0;
}

std::vector<std::string> choices(const Element& e) {
  auto* c = dynamic_cast<const ComboBox*>(&e);
  return c ? c->items.get() : std::vector<std::string>{};
}

int current_choice(const Element& e) {
  auto* c = dynamic_cast<const ComboBox*>(&e);
  return c ? c->current_index.get() : -1;
}

bool choose(Element& e, int index) {
  auto* c = dynamic_cast<ComboBox*>(&e);
  // Rejects out-of-range indices before calling choose: with three items, only 0, 1 and 2 are
  // accepted.
  if (!c || !c->enabled.get() || index < 0 || index >= static_cast<int>(c->items.get().size())) return false;
  c->choose(index);
  return true;
}

bool is_expanded(const Element& e) {
  auto* c = dynamic_cast<const ComboBox*>(&e);
  return c && c->is_open.get();
}

bool set_expanded(Element& e, bool expanded) {
  auto* c = dynamic_cast<ComboBox*>(&e);
  if (!c || !c->enabled.get()) return false;
  if (expanded) c->open();
  else c->close();
  // Without a popup layer around it the list cannot open.
  return c->is_open.get() == expanded;
}

}  // namespace tk::accessibility
