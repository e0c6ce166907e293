// The Win32 side of a window: the native top-level window, its DIB section,
// and the translation of messages into toolkit events.
#include <windows.h>
#include <windowsx.h>

#include <cmath>

#include "toolkit/accessibility_provider.hpp"
#include "toolkit/canvas.hpp"
#include "toolkit/event_loop.hpp"
#include "toolkit/utf.hpp"
#include "toolkit/window.hpp"
#include "toolkit/window_dpi.hpp"
#include "toolkit/window_frame.hpp"

namespace tk {

// Owns the Win32 resources of one window; a Window has it only from create_native on, so every
// member function checks native_ and hwnd first.
struct Window::Native {
  HWND hwnd = nullptr;
  HBITMAP dib = nullptr;
  // Pixel memory of dib, owned by it and valid only while dib lives; the canvas draws straight
  // into it.
  std::uint32_t* bits = nullptr;
  // Zero after a failed DIB creation, which makes paint_native try again on the next frame.
  int dib_w = 0, dib_h = 0;
  HICON big_icon = nullptr, small_icon = nullptr;
  // Set once TrackMouseEvent has been asked for a leave message; WM_MOUSELEAVE clears it, so
  // tracking is requested again on the next entry.
  bool tracking_leave = false;
  // The first half of a surrogate pair, held between two WM_CHAR messages; zero when none is
  // pending.
  wchar_t high_surrogate = 0;
  std::unique_ptr<ChangeTracker> title_watch;
  // Made when a UI Automation client first asks for the window's tree.
  std::shared_ptr<uia::Host> accessibility;

