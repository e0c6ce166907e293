// The install benchmark's Windows half (bench.sh is the other): writes the
// payloads and times whole installer processes on them.
//   engine_bench prepare <case folder> <files> <first file bytes> <other file bytes>
//     writes <case folder>\source, a folder package source of one package
//   engine_bench run <setup.exe> <copy program> (<case folder> <HTTP base> <runs>)...
//     times setup.exe --silent from the folder and from the HTTP base, the
//     NSIS installer <case folder>\nsis_setup.exe (when there is one) and the
//     copy program, interleaved round by round, and prints one table
//   engine_bench clean
//     removes what the runs install
// It uses nothing of the product but setup.exe itself, so that it measures
// any tree the same way.
#include <windows.h>
#include <bcrypt.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names shared with bench.sh's NSIS script and nginx configuration.
constexpr char package_id[] = "benchpkg";
constexpr char publisher[] = "NrBench";
constexpr wchar_t setup_folder[] = L"NrBench";
constexpr wchar_t nsis_folder[] = L"NrBench NSIS";
constexpr wchar_t setup_entry[] = L"NrBench";
constexpr wchar_t nsis_entry[] = L"NrBenchNsis";
constexpr wchar_t uninstall_root[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Exits with code 2, the same code as a usage error, after printing the GetLastError value of the
// most recent failing call.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "engine_bench: %s (error %lu)\n", what, GetLastError());
  std::exit(2);
}

// Converts in two passes. With length -1 the first call counts the terminating null, and pop_back
// then drops it: "abc" gives a size of 4, then 3 characters are kept.
std::wstring widen(const char* text) {
  std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()));
  out.pop_back();
  return out;
}

// Uses the same two-pass scheme as widen, in the other direction; the trailing null is dropped the
// same way.
std::string narrow(const std::wstring& text) {
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.pop_back();
  return out;
}

// SHGetFolderPathW writes into a MAX_PATH buffer. When the folder cannot be found the program ends
// through fail.
fs::path program_files() {
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path))) fail("no Program Files folder");
  return path;
}

fs::path version_folder(const fs::path& case_folder) {
  return case_folder / L"source" / package_id / L"windows.manifest" / L"stable" / L"1.0";
}

// ---- prepare ---------------------------------------------------------------

class Sha1 {
 public:
  // The BCrypt calls return NTSTATUS, where 0 means success; any failure ends the program.
  Sha1() {
    if (BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA1_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0) != 0)
      fail("no SHA-1");
  }
  ~Sha1() {
    BCryptDestroyHash(hash_);
    BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  // BCryptHashData takes a non-const pointer, hence the const_cast.
  void add(const void* data, ULONG size) {
    BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void*>(data)), size, 0);
  }
  // Finishing the hash ends it, so call this once per object. A 20-byte digest is 28 base64
  // characters without line breaks, which fits in 64, and length comes back as the count written.
  std::string base64() {
    BYTE digest[20];
    BCryptFinishHash(hash_, digest, sizeof digest, 0);
    char text[64];
    DWORD length = sizeof text;
    CryptBinaryToStringA(digest, sizeof digest, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, text, &length);
    return std::string(text, length);
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

// Random bytes, so that no layer can shortcut the copy; returns the SHA-1.
std::string write_random_file(const fs::path& path, std::uint64_t size, std::mt19937_64& random) {
  // Opens with no sharing and CREATE_ALWAYS, so an existing payload file is overwritten.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("cannot write the payload");
  Sha1 sha1;
  // 131072 eight-byte values make 1 MiB. The whole block is refilled each pass, even when only
  // part of it is written.
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  while (size > 0) {
    for (auto& v : block) v = random();
    // The last piece is the remainder: 2.5 MiB is written as 1, 1 and 0.5 MiB. A size of 0 writes
    // nothing and returns the SHA-1 of no data.
    DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(size, block.size() * 8));
    DWORD written = 0;
    if (!WriteFile(file, block.data(), piece, &written, nullptr) || written != piece) fail("cannot write the payload");
    sha1.add(block.data(), piece);
    size -= piece;
  }
  CloseHandle(file);
  return sha1.base64();
}

