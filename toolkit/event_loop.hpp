// The UI thread's event loop: Win32 messages, closures posted from other
// threads, and timers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/error.hpp"

namespace tk {

class Timer;

class EventLoop {
 public:
  // The event loop of the process, created on first use (the first window
  // creates it) on the thread that will run it.
  static EventLoop& instance();
  static bool exists();

  // Runs until quit(), or until the last visible window is hidden while that
  // rule is on (it is by default).
  VoidResult run();
  // From any thread.
  void quit();
  void set_quit_on_last_window_hidden(bool on);
  bool running() const;

  // A timer calling `tick` on the UI thread every `interval` (or once).
  // Stops when the returned Timer is destroyed.
  Timer start_timer(std::chrono::milliseconds interval, std::function<void()> tick, bool repeat = true);
  static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

  // Called by windows when they are shown or hidden.
  void window_visibility_changed();
  // Counts of shown windows, kept by the windows.
  void add_visible(int delta);

  struct Impl;

 private:
  EventLoop();
  ~EventLoop() = default;
  // Done once, as the process ends: refuses posts and closes the loop.
  void end();
  std::unique_ptr<Impl> impl_;
  friend class Timer;
};

// Hands a one-shot closure to the UI thread, from any thread. Returns false
// when no event loop exists, it has ended, or it cannot be woken; the closure
// (and what it owns) is then destroyed at once. Safe to call while the
// process ends.
bool post_to_ui(std::move_only_function<void()> closure);

class Timer {
 public:
  Timer() = default;
  Timer(Timer&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  Timer& operator=(Timer&& o) noexcept;
  ~Timer() { stop(); }
  void stop();
  bool active() const { return id_ != 0; }

 private:
  friend class EventLoop;
  explicit Timer(unsigned id) : id_(id) {}
  unsigned id_ = 0;
};

}  // namespace tk
