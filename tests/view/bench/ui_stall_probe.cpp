// Measures how long the setup window's UI thread goes without handling a
// message: round trips of WM_NULL sent to the window, back to back, for a
// number of seconds. Prints the longest and the median round trip.
//
//   ui_stall_probe.exe <window title> <seconds>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const double seconds = _wtof(argv[2]);
  std::vector<double> trips;
  do {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) break;
    QueryPerformanceCounter(&after);
    trips.push_back(1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
    QueryPerformanceCounter(&now);
  } while (static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) < seconds);
  if (trips.empty()) {
    std::printf("no answer\n");
    return 1;
  }
  std::vector<double> sorted = trips;
  std::sort(sorted.begin(), sorted.end());
  std::printf("round trips %zu, median %.2f ms, longest %.2f ms\n", trips.size(), sorted[sorted.size() / 2],
              sorted.back());
  return 0;
}
