// The changes of a window's accessible tree between two looks at it: the
// focus moved, a name, a switch or a progress value changed, or the children
// of an element came or went. The look runs after a frame, so it sees what
// the frame shows.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/element.hpp"

namespace tk {
class Window;
}

namespace tk::accessibility {

struct Change {
  enum class Kind : std::uint8_t { Focus, Name, Toggle, Value, Structure };
  Kind kind;
  // Empty for the window itself (a structure change at the top).
  ElementRef element;
  std::string old_name, new_name;
  bool old_toggle = false, new_toggle = false;
  double old_value = 0, new_value = 0;
};

class ChangeWatcher {
 public:
  // What changed since the last look; nothing on the first one, which only
  // takes note of the tree.
  std::vector<Change> look(const Window& window);
  // Starts over: the next look takes note again.
  void reset();

 private:
  struct Seen {
    ElementRef ref;
    std::string name;
    std::optional<bool> toggle;
    std::optional<double> value;
    std::vector<const void*> children;
    unsigned pass = 0;
  };
  void visit(const Window& window, Element* e, std::vector<Change>& out);

  std::unordered_map<const void*, Seen> seen_;
  std::vector<const void*> top_;
  ElementRef focus_;
  unsigned pass_ = 0;
  bool noted_ = false;
};

}  // namespace tk::accessibility