int prepare(const fs::path& case_folder, std::uint64_t count, std::uint64_t first_size, std::uint64_t other_size) {
  const auto version = version_folder(case_folder);
  fs::create_directories(version / L"data");
  // The seed depends only on the arguments, so preparing the same case again writes identical
  // bytes.
  std::mt19937_64 random(count * 7919 + first_size);
  std::string files;
  for (std::uint64_t i = 0; i < count; ++i) {
    // File 0 gets first_size and every other file gets other_size. Names are zero-padded to four
    // digits, as in file0000.bin and file0001.bin.
    const std::uint64_t size = i == 0 ? first_size : other_size;
    char name[32];
    std::snprintf(name, sizeof name, "file%04llu.bin", static_cast<unsigned long long>(i));
    const std::string digest = write_random_file(version / L"data" / name, size, random);
    // Adds one JSON entry per file, with a comma before every entry but the first. targetPath is
    // relative, under data/, as the files sit in the version folder.
    files += std::string(i ? "," : "") + "{\"targetPath\":\"data/" + name + "\",\"size\":" + std::to_string(size) +
             ",\"sha1\":\"" + digest + "\"}";
  }
  // compactProductName is setup_entry, the same name remove_installs deletes under the Uninstall
  // key.
  const std::string manifest = std::string("{\"id\":\"") + package_id + "\",\"version\":\"1.0\",\"publisher\":\"" +
                               publisher + "\",\"target\":\"Product\",\"compactProductName\":\"" +
                               narrow(setup_entry) +
                               "\",\"title\":{\"\":\"Benchmark\"},\"fullTitle\":{\"\":\"Benchmark payload\"},"
                               "\"shortTitle\":{\"\":\"Benchmark\"},\"description\":{\"\":\"Benchmark\"},\"color\":\"#336699\","
                               "\"allowSystem\":true,\"allowCurrentUser\":true,\"components\":[{\"files\":[" +
                               files + "]}]}";
  HANDLE file = CreateFileW((version / L"manifest.json").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !WriteFile(file, manifest.data(), static_cast<DWORD>(manifest.size()), &written, nullptr))
    fail("cannot write the manifest");
  CloseHandle(file);
  return 0;
}

// ---- run -------------------------------------------------------------------

double now_seconds() {
  // The counter frequency is fixed, so it is queried once, on the first call, in a static
  // initializer.
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  // Seconds from an arbitrary origin; only differences between two calls mean anything.
  return static_cast<double>(t.QuadPart) / frequency;
}

// Whether an install reproduced the payload is decided by equality, and equality needs the file
// count, the total bytes and the largest size to all match.
struct Tree {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t largest = 0;
  bool operator==(const Tree&) const = default;
};

Tree tree_of(const fs::path& folder) {
  Tree tree;
  std::error_code ec;
  // An error ends the walk quietly, keeping the counts so far. A missing folder yields all zeros,
  // which differs from any non-empty payload.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto size = it->file_size(ec);
    ++tree.files;
    tree.bytes += size;
    tree.largest = std::max<std::uint64_t>(tree.largest, size);
  }
  return tree;
}

// Reads every file once, so that the first timed run does not pay for it.
void warm(const fs::path& folder) {
  // The bytes read are thrown away; only the reads themselves matter. Files that cannot be opened
  // are skipped.
  std::vector<char> buffer(1 << 20);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    HANDLE file = CreateFileW(it->path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    // The loop ends at end of file, when read is 0, or when ReadFile fails.
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
    }
    CloseHandle(file);
  }
}

// Removes the install folders and Uninstall entries of both setup.exe and NSIS, ignoring errors so
// that absent ones are fine. The copy program's target is removed separately by the callers.
void remove_installs() {
  const auto root = program_files();
  for (const wchar_t* folder : {setup_folder, nsis_folder}) {
    std::error_code ec;
    fs::remove_all(root / folder, ec);
  }
  for (const wchar_t* entry : {setup_entry, nsis_entry}) {
    HKEY key;
    // KEY_WOW64_64KEY selects the 64-bit registry view. When the key cannot be opened, the entries
    // are left in place.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstall_root, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) == 0) {
      RegDeleteTreeW(key, entry);
      RegCloseKey(key);
    }
  }
}

fs::path copy_target() { return program_files() / L"NrBench copy"; }

struct Memory {
  double working_set_mib = 0;  // peak working set
  double private_mib = 0;      // peak private bytes
};

