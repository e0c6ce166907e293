// Installs a generated package with setup.exe from a folder source and from
// a local HTTP server, and prints throughput, hashing time and the worker's
// peak memory beside a plain copy of the same files.
//   engine_bench [total MiB = 1024] [large file MiB = 300] [files = 200]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "installer/file_download.hpp"
#include "support/engine_test_support.hpp"
#include "util/crypto.hpp"
#include "util/strings.hpp"

using namespace engine_test;
using norvane::to_utf16;
using norvane::to_utf8;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct WorkerRun {
  unsigned exit_code = 0;
  double seconds = 0;
  double peak_mib = 0;  // peak of working set and private bytes
};

// The worker child itself, so that its own peak memory can be read.
WorkerRun run_worker(const std::string& arguments) {
  std::wstring line = L"\"" + setup_exe().wstring() + L"\" " + to_utf16(arguments);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = null;
  startup.hStdError = null;
  PROCESS_INFORMATION info{};
  auto start = Clock::now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "cannot start setup.exe\n");
    std::exit(2);
  }
  // Wine forgets a process's counters once it has ended: sample while it runs.
  SIZE_T peak = 0;
  while (WaitForSingleObject(info.hProcess, 20) == WAIT_TIMEOUT) {
    PROCESS_MEMORY_COUNTERS sample{};
    sample.cb = sizeof sample;
    if (GetProcessMemoryInfo(info.hProcess, &sample, sizeof sample))
      peak = std::max({peak, sample.PeakPagefileUsage, sample.PagefileUsage, sample.PeakWorkingSetSize});
  }
  CloseHandle(null);
  WorkerRun run;
  run.seconds = seconds_since(start);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  run.exit_code = code;
  run.peak_mib = static_cast<double>(peak) / (1 << 20);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return run;
}

void write_random_file(const std::filesystem::path& path, std::uint64_t size, std::mt19937_64& random) {
  std::filesystem::create_directories(path.parent_path());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  while (size > 0) {
    for (auto& v : block) v = random();
    DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(size, block.size() * 8));
    DWORD written = 0;
    WriteFile(file, block.data(), piece, &written, nullptr);
    size -= piece;
  }
  CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t total_mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::uint64_t large_mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300;
  const std::uint64_t count = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 200;
  const std::uint64_t total = total_mib << 20;
  const std::uint64_t large = large_mib << 20;
  const std::uint64_t small = count > 1 ? (total - large) / (count - 1) : 0;

  TempDir dir;
  const std::string id = unique_name("benchpkg");
  const auto version_dir = dir.path() / L"source" / to_utf16(id) / L"windows.manifest" / L"stable" / L"1.0";
  std::mt19937_64 random(7);
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::filesystem::path> sources;
  double hash_seconds = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t size = i == 0 ? large : small;
    std::string name = "data/file" + std::to_string(i) + ".bin";
    auto path = version_dir / L"data" / to_utf16("file" + std::to_string(i) + ".bin");
    write_random_file(path, size, random);
    sources.push_back(path);
    auto start = Clock::now();
    auto digest = norvane::file_sha1(path);
    hash_seconds += seconds_since(start);
    files.push_back({{"targetPath", name}, {"size", size}, {"sha1", norvane::base64_encode(*digest)}});
  }
  auto manifest = manifest_json(id, "1.0", unique_name("NrBench"), "Product", {{{"files", files}}});
  write_file(version_dir / L"manifest.json", manifest.dump());
  const double mib = static_cast<double>(count > 1 ? large + small * (count - 1) : large) / (1 << 20);
  std::printf("package: %llu files, %.0f MiB, largest %llu MiB\n", static_cast<unsigned long long>(count), mib,
              static_cast<unsigned long long>(large_mib));

  // Reference: a plain copy of the same files under the same Wine.
  auto copy_dir = dir.path() / L"copy";
  std::filesystem::create_directories(copy_dir);
  auto copy_start = Clock::now();
  for (std::size_t i = 0; i < sources.size(); ++i)
    CopyFileW(sources[i].c_str(), (copy_dir / sources[i].filename()).c_str(), FALSE);
  const double copy_seconds = seconds_since(copy_start);
  std::filesystem::remove_all(copy_dir);
  std::printf("plain copy:     %7.1f MiB/s  (%.2f s)\n", mib / copy_seconds, copy_seconds);
  std::printf("SHA-1 of all files alone: %.2f s (%.1f MiB/s)\n", hash_seconds, mib / hash_seconds);

  const auto publisher_folder =
      local_app_data() / to_utf16(manifest["publisher"].get<std::string>());
  auto install = [&](const std::string& label, const std::string& source) {
    auto run = run_worker("--install=" + id + "/1.0 --current-user --silent --source=" + source);
    std::printf("%-15s %7.1f MiB/s  (%.2f s, %.0f%% of the plain copy), worker peak %.1f MiB, exit code %u\n",
                label.c_str(), mib / run.seconds, run.seconds, 100.0 * copy_seconds / run.seconds, run.peak_mib,
                run.exit_code);
    // Not timed: the removal, so the next run starts from nothing.
    run_worker("--uninstall=" + id + "/1.0 --current-user --silent");
    std::error_code ec;
    std::filesystem::remove_all(publisher_folder, ec);
  };
  install("folder source:", "\"" + to_utf8((dir.path() / L"source").wstring()) + "\"");
  {
    HttpFixture server(dir.path() / L"source");
    install("HTTP source:", server.base());
  }
  std::printf("(each install also reads every file back for its check step)\n");
  return 0;
}
