// Runs an event loop briefly while detached threads post without pause, then
// returns from main while they still post: the process must end with 0.
#include <atomic>
#include <chrono>
#include <thread>

#include "toolkit/event_loop.hpp"

int main() {
  tk::EventLoop& loop = tk::EventLoop::instance();
  static std::atomic<long> accepted{0};
  for (int t = 0; t < 4; ++t) {
    std::thread([] {
      for (;;) {
        auto payload = std::make_unique<int>(1);
        if (tk::post_to_ui([p = std::move(payload)] { ++accepted; })) ++accepted;
      }
    }).detach();
  }
  tk::Timer stop = loop.start_timer(std::chrono::milliseconds(200), [&] { loop.quit(); }, false);
  if (!loop.run()) return 1;
  return accepted > 0 ? 0 : 1;
}