  // The accessibility host is detached before the window is destroyed, and the icons and DIB are
  // freed only after DestroyWindow.
  ~Native() {
    if (accessibility) accessibility->detach();
    if (hwnd) DestroyWindow(hwnd);
    if (dib) DeleteObject(dib);
    if (big_icon) DestroyIcon(big_icon);
    if (small_icon) DestroyIcon(small_icon);
  }
};

namespace {
constexpr wchar_t class_name[] = L"tk.window";

// There is never a sizing frame, so the user cannot resize the window; the close button comes with
// WS_SYSMENU and is switched through the system menu. For bits 3 the style gets a minimize box and
// no maximize box.
DWORD style_for(unsigned buttons) {
  DWORD s = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (buttons & button_minimize) s |= WS_MINIMIZEBOX;
  if (buttons & button_maximize) s |= WS_MAXIMIZEBOX;
  return s;
}

Modifiers current_modifiers() {
  // GetKeyState is negative while a key is down, and it gives the state as of the message being
  // handled, not the live keyboard.
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

Key key_of(WPARAM vk) {
  switch (vk) {
    case VK_TAB: return Key::Tab;
    case VK_RETURN: return Key::Enter;
    case VK_ESCAPE: return Key::Escape;
    case VK_SPACE: return Key::Space;
    case VK_BACK: return Key::Backspace;
    case VK_DELETE: return Key::Delete;
    case VK_INSERT: return Key::Insert;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_HOME: return Key::Home;
    case VK_END: return Key::End;
    case VK_PRIOR: return Key::PageUp;
    case VK_NEXT: return Key::PageDown;
    // Keys without a toolkit name still reach elements through the virtual key stored alongside.
    default: return Key::Other;
  }
}

UINT dpi_of(HWND hwnd) { return window_dpi(DpiFunctions::system(), hwnd); }
}  // namespace

// Friend of Window, so the static window procedure can reach its private members and native state.
class WindowProc {
 public:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Creates the accessibility host on first request and keeps it in Native; null before the native
  // window exists.
  static uia::Host* accessibility(Window& w) {
    if (!w.native_ || !w.native_->hwnd) return nullptr;
    if (!w.native_->accessibility) w.native_->accessibility = std::make_shared<uia::Host>(w, w.native_->hwnd);
    return w.native_->accessibility.get();
  }
};

IRawElementProviderSimple* uia::root_provider(Window& window) {
  uia::Host* host = WindowProc::accessibility(window);
  return host ? host->root_provider() : nullptr;
}

LRESULT CALLBACK WindowProc::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The Window pointer passed as the last argument of CreateWindowExW is stored here, before any
  // message that needs it; messages arriving earlier find no pointer and go to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  // Mouse messages give client coordinates in physical pixels, signed so that captured input
  // beside the window stays negative; dividing by the scale gives logical pixels, e.g. x 300 at
  // scale 1.5 is 200.
  auto pointer = [&](PointerEvent::Kind kind, PointerButton button) {
    PointerEvent e;
    e.kind = kind;
    e.button = button;
    e.position = {static_cast<float>(GET_X_LPARAM(lp)) / w->scale_factor(),
                  static_cast<float>(GET_Y_LPARAM(lp)) / w->scale_factor()};
    e.modifiers = current_modifiers();
    return e;
  };
  // The call message is a value returned at run time, not a constant, so it cannot be a case
  // label.
  if (msg == uia::Host::call_message()) {
    if (w->native_->accessibility) w->native_->accessibility->run_pending(wp);
    return 0;
  }
  switch (msg) {
    case WM_GETOBJECT:
      // Only the low 32 bits of lParam are compared, read as signed, because the root object id is
      // a negative LONG.
      if (static_cast<LONG>(static_cast<DWORD>(lp)) == UiaRootObjectId)
        if (uia::Host* host = accessibility(*w)) return host->answer_get_object(wp, lp);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      w->paint_native(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The background is never erased, since WM_PAINT copies the whole client area from the DIB;
    // erasing first would show a blank frame.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
      if (!w->native_->tracking_leave) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&t);
        w->native_->tracking_leave = true;
      }
      w->dispatch_pointer(pointer(PointerEvent::Kind::Move, PointerButton::None));
      return 0;
    }
    case WM_MOUSELEAVE: {
      w->native_->tracking_leave = false;
      // An exit carries no position; it only ends hover.
      PointerEvent e;
      e.kind = PointerEvent::Kind::Exit;
      w->dispatch_pointer(e);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // Capture keeps moves and the release coming to this window while the pointer is outside it,
      // as during a drag.
      SetCapture(hwnd);
      // With CS_DBLCLKS a second quick click arrives as a double-click message, so those are
      // handled as ordinary presses.
      const PointerButton b = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)   ? PointerButton::Left
                              : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? PointerButton::Right
                                                                                   : PointerButton::Middle;
      w->dispatch_pointer(pointer(PointerEvent::Kind::Press, b));
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      ReleaseCapture();
      const PointerButton b = msg == WM_LBUTTONUP   ? PointerButton::Left
                              : msg == WM_RBUTTONUP ? PointerButton::Right
                                                    : PointerButton::Middle;
      w->dispatch_pointer(pointer(PointerEvent::Kind::Release, b));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages, so they are
      // converted first.
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(hwnd, &p);
      PointerEvent e;
      e.kind = PointerEvent::Kind::Wheel;
      e.position = {static_cast<float>(p.x) / w->scale_factor(), static_cast<float>(p.y) / w->scale_factor()};
      // One notch is WHEEL_DELTA; a delta of twice that gives 2 notches, and negative deltas give
      // negative values.
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wp)) / WHEEL_DELTA;
      (msg == WM_MOUSEWHEEL ? e.wheel_y : e.wheel_x) = notches;
      e.modifiers = current_modifiers();
      w->dispatch_pointer(e);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        const Cursor c = w->current_cursor();
        SetCursor(LoadCursorW(nullptr, c == Cursor::Pointer ? IDC_HAND : c == Cursor::Text ? IDC_IBEAM : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      KeyEvent e;
      e.kind = (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) ? KeyEvent::Kind::Press : KeyEvent::Kind::Release;
      e.key = key_of(wp);
      e.virtual_key = static_cast<int>(wp);
      e.modifiers = current_modifiers();
      // Bit 30 is the key's previous state, set when it was already down, so it marks auto-repeat;
      // releases never count as repeats.
      e.repeat = (lp & (1 << 30)) != 0 && e.kind == KeyEvent::Kind::Press;
      const bool taken = w->dispatch_key(e);
      // Alt+F4 and the system menu, unless an element took the key (Alt+Down
      // on a combo box).
      if ((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && !taken) break;
      return 0;
    }
    case WM_CHAR: {
      const wchar_t c = static_cast<wchar_t>(wp);
      // High surrogates are held until their low half arrives, e.g. a character outside the basic
      // plane comes as two WM_CHAR messages that are joined into one text event.
      if (c >= 0xd800 && c < 0xdc00) {
        w->native_->high_surrogate = c;
        return 0;
      }
      std::wstring text;
      // A low surrogate with no stored high half goes out on its own; any message clears the
      // stored half.
      if (c >= 0xdc00 && c < 0xe000 && w->native_->high_surrogate) text = {w->native_->high_surrogate, c};
      else text = {c};
      w->native_->high_surrogate = 0;
      // Control characters come as key presses.
      if (c < 0x20 || c == 0x7f) return 0;
      KeyEvent e;
      e.kind = KeyEvent::Kind::Text;
      e.text = wide_to_utf8(text);
      e.modifiers = current_modifiers();
      w->dispatch_key(e);
      return 0;
    }
    case WM_CLOSE:
      // Not passed to DefWindowProcW, which would destroy the window; the close handler decides
      // instead.
      w->emit_close_request();
      return 0;
    case WM_DPICHANGED: {
      // HIWORD(wp) is the new DPI, e.g. 144 gives scale 1.5. The suggested rectangle is applied
      // first, then apply_size corrects the client area to the content at the new scale.
      w->set_scale_factor(static_cast<float>(HIWORD(wp)) / 96.f);
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      w->apply_size();
      return 0;
    }
    case WM_SETTINGCHANGE:
      // lParam names the changed setting; for the color set the scheme is read again from the
      // system.
      if (lp && std::wstring_view(reinterpret_cast<const wchar_t*>(lp)) == L"ImmersiveColorSet")
        w->color_scheme = system_color_scheme();
      break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Does nothing when the native window already exists.
VoidResult Window::create_native() {
  if (native_ && native_->hwnd) return {};
  // The class is registered at most once per process; a failure is remembered, so later calls fail
  // at once without trying again.
  static const bool registered = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = class_name;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return fail("The window class cannot be registered", GetLastError());
  native_ = std::make_unique<Native>();
  const DWORD style = style_for(buttons_);
  // Created at a placeholder size of 100 by 100, because the real size depends on the DPI, which
  // is known only once the window exists; apply_size sets it below.
  HWND hwnd = CreateWindowExW(0, class_name, utf8_to_wide(title.get()).c_str(), style,
                              position_ ? static_cast<int>(position_->x) : CW_USEDEFAULT,
                              position_ ? static_cast<int>(position_->y) : CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
  if (!hwnd) {
    const DWORD err = GetLastError();
    native_.reset();
    return fail("The window cannot be created", err);
  }
  native_->hwnd = hwnd;
  // The scale must be set before update and apply_size, which size the window from it.
  scale_ = static_cast<float>(dpi_of(hwnd)) / 96.f;
  // Applies the stored buttons to the system menu's close item and the style.
  set_enabled_buttons(buttons_);
  // An icon given before the window existed is applied now.
  if (icon_) set_icon(*icon_);
  // The title follows its property.
  native_->title_watch = std::make_unique<ChangeTracker>([this] {
    if (!native_ || !native_->hwnd) return;
    std::string t = native_->title_watch->track([&] { return title.get(); });
    SetWindowTextW(native_->hwnd, utf8_to_wide(t).c_str());
  });
  // This first read sets up the watch; without it no change would ever be reported.
  native_->title_watch->track([&] { return title.get(); });
  update();
  apply_size();
  return {};
}

void* Window::native_handle() const { return native_ ? native_->hwnd : nullptr; }

VoidResult Window::show() {
  if (auto r = create_native(); !r) return r;
  SetWindowTextW(native_->hwnd, utf8_to_wide(title.get()).c_str());
  update();
  apply_size();
  ShowWindow(native_->hwnd, SW_SHOWNORMAL);
  // A window shown again (the finish page after the installation) takes the
  // keyboard at once, as it did when it first appeared.
  SetForegroundWindow(native_->hwnd);
  SetFocus(native_->hwnd);
  UpdateWindow(native_->hwnd);
  // The event loop counts visible windows; each window adds itself only on a change from hidden to
  // shown, so repeated shows keep the count balanced with hide and the destructor.
  if (!visible_) {
    visible_ = true;
    EventLoop::instance().add_visible(1);
  }
  return {};
}

void Window::hide() {
  if (native_ && native_->hwnd) ShowWindow(native_->hwnd, SW_HIDE);
  if (visible_) {
    visible_ = false;
    EventLoop::instance().add_visible(-1);
  }
}

void Window::set_position(int x, int y) {
  // Kept so that create_native places the window there; physical pixels.
  position_ = Point{static_cast<float>(x), static_cast<float>(y)};
  if (native_ && native_->hwnd)
    SetWindowPos(native_->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<Point> Window::position() const {
  if (native_ && native_->hwnd) {
    RECT r;
    if (GetWindowRect(native_->hwnd, &r)) return Point{static_cast<float>(r.left), static_cast<float>(r.top)};
  }
  // Before the native window exists this is the stored position, or none if set_position was never
  // called.
  return position_;
}

namespace {
RECT outer_rect(int client_w, int client_h, DWORD style, UINT dpi) {
  return outer_rect(DpiFunctions::system(), client_w, client_h, style, dpi);
}
}  // namespace

Size Window::outer_size() {
  if (native_ && native_->hwnd) {
    RECT r;
    if (GetWindowRect(native_->hwnd, &r))
      return {static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)};
  }
  // Without a native window the size is computed: e.g. content 400 by 300 logical pixels at scale
  // 1.25 gives a 500 by 375 client area, and the frame is added at 120 DPI.
  update();
  RECT r = outer_rect(static_cast<int>(std::ceil(size_.width * scale_)), static_cast<int>(std::ceil(size_.height * scale_)),
                      style_for(buttons_), static_cast<UINT>(std::lround(scale_ * 96)));
  return {static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)};
}

void Window::apply_size() {
  if (!native_ || !native_->hwnd) return;
  // The 0.01 absorbs float error, so 400 times 1.25 computed as 500.0001 gives 500 and not 501.
  const int cw = static_cast<int>(std::ceil(size_.width * scale_ - 0.01f));
  const int ch = static_cast<int>(std::ceil(size_.height * scale_ - 0.01f));
  RECT client;
  GetClientRect(native_->hwnd, &client);
  // Returns early when the client area already fits, so the call after every painted frame does
  // nothing when the size is unchanged.
  if (client.right == cw && client.bottom == ch) return;
  // Reads the live style and DPI, since set_enabled_buttons and WM_DPICHANGED may have changed
  // them.
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(native_->hwnd, GWL_STYLE));
  RECT r = outer_rect(cw, ch, style, dpi_of(native_->hwnd));
  SetWindowPos(native_->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

unsigned Window::enabled_buttons() const {
  if (!native_ || !native_->hwnd) return buttons_;
  unsigned bits = 0;
  const LONG_PTR style = GetWindowLongPtrW(native_->hwnd, GWL_STYLE);
  if (style & WS_MINIMIZEBOX) bits |= button_minimize;
  if (style & WS_MAXIMIZEBOX) bits |= button_maximize;
  HMENU menu = GetSystemMenu(native_->hwnd, FALSE);
  const UINT state = menu ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0;
  // Close counts as enabled when there is no system menu, when the menu has no close item (state
  // -1), or when that item is neither grayed nor disabled.
  if (!menu || state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED))) bits |= button_close;
  return bits;
}

void Window::set_enabled_buttons(unsigned bits) {
  // Unknown bits are dropped, e.g. 0xF is stored as 7.
  buttons_ = bits & (button_close | button_minimize | button_maximize);
  if (!native_ || !native_->hwnd) return;
  HWND hwnd = native_->hwnd;
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (buttons_ & button_minimize) style |= WS_MINIMIZEBOX;
  if (buttons_ & button_maximize) style |= WS_MAXIMIZEBOX;
  SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  if (HMENU menu = GetSystemMenu(hwnd, FALSE))
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | ((buttons_ & button_close) ? MF_ENABLED : MF_GRAYED));
  // SWP_FRAMECHANGED makes the new style take effect in the frame.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

namespace {
// Returns null for an empty image; the caller stores that as no icon.
HICON make_icon(const Image& img, int size) {
  if (img.empty()) return nullptr;
  // Nearest-neighbour to the icon size; the icon file has exact sizes.
  std::vector<std::uint32_t> bgra(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Nearest neighbour: for a 256-pixel image and a 32-pixel icon, x times 256 over 32 takes
      // every eighth pixel.
      const Color c = img.pixel(x * img.width / size, y * img.height / size);
      // Packs straight alpha and color as one 32-bit value whose bytes lie in memory as blue,
      // green, red, alpha.
      bgra[static_cast<std::size_t>(y) * size + x] =
          (static_cast<std::uint32_t>(c.a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
          (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    }
  HBITMAP color = CreateBitmap(size, size, 1, 32, bgra.data());
  // Monochrome rows are padded to 16-bit words: a 32-pixel icon takes 4 bytes a row, 128 in all;
  // the mask is all zero.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>((size + 15) / 16 * 2) * size, 0);
  HBITMAP mono = CreateBitmap(size, size, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, mono, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so they are freed here whether or not it succeeded.
  DeleteObject(color);
  DeleteObject(mono);
  return icon;
}
}  // namespace

void Window::set_icon(const Image& image) {
  // Kept so that create_native can apply an icon set before the window exists.
  icon_ = image;
  if (!native_ || !native_->hwnd) return;
  if (native_->big_icon) DestroyIcon(native_->big_icon);
  if (native_->small_icon) DestroyIcon(native_->small_icon);
  // The large and small system icon sizes each get their own icon from the same image.
  native_->big_icon = make_icon(image, GetSystemMetrics(SM_CXICON));
  native_->small_icon = make_icon(image, GetSystemMetrics(SM_CXSMICON));
  SendMessageW(native_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(native_->big_icon));
  SendMessageW(native_->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(native_->small_icon));
}

void Window::request_redraw() {
  dirty_ = true;
  // Only the dirty flag is set while the destructor tears the tree down, or before the native
  // window exists.
  if (native_ && native_->hwnd && !destroying_) InvalidateRect(native_->hwnd, nullptr, FALSE);
}

void Window::paint_native(void* dc_handle) {
  HDC dc = static_cast<HDC>(dc_handle);
  // Cleared before the frame is evaluated, so a change made while the frame is drawn sets it again
  // and asks for another paint.
  dirty_ = false;
  // Everything read inside is recorded by the frame observer; a later change of any of it calls
  // request_redraw.
  frame_->evaluate([&] {
    lay_out_frame();
    // At least one pixel, since an empty size cannot become a DIB.
    const int cw = std::max(1, static_cast<int>(std::ceil(size_.width * scale_ - 0.01f)));
    const int ch = std::max(1, static_cast<int>(std::ceil(size_.height * scale_ - 0.01f)));
    // The DIB is made again only when the device size changes or the last attempt failed.
    if (cw != native_->dib_w || ch != native_->dib_h || !native_->dib) {
      if (native_->dib) DeleteObject(native_->dib);
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = cw;
      // A negative height makes row 0 the top row, as the canvas expects.
      bi.bmiHeader.biHeight = -ch;  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      native_->dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      native_->bits = static_cast<std::uint32_t*>(bits);
      native_->dib_w = native_->dib ? cw : 0;
      native_->dib_h = native_->dib ? ch : 0;
    }
    if (!native_->dib) return;
    // The stride is the width in pixels, since the DIB rows of 32-bit pixels need no padding.
    Canvas canvas({native_->bits, native_->dib_w, native_->dib_h, native_->dib_w}, scale_);
    render_into(canvas);
  });
  if (!native_->dib) return;
  GdiFlush();
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, native_->dib);
  BitBlt(dc, 0, 0, native_->dib_w, native_->dib_h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  // The content may have changed size.
  apply_size();
  if (native_->accessibility) native_->accessibility->after_frame();
}

Window::Window() : frame_(std::make_unique<FrameObserver>(*this)) {
  // The first window brings the event loop (and with it the posting facility).
  EventLoop::instance();
  color_scheme = system_color_scheme();
}

Window::~Window() {
  // Set first, so the redraw requests caused by tearing down the tree leave the native window
  // alone.
  destroying_ = true;
  if (visible_) {
    visible_ = false;
    EventLoop::instance().add_visible(-1);
  }
  // The tree goes before the native window, so the elements are removed while it still exists.
  root_.reset();
  native_.reset();
}

}  // namespace tk
