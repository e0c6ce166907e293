// What assistive technologies see of a window and what they may do with it.
// The tree holds the elements that have a role and are shown (themselves and
// through every ancestor, visible and not fully transparent); elements without a role are skipped, their
// children take their place. Platform-free: the UI Automation provider
// translates it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/element.hpp"

namespace tk {
class Window;
}

namespace tk::accessibility {

bool exposed(const Element& e);
// The nearest ancestor in the tree; null when it is the window itself.
Element* parent_of(const Element& e);
// The tree's children of `e`, in tree order; of the window's top when null.
std::vector<Element*> children_of(const Window& window, const Element* e);
// Neighbours in the tree without listing all children (long lists stay
// fast to walk): the first or last child of `e` (of the window's top when
// null), and the next or previous sibling.
Element* edge_child(const Window& window, const Element* e, bool first);
Element* sibling_of(const Element& e, bool next);
// The focused element when it is in the tree.
Element* focused(const Window& window);

bool enabled(const Element& e);
bool focusable(const Element& e);
void focus(Element& e);

// Buttons, and elements whose click area is their direct child (links,
// clickable texts). invoke() returns false when the element does not take
// input now.
bool can_invoke(const Element& e);
bool invoke(Element& e);

// Switches.
std::optional<bool> toggle_state(const Element& e);
bool toggle(Element& e);

// Text inputs. A password field never gives its text.
bool is_password(const Element& e);
std::optional<std::string> text_value(const Element& e);
bool set_text_value(Element& e, const std::string& value);

// Progress indicators with a value, in percent.
std::optional<double> range_value(const Element& e);

// Combo boxes: their texts, the current one, and the open list.
std::vector<std::string> choices(const Element& e);
int current_choice(const Element& e);
bool choose(Element& e, int index);
bool is_expanded(const Element& e);
// False when disabled or when the list cannot open.
bool set_expanded(Element& e, bool expanded);

}  // namespace tk::accessibility
