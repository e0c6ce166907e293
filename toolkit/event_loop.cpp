#include "toolkit/event_loop.hpp"

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "toolkit/stale_input.hpp"

namespace tk {

namespace {
constexpr UINT drain_message = WM_APP + 1;
constexpr UINT wake_message = WM_APP + 2;

// The posting facility: shared by every thread, owned by the event loop.
// While closures wait, exactly one drain message is on its way to the loop.
struct PostQueue {
  enum class State { None, Open, Ended };
  std::mutex mutex;
  State state = State::None;
  HWND target = nullptr;
  bool wake_pending = false;
  std::deque<std::move_only_function<void()>> closures;

  // Under the lock: asks the loop to drain unless it has been asked already.
  bool wake() {
    if (wake_pending) return true;
    wake_pending = target && PostMessageW(target, drain_message, 0, 0);
    return wake_pending;
  }
};

// Never destroyed: detached workers may post while the process ends, after
// static destruction has begun; they must find a live mutex that refuses.
PostQueue& post_queue() {
  alignas(PostQueue) static unsigned char storage[sizeof(PostQueue)];
  static PostQueue* q = std::construct_at(reinterpret_cast<PostQueue*>(storage));
  return *q;
}

void drain() {
  std::deque<std::move_only_function<void()>> batch;
  {
    std::lock_guard lock(post_queue().mutex);
    batch.swap(post_queue().closures);
    post_queue().wake_pending = false;
  }
  for (auto& c : batch) {
    auto closure = std::move(c);
    closure();
  }
}
}  // namespace

struct EventLoop::Impl {
  HWND hwnd = nullptr;
  std::atomic<bool> running{false};
  // quit() may come from any thread.
  std::atomic<bool> quit_requested{false};
  bool quit_on_last_hidden = true;
  int visible_windows = 0;
  unsigned next_timer = 1;
  struct TimerEntry {
    std::function<void()> tick;
    bool repeat;
  };
  std::unordered_map<unsigned, TimerEntry> timers;
};

namespace {
// Read from any thread (Timer::stop, exists()).
std::atomic<bool> created{false};

LRESULT CALLBACK loop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == drain_message) {
    drain();
    return 0;
  }
  if (msg == WM_TIMER) {
    auto& impl = *reinterpret_cast<EventLoop::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const unsigned id = static_cast<unsigned>(wp);
    auto it = impl.timers.find(id);
    if (it == impl.timers.end()) {
      KillTimer(hwnd, wp);
      return 0;
    }
    auto tick = it->second.tick;  // the tick may stop its own timer
    if (!it->second.repeat) {
      KillTimer(hwnd, wp);
      impl.timers.erase(it);
    }
    if (tick) tick();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = loop_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"tk.event_loop";
  RegisterClassW(&wc);
  impl_->hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (impl_->hwnd) SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
  std::lock_guard lock(post_queue().mutex);
  post_queue().target = impl_->hwnd;
  post_queue().state = impl_->hwnd ? PostQueue::State::Open : PostQueue::State::None;
  created.store(true);
}

void EventLoop::end() {
  // From here on exists() is false: a Timer that stops later touches nothing.
  created.store(false);
  {
    // What still waits is left alone: this runs while the process ends, when
    // a payload's destructor may no longer find what it needs.
    std::lock_guard lock(post_queue().mutex);
    post_queue().state = PostQueue::State::Ended;
    post_queue().target = nullptr;
  }
  if (impl_->hwnd) DestroyWindow(impl_->hwnd);
}

EventLoop& EventLoop::instance() {
  // Never destroyed: a static Timer or a detached thread may stop a timer or
  // call quit() after static destruction has begun, and must find a loop
  // whose ending is already done. That ending runs where the loop's own
  // destruction would have run.
  alignas(EventLoop) static unsigned char storage[sizeof(EventLoop)];
  static EventLoop* loop = ::new (storage) EventLoop();
  static struct Ending {
    ~Ending() { loop->end(); }
  } ending;
  return *loop;
}

bool EventLoop::exists() { return created.load(); }

bool EventLoop::running() const { return impl_->running.load(); }

VoidResult EventLoop::run() {
  if (!impl_->hwnd) return fail("The event loop has no message window", GetLastError());
  {
    std::lock_guard lock(post_queue().mutex);
    post_queue().state = PostQueue::State::Open;
    post_queue().target = impl_->hwnd;
    // Closures posted before the loop ran are waiting.
    if (!post_queue().closures.empty()) post_queue().wake();
  }
  impl_->running = true;
  impl_->quit_requested = false;
  MSG msg;
  while (!impl_->quit_requested) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    if (is_stale_input(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  impl_->running = false;
  // From now on posts are refused; what is still queued is dropped.
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(post_queue().mutex);
    post_queue().state = PostQueue::State::Ended;
    dropped.swap(post_queue().closures);
    post_queue().wake_pending = false;
  }
  return {};
}

void EventLoop::quit() {
  impl_->quit_requested.store(true);
  // Wakes GetMessageW on the UI thread, whichever thread asks.
  if (impl_->hwnd) PostMessageW(impl_->hwnd, wake_message, 0, 0);
}

void EventLoop::set_quit_on_last_window_hidden(bool on) { impl_->quit_on_last_hidden = on; }

void EventLoop::add_visible(int delta) {
  impl_->visible_windows = std::max(0, impl_->visible_windows + delta);
  window_visibility_changed();
}

void EventLoop::window_visibility_changed() {
  if (impl_->visible_windows == 0 && impl_->quit_on_last_hidden && impl_->running) quit();
}

Timer EventLoop::start_timer(std::chrono::milliseconds interval, std::function<void()> tick, bool repeat) {
  const unsigned id = impl_->next_timer++;
  impl_->timers[id] = {std::move(tick), repeat};
  SetTimer(impl_->hwnd, id, static_cast<UINT>(std::max<long long>(1, interval.count())), nullptr);
  return Timer(id);
}

Timer& Timer::operator=(Timer&& o) noexcept {
  if (this != &o) {
    stop();
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void Timer::stop() {
  if (!id_ || !EventLoop::exists()) {
    id_ = 0;
    return;
  }
  auto& impl = *EventLoop::instance().impl_;
  impl.timers.erase(id_);
  if (impl.hwnd) KillTimer(impl.hwnd, id_);
  id_ = 0;
}

bool post_to_ui(std::move_only_function<void()> closure) {
  std::unique_lock lock(post_queue().mutex);
  auto& q = post_queue();
  if (q.state != PostQueue::State::Open || !q.target) {
    lock.unlock();
    // Refused: the closure and its payload go now, outside the lock.
    closure = nullptr;
    return false;
  }
  q.closures.push_back(std::move(closure));
  if (q.wake()) return true;
  // The loop cannot be told (its message queue is full or gone): nothing
  // would ever run what waits, so it is refused rather than kept forever.
  auto refused = std::move(q.closures);
  q.closures.clear();
  lock.unlock();
  return false;
}

}  // namespace tk
