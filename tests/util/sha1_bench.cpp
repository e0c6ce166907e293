// SHA-1 throughput on a warm buffer, BCrypt's against ours on the CPU's SHA
// instructions, for several sizes of update chunks; and what one digest of
// a small file costs beyond its bytes (creating and finishing a hasher).
// Figures are per second of this thread's CPU time, so that other work on a
// shared machine does not skew them; wall-clock figures are printed beside.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "util/crypto.hpp"
#include "util/sha1_shani.hpp"

namespace {

using norvane::Hasher;
using Clock = std::chrono::steady_clock;
using Factory = norvane::Result<Hasher> (*)();

double thread_cpu_seconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

struct Timer {
  Clock::time_point wall = Clock::now();
  double cpu = thread_cpu_seconds();
  double cpu_seconds() const { return thread_cpu_seconds() - cpu; }
  double wall_seconds() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
};

struct Speed {
  double cpu = 0, wall = 0;  // MiB/s
};

// MiB/s of one hasher fed `total` bytes in `chunk`-sized updates that walk
// through `buffer`.
Speed throughput(Factory make, const std::vector<std::uint8_t>& buffer, std::size_t chunk, std::size_t total) {
  auto hasher = make();
  if (!hasher) return {};
  Timer timer;
  std::size_t offset = 0;
  for (std::size_t done = 0; done < total; done += chunk) {
    if (offset + chunk > buffer.size()) offset = 0;
    if (!hasher->update(std::span(buffer).subspan(offset, chunk))) return {};
    offset += chunk;
  }
  if (!hasher->finish()) return {};
  const double mib = static_cast<double>(total) / (1 << 20);
  return {mib / timer.cpu_seconds(), mib / timer.wall_seconds()};
}

// The median of three runs, on CPU time and on wall time separately.
Speed median_of_three(Factory make, const std::vector<std::uint8_t>& buffer, std::size_t chunk, std::size_t total) {
  Speed runs[3];
  for (Speed& run : runs) run = throughput(make, buffer, chunk, total);
  Speed median;
  for (auto field : {&Speed::cpu, &Speed::wall}) {
    double values[3] = {runs[0].*field, runs[1].*field, runs[2].*field};
    std::sort(values, values + 3);
    median.*field = values[1];
  }
  return median;
}

// CPU microseconds per file of `size` bytes, a fresh hasher for each.
double per_file_us(Factory make, const std::vector<std::uint8_t>& buffer, std::size_t size, int files) {
  Timer timer;
  for (int i = 0; i < files; ++i) {
    auto hasher = make();
    if (!hasher || !hasher->update(std::span(buffer).first(size)) || !hasher->finish()) return 0;
  }
  return timer.cpu_seconds() * 1e6 / files;
}

}  // namespace

int main() {
  if (!norvane::cpu_has_sha1_instructions()) {
    std::printf("This processor has no SHA instructions: Hasher::sha1() is BCrypt's.\n");
    return 0;
  }
  // 8 MiB: what a pipeline of a few 1 MiB chunks keeps in the caches.
  std::vector<std::uint8_t> buffer(8u << 20);
  std::mt19937 generator(1);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(generator());

  const std::size_t total = std::size_t{1} << 30;
  std::printf("SHA-1 on an 8 MiB warm buffer, 1 GiB per run, median of 3 runs, MiB/s\n");
  std::printf("%10s | %10s %10s %7s | %10s %10s\n", "", "CPU time", "", "", "wall time", "");
  std::printf("%10s | %10s %10s %7s | %10s %10s\n", "chunk", "BCrypt", "ours", "ratio", "BCrypt", "ours");
  for (std::size_t chunk : {std::size_t{4} << 10, std::size_t{16} << 10, std::size_t{64} << 10,
                            std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20}) {
    Speed system = median_of_three(&Hasher::system_sha1, buffer, chunk, total);
    Speed ours = median_of_three(&Hasher::sha1, buffer, chunk, total);
    std::printf("%6zu KiB | %10.0f %10.0f %6.2fx | %10.0f %10.0f\n", chunk >> 10, system.cpu, ours.cpu,
                system.cpu > 0 ? ours.cpu / system.cpu : 0, system.wall, ours.wall);
  }

  std::printf("\nOne digest per file (a fresh hasher each), CPU microseconds per file\n");
  std::printf("%10s | %10s %10s\n", "file", "BCrypt", "ours");
  for (std::size_t size : {std::size_t{0}, std::size_t{4} << 10}) {
    std::printf("%6zu KiB | %10.2f %10.2f\n", size >> 10, per_file_us(&Hasher::system_sha1, buffer, size, 200000),
                per_file_us(&Hasher::sha1, buffer, size, 200000));
  }
  return 0;
}
