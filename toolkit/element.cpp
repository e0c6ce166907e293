/*
 * Implements the element tree's shared behaviour: linking children to their parent and window,
 * weak references that outlive the element, coordinate mapping and the default size negotiation.
 * Sizing runs bottom-up. horizontal_hint and vertical_hint call the virtual measure functions,
 * apply the size properties through finish_hint and cache the result for the window's current
 * generation. Layout then runs top-down: layout_children gives each child a box from
 * stacked_geometry, which asks for the horizontal hint first because the vertical hint depends on
 * the chosen width.
 */
#include "toolkit/element.hpp"

#include <algorithm>

#include "toolkit/window.hpp"

namespace tk {

std::string_view role_name(Role role) {
  switch (role) {
    case Role::None: return "none";
    case Role::Text: return "text";
    case Role::Button: return "button";
    case Role::Group: return "group";
    case Role::ProgressIndicator: return "progress-indicator";
    case Role::Image: return "image";
    case Role::Switch: return "switch";
    case Role::TextInput: return "text-input";
    case Role::ComboBox: return "combo-box";
    case Role::Link: return "link";
    case Role::ScrollArea: return "scroll-area";
    case Role::ScrollBar: return "scroll-bar";
  }
  // Reached only for a Role value outside the listed enumerators.
  return "none";
}

Element::Element() = default;

Element::~Element() {
  // Children first, while this element still links them to the window.
  clear_children();
  if (window_) window_->forget(this);
  // Every ElementRef handed out shares this Life, so clearing it makes each of them read null from
  // now on.
  if (life_) life_->element = nullptr;
}

ElementRef Element::weak_ref() const {
  // The Life is created on the first request and reused after that, so all refs to one element
  // compare equal and share one identity().
  if (!life_) life_ = std::make_shared<ElementRef::Life>(ElementRef::Life{const_cast<Element*>(this)});
  return ElementRef(life_);
}

void Element::attach(Window* w) {
  // Returning early when the window is unchanged stops the recursion below from revisiting a
  // subtree that is already attached.
  if (window_ == w) return;
  if (window_) window_->forget(this);
  window_ = w;
  for (auto& c : children_) c->attach(w);
}

void Element::insert_child(std::size_t index, ElementPtr child) {
  if (!child) return;
  // An index past the end is clamped, so the child is appended instead of rejected.
  index = std::min(index, children_.size());
  child->parent_ = this;
  child->attach(window_);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  request_redraw();
}

ElementPtr Element::take_child(std::size_t index) {
  // An out-of-range index returns null and leaves the tree unchanged.
  if (index >= children_.size()) return nullptr;
  ElementPtr c = std::move(children_[index]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  // Detaching makes the window forget the whole subtree before the caller takes ownership of it.
  c->attach(nullptr);
  c->parent_ = nullptr;
  request_redraw();
  return c;
}

void Element::clear_children() {
  while (!children_.empty()) {
    // Destroy back to front, each child out of the list before it dies.
    ElementPtr c = std::move(children_.back());
    children_.pop_back();
    c.reset();
  }
  request_redraw();
}

Rect Element::window_geometry() const {
  Rect r = geometry_;
  // The loop adds each ancestor's offset, the root's included. For example, a child at (5,5) in a
  // parent at (10,20) under a root at (0,0) ends up at (15,25).
  for (const Element* p = parent_; p; p = p->parent_) {
    r.x += p->geometry_.x;
    r.y += p->geometry_.y;
  }
  return r;
}

Point Element::map_from_window(Point p) const {
  Rect r = window_geometry();
  return {p.x - r.x, p.y - r.y};
}

bool Element::takes_room() const { return visible.get() || !collapse_when_hidden.get(); }

bool Element::shown() const {
  for (const Element* e = this; e; e = e->parent_)
    if (!e->visible.get()) return false;
  return true;
}

float Element::rem() const { return window_ ? window_->default_font_size.get() : 14.f; }

bool Element::has_focus() const { return window_ && window_->focus_element() == this; }

void Element::request_redraw() const {
  if (window_) window_->request_redraw();
}

namespace {
void finish_hint(AxisHint& h, const std::optional<float>& fixed, const std::optional<float>& min,
                 const std::optional<float>& max, const std::optional<float>& preferred, float stretch) {
  // A fixed size overrides every other property. Afterwards the hint is normalised to 0 ≤ min ≤
  // preferred ≤ max. For example, min 50, max 30 and preferred 40 give max 50 and preferred 50.
  if (fixed) {
    h.min = h.preferred = h.max = std::max(0.f, *fixed);
  } else {
    if (min) h.min = *min;
    if (max) h.max = *max;
    if (preferred) h.preferred = *preferred;
  }
  h.min = std::max(0.f, h.min);
  h.max = std::max(h.max, h.min);
  h.preferred = std::clamp(h.preferred, h.min, h.max);
  h.stretch = stretch;
}
}  // namespace

AxisHint Element::horizontal_hint() {
  // Generation 0 means there is no window, so nothing is read from or stored in the cache.
  unsigned gen = window_ ? window_->generation_ : 0;
  if (gen && cache_.generation == gen && cache_.has_horizontal) return cache_.horizontal;
  AxisHint h{0, 0, 0, 0};
  // An element that takes no room gets an all-zero hint, with max 0 as well.
  if (takes_room()) {
    h = measure_horizontal();
    finish_hint(h, width.get(), min_width.get(), max_width.get(), preferred_width.get(), horizontal_stretch.get());
  }
  if (gen) {
    if (cache_.generation != gen) cache_ = HintCache{gen};
    cache_.horizontal = h;
    cache_.has_horizontal = true;
  }
  return h;
}

AxisHint Element::vertical_hint(float w) {
  unsigned gen = window_ ? window_->generation_ : 0;
  // Only one width is cached, so asking for a different width measures again and replaces the
  // cached entry.
  if (gen && cache_.generation == gen && cache_.width == w) return cache_.vertical;
  AxisHint h{0, 0, 0, 0};
  if (takes_room()) {
    h = measure_vertical(w);
    finish_hint(h, height.get(), min_height.get(), max_height.get(), preferred_height.get(), vertical_stretch.get());
  }
  if (gen) {
    if (cache_.generation != gen) cache_ = HintCache{gen};
    cache_.width = w;
    cache_.vertical = h;
  }
  return h;
}

std::vector<Element*> Element::layout_children_list() const {
  std::vector<Element*> out;
  for (const auto& c : children_) {
    if (c->is_transparent()) {
      // A collapsed transparent container is dropped together with all of its children.
      if (!c->takes_room()) continue;
      auto inner = c->layout_children_list();
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      out.push_back(c.get());
    }
  }
  return out;
}

namespace {
bool positioned(const Element& e) { return e.x.get().has_value() || e.y.get().has_value(); }

AxisHint stack(const std::vector<AxisHint>& hints) {
  // The result keeps the largest min and preferred and the smallest max. For example, (10,20,100)
  // and (30,40,50) give (30,40,50). Conflicting hints (60,60,60) and (0,0,40) give max 40, which
  // is then raised to 60.
  if (hints.empty()) return {0, 0, unbounded, 0};
  AxisHint r{0, 0, unbounded, 0};
  for (const auto& h : hints) {
    r.min = std::max(r.min, h.min);
    r.preferred = std::max(r.preferred, h.preferred);
    r.max = std::min(r.max, h.max);
  }
  r.max = std::max(r.max, r.min);
  r.preferred = std::clamp(r.preferred, r.min, r.max);
  return r;
}
}  // namespace

AxisHint Element::measure_horizontal() {
  std::vector<AxisHint> hints;
  for (Element* c : layout_children_list()) {
    if (positioned(*c) || !c->takes_room()) continue;
    hints.push_back(c->horizontal_hint());
  }
  return stack(hints);
}

AxisHint Element::measure_vertical(float w) {
  std::vector<AxisHint> hints;
  for (Element* c : layout_children_list()) {
    if (positioned(*c) || !c->takes_room()) continue;
    AxisHint hh = c->horizontal_hint();
    // The width is clamped to each child's own range, the same way stacked_geometry sizes an
    // unpositioned child.
    hints.push_back(c->vertical_hint(std::clamp(w, hh.min, hh.max)));
  }
  return stack(hints);
}

Rect Element::stacked_geometry(Element& c) {
  // Per axis: an explicit position gives the preferred length, no position
  // fills the element (within the child's limits).
  const bool px = c.x.get().has_value(), py = c.y.get().has_value();
  AxisHint hh = c.horizontal_hint();
  // For example, an element 200 wide with a child whose max is 150 gives that child a width of
  // 150.
  const float w = px ? hh.preferred : std::clamp(geometry_.width, hh.min, hh.max);
  AxisHint vh = c.vertical_hint(w);
  const float h = py ? vh.preferred : std::clamp(geometry_.height, vh.min, vh.max);
  return {c.x.get().value_or(0.f), c.y.get().value_or(0.f), w, h};
}

void Element::layout_children() {
  // Transparent containers get no box here; their children are placed from this element's size.
  for (Element* c : layout_children_list()) c->set_geometry(stacked_geometry(*c));
}

}  // namespace tk
