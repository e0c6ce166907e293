// The about panel, offscreen: the time from a click on the version text to
// the first finished frame of the open panel (every row is created then),
// and the frame time while the list scrolls one wheel notch per frame, with
// the built-in table and with a list of 588 rows. Prints wall-clock figures
// and the thread's CPU time beside them (a loaded machine inflates the
// former). Then the time a UI Automation client takes to build the whole
// tree of the open panel (every element's provider, name and control type).
// Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "toolkit/canvas.hpp"
#include "toolkit/widgets/scroll_view.hpp"
#include "toolkit/window.hpp"
#include "ui/main_window.hpp"
#include "view/licences.hpp"
#include "uia_client.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

double thread_cpu_ms() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;
}

// Wall-clock and CPU milliseconds since it was made.
struct Stopwatch {
  clock_type::time_point wall = clock_type::now();
  double cpu = thread_cpu_ms();
  double wall_ms() const { return std::chrono::duration<double, std::milli>(clock_type::now() - wall).count(); }
  double cpu_ms() const { return thread_cpu_ms() - cpu; }
};

void pointer(tk::Window& window, tk::PointerEvent::Kind kind, tk::Point at, float wheel = 0) {
  tk::PointerEvent e;
  e.kind = kind;
  e.position = at;
  e.wheel_y = wheel;
  if (kind == tk::PointerEvent::Kind::Press || kind == tk::PointerEvent::Kind::Release)
    e.button = tk::PointerButton::Left;
  window.dispatch_pointer(e);
}

tk::Point centre(const tk::Element& e) {
  const tk::Rect r = e.window_geometry();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

struct Figures {
  double open_ms = 0, open_cpu_ms = 0;
  std::vector<double> scroll_ms;
  double scroll_cpu_ms = 0;  // all scrolled frames together
};

Figures measure(const tk::ModelPtr<norvane::ui::LicenceEntry>& licences, float scale) {
  Figures f;
  auto made = norvane::ui::new_main_window();
  if (!made) return f;
  auto& main = **made;
  main.set_setup_version("Setup 10.3.20709.1507");
  main.set_licences(licences);
  tk::Window& window = main.window();
  window.set_scale_factor(scale);
  tk::Bitmap bitmap(1, 1);
  window.render_to(bitmap);  // the selection page, glyphs warm

  const tk::Point version = centre(*window.find("version_text"));
  Stopwatch open;
  pointer(window, tk::PointerEvent::Kind::Move, version);
  pointer(window, tk::PointerEvent::Kind::Press, version);
  pointer(window, tk::PointerEvent::Kind::Release, version);
  window.render_to(bitmap);
  f.open_ms = open.wall_ms();
  f.open_cpu_ms = open.cpu_ms();

  auto* scroll = dynamic_cast<tk::ScrollView*>(window.find("about_scroll"));
  if (!scroll) return f;
  const tk::Point at = centre(*scroll);
  Stopwatch all;
  while (scroll->scroll_y.get() < scroll->max_scroll_y()) {
    Stopwatch frame;
    pointer(window, tk::PointerEvent::Kind::Wheel, at, -1);
    window.render_to(bitmap);
    f.scroll_ms.push_back(frame.wall_ms());
  }
  f.scroll_cpu_ms = all.cpu_ms();
  return f;
}

void report(const char* what, const tk::ModelPtr<norvane::ui::LicenceEntry>& licences) {
  for (float scale : {1.f, 1.5f}) {
    std::vector<double> opens, open_cpu;
    std::vector<double> frames;
    double frames_cpu = 0;
    for (int run = 0; run < 5; ++run) {
      Figures f = measure(licences, scale);
      opens.push_back(f.open_ms);
      open_cpu.push_back(f.open_cpu_ms);
      frames.insert(frames.end(), f.scroll_ms.begin(), f.scroll_ms.end());
      frames_cpu += f.scroll_cpu_ms;
    }
    std::sort(open_cpu.begin(), open_cpu.end());
    std::sort(opens.begin(), opens.end());
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames.empty() ? 0.0 : frames[std::min(frames.size() - 1, std::size_t(q * frames.size()))]; };
    std::printf("%-15s scale %.1f: open %.2f ms median (%.2f..%.2f over 5 runs), CPU %.2f ms median\n", what,
                scale, opens[opens.size() / 2], opens.front(), opens.back(), open_cpu[open_cpu.size() / 2]);
    std::printf("%-15s scale %.1f: %zu scrolled frames: median %.3f ms, p95 %.3f ms, max %.3f ms, CPU %.3f ms mean\n",
                what, scale, frames.size(), at(0.5), at(0.95), frames.empty() ? 0.0 : frames.back(),
                frames.empty() ? 0.0 : frames_cpu / static_cast<double>(frames.size()));
  }
}

// Builds the tree of the open about panel through the providers, as a client
// that reads every element's name and control type.
void report_tree(const char* what, const tk::ModelPtr<norvane::ui::LicenceEntry>& licences) {
  auto made = norvane::ui::new_main_window();
  if (!made) return;
  auto& main = **made;
  main.set_setup_version("Setup 10.3.20709.1507");
  main.set_licences(licences);
  tk::Window& window = main.window();
  if (!window.create_native()) return;
  tk::Bitmap bitmap(1, 1);
  window.render_to(bitmap);
  const tk::Point version = centre(*window.find("version_text"));
  pointer(window, tk::PointerEvent::Kind::Press, version);
  pointer(window, tk::PointerEvent::Kind::Release, version);
  window.render_to(bitmap);
  std::vector<double> wall, cpu;
  std::size_t count = 0;
  for (int run = 0; run < 5; ++run) {
    Stopwatch watch;
    const uia_client::Provider root = uia_client::root_of(window);
    count = root ? uia_client::walk(root).size() : 0;
    wall.push_back(watch.wall_ms());
    cpu.push_back(watch.cpu_ms());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-15s UI Automation tree of the open panel: %zu elements, %.2f ms median (%.2f..%.2f over 5 runs), "
              "CPU %.2f ms median\n",
              what, count, wall[wall.size() / 2], wall.front(), wall.back(), cpu[cpu.size() / 2]);
}

}  // namespace

int main() {
  const auto table = norvane::open_source_licences();
  std::printf("built-in table: %zu records\n", table.size());
  report("built-in table", norvane::licence_model(table));

  // As many rows as the largest list the panel is meant for, texts of
  // typical lengths.
  std::vector<norvane::ui::LicenceEntry> many;
  for (int i = 0; i < 588; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "package-%03d", i);
    many.push_back({i % 3 ? "MIT OR Apache-2.0" : "BSD-3-Clause", name,
                    i % 50 ? std::string("https://github.com/example/") + name : "", "1." + std::to_string(i) + ".0"});
  }
  auto many_rows = tk::make_vector_model(std::move(many));
  report_tree("built-in table", norvane::licence_model(table));
  report_tree("588 rows", many_rows);
  report("588 rows", many_rows);
  return 0;
}
