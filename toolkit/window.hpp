// A top-level window: the root of an element tree, its style defaults, the
// offscreen renderer and (once created) the native Win32 window that shows
// it. The window's size follows its content's constraints; the user cannot
// resize it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/canvas.hpp"
#include "toolkit/element.hpp"
#include "toolkit/error.hpp"
#include "toolkit/image.hpp"
#include "toolkit/palette.hpp"

namespace tk {

// Title-bar button bits.
enum TitleBarButtons : unsigned { button_close = 1, button_minimize = 2, button_maximize = 4 };

enum class CloseResponse : std::uint8_t { Hide, KeepWindowShown };

// What tests and assistive technologies see of an element.
struct ItemInfo {
  const Element* element = nullptr;
  std::string kind;
  Role role = Role::None;
  std::string label;
  std::string name;
  Rect geometry;  // window coordinates, logical pixels
  bool visible = true;
  int depth = 0;
};

class Window {
 public:
  Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  // --- Style and content ---------------------------------------------------
  Property<std::string> title;
  Property<std::optional<Color>> background;  // unset: the palette's background
  Property<std::string> default_font_family{std::string("Inter")};
  Property<float> default_font_size{14.f};
  Property<int> default_font_weight{400};
  Property<ColorScheme> color_scheme{ColorScheme::Light};
  // The palette of the current scheme (records the dependency in bindings).
  Palette palette() const { return palette_for(color_scheme.get()); }

  // The title-bar close button; no handler hides the window.
  Callback<CloseResponse()> close_requested;

  template <class E>
  E& set_content(std::unique_ptr<E> root) {
    E& ref = *root;
    set_root(std::move(root));
    return ref;
  }
  Element* content() const { return root_.get(); }

  // --- Native window -----------------------------------------------------------
  // Creates the native window (hidden); show() does it when needed.
  VoidResult create_native();
  VoidResult show();
  void hide();
  // Queued button and key input from before this moment is dropped by the
  // event loop (a second click must not land on what is shown next); show()
  // does it too. Input sent with SendMessage is never dropped.
  void drop_earlier_input();
  bool is_visible() const { return visible_; }
  void* native_handle() const;  // HWND, null before create_native
  // Position and outer size (frame included) in physical pixels.
  void set_position(int x, int y);
  std::optional<Point> position() const;
  Size outer_size();
  // Title-bar buttons (TitleBarButtons bits).
  unsigned enabled_buttons() const;
  void set_enabled_buttons(unsigned bits);
  void set_icon(const Image& image);
  // Device pixels per logical pixel (the monitor's DPI / 96).
  float scale_factor() const { return scale_; }
  void set_scale_factor(float scale);

  // --- Layout, rendering and queries ---------------------------------------------
  // Updates dynamic subtrees and lays the tree out at the content's size.
  void update();
  // The client size in logical pixels (the content's constraints).
  Size content_size();
  // Renders the whole window offscreen (straight RGBA at the current scale).
  Image render();
  // Renders into a bitmap (premultiplied), resized to the window's device size.
  void render_to(Bitmap& bitmap);
  VoidResult save_png(const std::string& path_utf8);
  // Told of every text line the window draws from now on (empty: nobody).
  void set_text_probe(TextProbe probe) { text_probe_ = std::move(probe); }
  Element* find(std::string_view name) const;
  std::vector<ItemInfo> items() const;

  // --- Input ---------------------------------------------------------------------
  // Window coordinates, logical pixels. Used by the native window and by tests.
  void dispatch_pointer(PointerEvent event);
  // True when an element (or the Tab order) took the key.
  bool dispatch_key(const KeyEvent& event);
  Element* focus_element() const { return focus_; }
  void set_focus(Element* element);
  // Moves the focus to the next (or previous) focusable element in tree order.
  void focus_next(bool backward = false);
  // The shape the pointer should have now.
  Cursor current_cursor() const;

  // Marks the frame dirty and asks for a repaint.
  void request_redraw();
  bool needs_redraw() const { return dirty_; }

  struct Native;

 private:
  friend class Element;
  friend class WindowProc;
  void paint_native(void* dc);
  class FrameObserver;
  void set_root(ElementPtr root);
  void forget(Element* e);
  void sync_tree(Element& e);
  void paint_tree(Canvas& canvas, Element& e);
  void layout_tree(Element& e);
  // One layout pass of a frame, offscreen or on screen, inside the frame's
  // dependency recording.
  void lay_out_frame();
  void render_into(Canvas& canvas);
  void apply_size();
  void emit_close_request();
  std::vector<Element*> hit_chain(Point window_pos) const;

  ElementPtr root_;
  std::unique_ptr<FrameObserver> frame_;
  std::unique_ptr<Native> native_;
  Element* focus_ = nullptr;
  Element* grab_ = nullptr;
  Element* hover_ = nullptr;
  float scale_ = 1.f;
  bool visible_ = false;
  bool dirty_ = true;
  bool destroying_ = false;
  unsigned generation_ = 1;
  Size size_;
  std::optional<Point> position_;
  unsigned buttons_ = button_close | button_minimize;
  std::optional<Image> icon_;
  Canvas::LayerPool layer_pool_;
  TextProbe text_probe_;
};

}  // namespace tk