// Owns one process handle and closes it when destroyed. Copying is deleted so that each handle is
// closed once; a null handle is skipped.
class Process {
 public:
  explicit Process(HANDLE handle) : handle_(handle) {}
  ~Process() {
    if (handle_) CloseHandle(handle_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Keeps running maxima across calls. A failed query leaves the peaks unchanged.
void sample(HANDLE process, Memory& peak) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return;
  constexpr double mib = 1 << 20;
  peak.working_set_mib = std::max(peak.working_set_mib, static_cast<double>(counters.PeakWorkingSetSize) / mib);
  // The private figure takes the larger of the current and the peak PagefileUsage, in case a
  // sample is taken after the peak has been reset.
  peak.private_mib = std::max({peak.private_mib, static_cast<double>(counters.PagefileUsage) / mib,
                               static_cast<double>(counters.PeakPagefileUsage) / mib});
}

// The worker that setup.exe process `parent` started, once it runs.
HANDLE find_child(DWORD parent) {
  // Scans a snapshot of all processes for the first whose parent is `parent`. It returns null when
  // none exists yet or OpenProcess fails, so callers retry on the next tick. The caller owns the
  // handle. The access rights cover the memory query and waiting.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  HANDLE child = nullptr;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !child; more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent)
      child = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE,
                          entry.th32ProcessID);
  CloseHandle(snapshot);
  return child;
}

// The outcome of one timed process. ok is set only when failure is empty.
struct Run {
  double seconds = 0;
  Memory memory;
  bool ok = false;
  std::string failure;
};

// Starts the command line without standard handles, as a deployment tool
// does, and samples the memory of the process that does the copying (for
// setup.exe its worker child) every 10 ms until the started process ends.
Run run_process(std::wstring line, bool sample_worker, HANDLE job) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // STARTF_USESTDHANDLES with null handle fields starts the child with no standard handles at all,
  // and inheritance is off.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION info{};
  Run run;
  // The clock starts before CreateProcessW, so process creation is counted in the time.
  const double start = now_seconds();
  // The process starts suspended, so it is in the job before it runs any code; the job then also
  // covers the worker it starts.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &info)) {
    run.failure = "cannot start";
    return run;
  }
  AssignProcessToJobObject(job, info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  // From here on the handle belongs to process, which closes it on every return path.
  Process process(info.hProcess);
  std::optional<Process> worker;
  // The 10 ms wait doubles as the sampling interval. The loop ends as soon as the process is
  // signaled.
  while (WaitForSingleObject(process.get(), 10) == WAIT_TIMEOUT) {
    if (!sample_worker) {
      sample(process.get(), run.memory);
    } else if (worker) {
      sample(worker->get(), run.memory);
    } else if (HANDLE child = find_child(info.dwProcessId)) {
      worker.emplace(child);
      sample(child, run.memory);
    }
  }
  run.seconds = now_seconds() - start;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  // A nonzero exit code becomes the failure text, for example "exit code 3".
  if (code != 0) run.failure = "exit code " + std::to_string(code);
  // For setup.exe, a run in which no worker was ever seen fails even when the exit code is 0,
  // since it has no worker memory to report.
  if (sample_worker && !worker && run.failure.empty()) run.failure = "no worker seen";
  run.ok = run.failure.empty();
  return run;
}

// One command line of a case. runs gets exactly one entry per round, failures included, so runs[i]
// belongs to round i for every program of the case.
struct Program {
  std::string name;
  std::wstring line;
  fs::path installed;  // where its copy of the data folder lands
  bool worker = false;
  std::vector<Run> runs;
};

struct Case {
  fs::path folder;
  std::string http_base;
  int runs = 1;
  Tree payload;
  std::vector<Program> programs;
};

std::wstring quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

Case make_case(const fs::path& folder, const std::string& http_base, int runs, const fs::path& setup,
               const fs::path& copy) {
  // The payload is measured once, from the prepared data folder, so prepare must have been run
  // before. Otherwise it is all zeros.
  Case c{folder, http_base, runs, tree_of(version_folder(folder) / L"data"), {}};
  const auto root = program_files();
  const auto setup_data = root / setup_folder / L"Product" / L"data";
  // Both setup.exe programs are checked against the same folder, Program
  // Files\NrBench\Product\data.
  c.programs.push_back({"setup.exe, folder", quoted(setup) + L" --silent --source=" + quoted(folder / L"source"),
                        setup_data, true, {}});
  c.programs.push_back({"setup.exe, HTTP", quoted(setup) + L" --silent --source=" + widen(http_base.c_str()),
                        setup_data, true, {}});
  // A case without an NSIS installer only shows the worker's memory.
  if (fs::exists(folder / L"nsis_setup.exe")) {
    c.programs.push_back(
        {"NSIS CopyFiles", quoted(folder / L"nsis_setup.exe") + L" /S", root / nsis_folder / L"Product" / L"data",
         false, {}});
    c.programs.push_back({"CopyFileW loop", quoted(copy) + L" " + quoted(version_folder(folder)) + L" " +
                                                quoted(copy_target()),
                          copy_target() / L"data", false, {}});
  }
  return c;
}

