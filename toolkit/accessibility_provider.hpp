// One window's side of UI Automation: answers WM_GETOBJECT with the provider
// of its tree, hands out the providers of its elements, runs their calls on
// the window's thread and raises the events of its changes while clients
// listen. Providers hold weak references: once an element (or the window) is
// gone, its provider answers UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "toolkit/accessibility_changes.hpp"
#include "toolkit/accessibility_uia_api.hpp"

namespace tk {
class Window;
class Element;
}  // namespace tk

namespace tk::uia {

class Host : public std::enable_shared_from_this<Host> {
 public:
  Host(Window& window, HWND hwnd);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // WM_GETOBJECT.
  LRESULT answer_get_object(WPARAM wp, LPARAM lp);
  // After each frame: raises what changed, if a client listens.
  void after_frame();
  // The window is going; every provider answers "not available" from now on.
  void detach();

  // The private message that carries calls from other threads, and its
  // handling by the window procedure.
  static UINT call_message();
  void run_pending(WPARAM token);

  // Runs `f` on the window's thread and gives its result; "not available"
  // once the window is gone.
  HRESULT run(const std::function<HRESULT()>& f);

  // On the window's thread only.
  Window* window() const { return window_; }
  HWND hwnd() const { return hwnd_; }
  // New references; `item` is a row of a combo box's list.
  IRawElementProviderSimple* root_provider();
  IRawElementProviderSimple* provider_for(Element* e, int item = -1);

 private:
  void raise(const accessibility::Change& change, const Core& core);

  Window* window_;
  HWND hwnd_;
  DWORD thread_;
  std::mutex mutex_;
  std::map<WPARAM, const std::function<void()>*> pending_;
  WPARAM next_token_ = 0;
  accessibility::ChangeWatcher watcher_;
};

// The root provider of a window's tree, a new reference (null before the
// native window exists). For clients in this process, such as tests.
IRawElementProviderSimple* root_provider(Window& window);

}  // namespace tk::uia
