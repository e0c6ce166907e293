// The element tree. Every visible thing is an Element: it has a geometry set
// by its parent, size hints computed from its content, visibility, opacity,
// children drawn in order (later ones in front) and input handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/event.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/property.hpp"

namespace tk {

class Canvas;
class Window;
class Element;
using ElementPtr = std::unique_ptr<Element>;

// Roles for assistive technologies and tests.
enum class Role : std::uint8_t {
  None, Text, Button, Group, ProgressIndicator, Image, Switch, TextInput, ComboBox, Link, ScrollArea, ScrollBar
};
std::string_view role_name(Role role);

// A reference to an element that may outlive it: it reads null once the
// element is destroyed. Assistive technologies hold on to elements for as
// long as they like; they get these, never the element itself.
class ElementRef {
 public:
  ElementRef() = default;
  Element* get() const { return life_ ? life_->element : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  // Stays unique while any reference to the element exists, even after it
  // is gone.
  const void* identity() const { return life_.get(); }
  friend bool operator==(const ElementRef& a, const ElementRef& b) { return a.life_ == b.life_; }

 private:
  friend class Element;
  struct Life {
    Element* element;
  };
  explicit ElementRef(std::shared_ptr<Life> life) : life_(std::move(life)) {}
  std::shared_ptr<Life> life_;
};

// An element's size constraints along one axis.
struct AxisHint {
  float min = 0, preferred = 0, max = unbounded;
  float stretch = 0;
  friend bool operator==(const AxisHint&, const AxisHint&) = default;
};

class Element {
 public:
  Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element();

  // --- Properties every element has ------------------------------------
  std::string name;  // reachable by this name from tests (Window::find)
  Property<bool> visible{true};
  // A hidden element keeps its room in its layout unless this is true.
  Property<bool> collapse_when_hidden{false};
  Property<float> opacity{1.f};  // applied to the whole subtree
  Property<bool> clip{false};    // clip the subtree to the element's box
  // Explicit position in the parent (may lie outside it). Along an axis with
  // a position the element takes its preferred length (width/height, when
  // set, are that), along an axis without one it fills the parent. An
  // element with a position is not counted in its parent's size. Ignored
  // inside layouts.
  Property<std::optional<float>> x, y;
  // Fixed size (minimum = preferred = maximum).
  Property<std::optional<float>> width, height;
  // Overrides of the content's own constraints.
  Property<std::optional<float>> min_width, max_width, preferred_width;
  Property<std::optional<float>> min_height, max_height, preferred_height;
  Property<float> horizontal_stretch{0.f}, vertical_stretch{0.f};

  // --- Tree ----------------------------------------------------------------
  Element* parent() const { return parent_; }
  Window* window() const { return window_; }
  const std::vector<ElementPtr>& children() const { return children_; }
  template <class E>
  E& add(std::unique_ptr<E> child) {
    E& ref = *child;
    insert_child(children_.size(), std::move(child));
    return ref;
  }
  void insert_child(std::size_t index, ElementPtr child);
  ElementPtr take_child(std::size_t index);
  void clear_children();

  // --- Geometry (logical pixels) -------------------------------------------
  // The box in the parent's coordinates, as the parent's layout set it.
  const Rect& geometry() const { return geometry_; }
  void set_geometry(const Rect& r) { geometry_ = r; }
  Size size() const { return {geometry_.width, geometry_.height}; }
  // The box in window coordinates.
  Rect window_geometry() const;
  Point map_from_window(Point p) const;

  // Final constraints: content hints adjusted by the size properties and by
  // visibility. Cached for one layout pass of the window.
  AxisHint horizontal_hint();
  AxisHint vertical_hint(float width);
  // Visible, or hidden while keeping its room.
  bool takes_room() const;
  // Visible itself and through every ancestor.
  bool shown() const;
  // The window's default font size (14 without a window); inside bindings
  // this records the dependency.
  float rem() const;

  // --- What kinds of elements implement --------------------------------------
  // Content constraints, without the size properties.
  virtual AxisHint measure_horizontal();
  virtual AxisHint measure_vertical(float width);
  // Sets the children's geometries from this element's size. The default
  // stacks children on top of each other, each filling the element (or at its
  // explicit position and preferred size).
  virtual void layout_children();
  // Draws this element (not its children) in its own coordinates.
  virtual void paint(Canvas&) {}
  // Input; return true when the event was handled. Pointer events go to the
  // front-most element under the pointer that accepts them; a Press that is
  // accepted captures the pointer until the Release.
  virtual bool pointer_event(const PointerEvent&) { return false; }
  // Key events go to the focused element, then up through its ancestors.
  virtual bool key_event(const KeyEvent&) { return false; }
  virtual bool focusable() const { return false; }
  virtual void focus_changed(bool /*focused*/) {}
  virtual Cursor cursor() const { return Cursor::Default; }
  // Updates dynamic structure (repeated and conditional subtrees) before a
  // layout pass; called on every element, parents first.
  virtual void sync() {}
  // Repeaters and conditionals: their children take part in the parent's
  // layout as if they were the parent's own children.
  virtual bool is_transparent() const { return false; }

  // --- Item tree queries ---------------------------------------------------------
  virtual std::string_view kind() const { return "Element"; }
  virtual Role role() const { return Role::None; }
  virtual std::string label() const { return {}; }
  ElementRef weak_ref() const;

  // Children as layouts see them: transparent containers replaced by their
  // own children (recursively).
  std::vector<Element*> layout_children_list() const;
  // Asks the window for a new frame (after a change that no property shows).
  void request_redraw() const;
  bool has_focus() const;

 protected:
  // The geometry for a child placed by the default stacking.
  Rect stacked_geometry(Element& child);

 private:
  friend class Window;
  void attach(Window* w);
  struct HintCache {
    unsigned generation = 0;
    AxisHint horizontal;
    bool has_horizontal = false;
    float width = -1;
    AxisHint vertical;
  };
  Element* parent_ = nullptr;
  Window* window_ = nullptr;
  std::vector<ElementPtr> children_;
  Rect geometry_;
  HintCache cache_;
  mutable std::shared_ptr<ElementRef::Life> life_;
};

// Builds an element, lets `configure` set its properties and adds children:
//   make<VerticalLayout>([&](VerticalLayout& l) { l.spacing = 4; },
//                        make<Text>([&](Text& t) { t.text = "Hello"; }));
template <class E, class Configure, class... Children>
  requires std::is_invocable_v<Configure&, E&>
std::unique_ptr<E> make(Configure&& configure, Children&&... children) {
  auto e = std::make_unique<E>();
  configure(*e);
  (e->add(std::forward<Children>(children)), ...);
  return e;
}
template <class E>
std::unique_ptr<E> make() {
  return std::make_unique<E>();
}
template <class E, class... Children>
std::unique_ptr<E> make_with(Children&&... children) {
  auto e = std::make_unique<E>();
  (e->add(std::forward<Children>(children)), ...);
  return e;
}

}  // namespace tk