void run_case(Case& c, HANDLE job) {
  // Reads the payload once so that it is already cached when the first timed run starts.
  warm(version_folder(c.folder));
  const std::size_t n = c.programs.size();
  for (int round = 0; round < c.runs; ++round) {
    // Each round starts with another program, so that drift and the cost of
    // following a given program hit all of them alike.
    for (std::size_t k = 0; k < n; ++k) {
      // Rotates the order. With 4 programs, round 0 runs 0,1,2,3 and round 1 runs 1,2,3,0.
      auto& program = c.programs[(k + static_cast<std::size_t>(round)) % n];
      // Clearing before every run means each install starts with no target folder and no Uninstall
      // entry.
      remove_installs();
      std::error_code ec;
      fs::remove_all(copy_target(), ec);
      Run run = run_process(program.line, program.worker, job);
      // A run that exits with 0 but leaves a different tree fails with a message such as "999 of
      // 1000 files". All three Tree fields are compared, although only the count is shown.
      if (run.ok && tree_of(program.installed) != c.payload) {
        const Tree got = tree_of(program.installed);
        run.ok = false;
        run.failure = std::to_string(got.files) + " of " + std::to_string(c.payload.files) + " files";
      }
      if (!run.ok)
        std::fprintf(stderr, "\n%s, round %d: %s\n", program.name.c_str(), round + 1, run.failure.c_str());
      program.runs.push_back(run);
      // Prints one dot per run on stderr as progress, keeping stdout for the table.
      std::fprintf(stderr, ".");
    }
  }
  // Leaves no install behind after the last round.
  remove_installs();
  std::error_code ec;
  fs::remove_all(copy_target(), ec);
  std::fprintf(stderr, "\n");
}

// Takes values by value, so the sort leaves the caller's vector alone. The input must not be
// empty. {3,1,2} gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Declared here because print_round_ratios uses it before its definition.
const Program* find(const Case& c, const std::string& name);

// a's time over b's in each round in which both succeeded.
std::vector<double> round_ratios(const Program& a, const Program& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i)
    if (a.runs[i].ok && b.runs[i].ok) ratios.push_back(a.runs[i].seconds / b.runs[i].seconds);
  return ratios;
}

// The median of those.
std::optional<double> pair_ratio(const Program& a, const Program& b) {
  std::vector<double> ratios = round_ratios(a, b);
  // Returns nullopt when no round had both programs succeed.
  if (ratios.empty()) return std::nullopt;
  return median(ratios);
}

// One line with a's time over b's round by round, when both are there.
void print_round_ratios(const Case& c, const char* a, const char* b, const char* label) {
  const Program* pa = find(c, a);
  const Program* pb = find(c, b);
  // Prints nothing when the case lacks either program, for example a case without NSIS.
  if (!pa || !pb) return;
  // The empty string padded to 30 lines the text up under the program column.
  std::printf("%-30s   per round, %s:", "", label);
  for (double r : round_ratios(*pa, *pb)) std::printf(" %.2f", r);
  std::printf("\n");
}

// Sizes are truncated, not rounded. A single 1.5 MiB file shows as "1 file of 1 MiB", and 1000
// files of 4096 bytes show as "1000 files of 4 KiB".
std::string payload_label(const Tree& t) {
  char text[64];
  const auto files = static_cast<unsigned long long>(t.files);
  if (t.files == 1)
    std::snprintf(text, sizeof text, "1 file of %llu MiB", static_cast<unsigned long long>(t.largest >> 20));
  else if (t.largest < (1 << 20))
    std::snprintf(text, sizeof text, "%llu files of %llu KiB", files, static_cast<unsigned long long>(t.largest >> 10));
  else
    std::snprintf(text, sizeof text, "%llu files, %.0f MiB (one %llu)", files, static_cast<double>(t.bytes) / (1 << 20),
                  static_cast<unsigned long long>(t.largest >> 20));
  return text;
}

std::string figure(std::optional<double> value, const char* format) {
  // A missing value gives an empty cell, so the column stays aligned.
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

const Program* find(const Case& c, const std::string& name) {
  for (const auto& p : c.programs)
    if (p.name == name) return &p;
  return nullptr;
}

// One row of the table: a program's figures over its successful runs.
struct Row {
  // Times come from successful runs only.
  std::vector<double> times;
  // Each peak is the maximum over the successful runs, so the two peaks may come from different
  // runs.
  Memory peak;
};

Row row_of(const Program& p) {
  Row row;
  for (const auto& r : p.runs)
    if (r.ok) {
      row.times.push_back(r.seconds);
      row.peak.working_set_mib = std::max(row.peak.working_set_mib, r.memory.working_set_mib);
      row.peak.private_mib = std::max(row.peak.private_mib, r.memory.private_mib);
    }
  return row;
}

void print_case(const Case& c) {
  const Program* nsis = find(c, "NSIS CopyFiles");
  const Program* folder = find(c, "setup.exe, folder");
  const std::string label = payload_label(c.payload);
  for (const auto& p : c.programs) {
    const Row row = row_of(p);
    // These are kept when no run succeeded: the span reads "all runs failed", and speed and memory
    // stay empty.
    std::string span = "  all runs failed", speed, memory;
    if (!row.times.empty()) {
      const double med = median(row.times);
      char text[64];
      std::snprintf(text, sizeof text, "%6.2f %6.2f-%-6.2f", med,
                    *std::min_element(row.times.begin(), row.times.end()),
                    *std::max_element(row.times.begin(), row.times.end()));
      span = text;
      // The rate comes from the median time: a 512 MiB payload with a 4 s median gives 128 MiB/s,
      // printed "128"; below 10 it keeps one decimal.
      const double rate = static_cast<double>(c.payload.bytes) / (1 << 20) / med;
      speed = figure(rate, rate < 10 ? "%.1f" : "%.0f");
      std::snprintf(text, sizeof text, "%5.1f / %5.1f%s", row.peak.working_set_mib, row.peak.private_mib,
                    p.worker ? " worker" : "");
      memory = text;
    }
    // The NSIS ratio is shown for every program except NSIS itself; the folder ratio is shown only
    // on the HTTP row.
    const auto to_nsis = nsis && &p != nsis ? pair_ratio(p, *nsis) : std::nullopt;
    const auto to_folder = folder && p.name == "setup.exe, HTTP" ? pair_ratio(p, *folder) : std::nullopt;
    // Counts the runs that failed, which is the difference between all runs and the successful
    // ones.
    const std::size_t failed = p.runs.size() - row.times.size();
    const std::string note =
        failed ? " (" + std::to_string(failed) + " of " + std::to_string(p.runs.size()) + " runs failed)" : "";
    std::printf("%-30s %-18s %-20s %6s %7s %7s  %s%s\n", label.c_str(), p.name.c_str(), span.c_str(), speed.c_str(),
                figure(to_nsis, "%.2f").c_str(), figure(to_folder, "%.2f").c_str(), memory.c_str(), note.c_str());
  }
  print_round_ratios(c, "setup.exe, folder", "NSIS CopyFiles", "folder/NSIS");
  print_round_ratios(c, "setup.exe, HTTP", "setup.exe, folder", "HTTP/folder");
}

// The worker's peak working set over both sources of a case.
std::optional<double> worker_peak(const Case& c) {
  // Returns nullopt when neither worker program of the case had a successful run.
  std::optional<double> peak;
  for (const auto& p : c.programs)
    if (p.worker) {
      const Row row = row_of(p);
      if (!row.times.empty()) peak = std::max(peak.value_or(0), row.peak.working_set_mib);
    }
  return peak;
}

// The goals, from the first case of each kind: many files with one large
// (compared with NSIS), a single file (compared), small files only
// (compared), and the case without an NSIS installer (many small files:
// the worker's memory).
void print_goals(const std::vector<Case>& cases) {
  const Case *large = nullptr, *single = nullptr, *small = nullptr, *many = nullptr;
  for (const auto& c : cases) {
    const bool compared = find(c, "NSIS CopyFiles") != nullptr;
    // slot is a reference to one of the four pointers. Cases without NSIS go to many, a single
    // file to single, a largest file under 1 MiB to small, and all others to large.
    auto& slot = !compared                          ? many
                 : c.payload.files == 1            ? single
                 : c.payload.largest < (1 << 20)   ? small
                                                   : large;
    // Only the first case of each kind is kept.
    if (!slot) slot = &c;
  }
  auto ratio = [](const Case* c, const char* a, const char* b) {
    const Program* pa = c ? find(*c, a) : nullptr;
    const Program* pb = c ? find(*c, b) : nullptr;
    return figure(pa && pb ? pair_ratio(*pa, *pb) : std::nullopt, "%.2f");
  };
  // Gives 0 when that kind of case is absent.
  auto mib = [](const Case* c) { return c ? static_cast<unsigned long long>(c->payload.largest >> 20) : 0ull; };
  // The limits in parentheses are printed text only; no figure is checked against them.
  std::printf("\ngoals: %s: folder/NSIS %s (at most 1.4 on a quiet machine), HTTP/folder %s (at most 1.6)\n",
              large ? payload_label(large->payload).c_str() : "-", ratio(large, "setup.exe, folder", "NSIS CopyFiles").c_str(),
              ratio(large, "setup.exe, HTTP", "setup.exe, folder").c_str());
  std::printf("       one file of %llu MiB: folder/NSIS %s (at most 2.0), HTTP/folder %s (at most 1.6)\n", mib(single),
              ratio(single, "setup.exe, folder", "NSIS CopyFiles").c_str(),
              ratio(single, "setup.exe, HTTP", "setup.exe, folder").c_str());
  std::printf("       %s: folder/NSIS %s (at most 0.8)\n", small ? payload_label(small->payload).c_str() : "small files",
              ratio(small, "setup.exe, folder", "NSIS CopyFiles").c_str());
  std::printf("       worker peak working set %s MiB with a %llu MiB file (under 32), %s MiB with %llu files (under 40)\n",
              figure(single ? worker_peak(*single) : std::nullopt, "%.1f").c_str(), mib(single),
              figure(many ? worker_peak(*many) : std::nullopt, "%.1f").c_str(),
              many ? static_cast<unsigned long long>(many->payload.files) : 0ull);
}

int run(int argc, wchar_t** argv) {
  const fs::path setup = argv[2];
  const fs::path copy = argv[3];
  std::vector<Case> cases;
  // wmain has already checked that (argc - 4) % 3 == 0, so this loop consumes whole triples. _wtoi
  // gives 0 for a non-number, which means no rounds; the table then shows "all runs failed".
  for (int i = 4; i + 2 < argc; i += 3)
    cases.push_back(make_case(argv[i], narrow(argv[i + 1]), _wtoi(argv[i + 2]), setup, copy));

  // Whatever ends this program, Ctrl-C included, ends what it started.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // With KILL_ON_JOB_CLOSE, every process in the job is ended when the last handle to the job
  // closes, including when this process exits.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  for (auto& c : cases) run_case(c, job);

  std::printf(
      "Whole processes under wine64, payload in the page cache, install folder and Uninstall entry removed before\n"
      "each run; the programs take turns round by round. Seconds: median min-max. \"/NSIS\" and \"/folder\": median\n"
      "of the per-round ratios. Memory: peak working set / peak private bytes of the process that copies.\n"
      "The machine is shared: single times are noisy, the per-round ratios less so.\n\n");
  std::printf("%-30s %-18s %-20s %6s %7s %7s  %s\n", "payload", "program", "seconds", "MiB/s", "/NSIS", "/folder",
              "memory MiB");
  for (const auto& c : cases) print_case(c);
  print_goals(cases);
  // Closing the job also ends anything still running in it.
  CloseHandle(job);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // With no arguments the command is empty, which leads to the usage text.
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"prepare" && argc == 6)
    return prepare(argv[2], _wcstoui64(argv[3], nullptr, 10), _wcstoui64(argv[4], nullptr, 10),
                   _wcstoui64(argv[5], nullptr, 10));
  // argc >= 7 requires at least one case triple after the two program paths.
  if (command == L"run" && argc >= 7 && (argc - 4) % 3 == 0) return run(argc, argv);
  if (command == L"clean" && argc == 2) {
    remove_installs();
    std::error_code ec;
    fs::remove_all(copy_target(), ec);
    return 0;
  }
  std::fprintf(stderr,
               "usage: engine_bench prepare <case folder> <files> <first file bytes> <other file bytes>\n"
               "       engine_bench run <setup.exe> <copy program> (<case folder> <HTTP base> <runs>)...\n"
               "       engine_bench clean\n");
  // A usage error exits with 2, the same code fail uses.
  return 2;
}
