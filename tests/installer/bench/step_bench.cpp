// The download and check steps in this process, and what one small file
// costs piece by piece (figures, not a test):
//   step_bench [small files = 500] [large file MiB = 256] [http base address source folder]
// Without an address the HTTP figures use the tests' own server in this
// process; with one, that server, which serves the given source folder
// (written by this program) in the web layout.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "installer/actions/file_download.hpp"
#include "io/console.hpp"
#include "io/http_client.hpp"
#include "io/partial_file.hpp"
#include "io/path.hpp"
#include "support/engine_test_support.hpp"
#include "util/crypto.hpp"
#include "util/strings.hpp"

using namespace engine_test;
using Clock = std::chrono::steady_clock;

namespace {

// Uses the steady clock, so a change of the wall clock during a run cannot skew any figure.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Microseconds per call of `body`, over `count` calls.
double per_call_us(std::size_t count, const std::function<void(std::size_t)>& body) {
  // The figure includes calling through std::function, so very short bodies show that cost as a
  // floor; for example 300 calls taking 0.003 s give 10 us per call.
  auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) body(i);
  return seconds_since(start) * 1e6 / static_cast<double>(count);
}

// Each byte keeps the low 8 bits of one 64-bit draw; with the fixed seed in main the contents
// repeat from run to run.
std::string random_bytes(std::size_t size, std::mt19937_64& random) {
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

norvane::SharedSource shared_source(const std::string& text) { return norvane::shared_package_source(text); }

// Copies the SHA-1 digest into the byte vector that ExpectedContent holds, so the steps can
// compare against it.
norvane::Bytes digest_of(const std::string& bytes) {
  auto d = norvane::sha1(norvane::as_bytes_of(bytes));
  return {d->begin(), d->end()};
}

// The two vectors run in parallel: entry i of expected belongs to the file named by entry i of
// names, and time_steps indexes both by the same i.
struct Package {
  std::vector<std::string> names;
  std::vector<norvane::ExpectedContent> expected;
};

// Files are named data/f0.bin, data/f1.bin and so on, so a count of 3 gives f0 to f2. The manifest
// lists only target paths; sizes and digests stay in the returned Package for the steps.
Package write_package(SourceFolder& source, const std::string& id, std::size_t count, std::size_t size,
                      std::mt19937_64& random) {
  Package package;
  nlohmann::json files = nlohmann::json::array();
  std::map<std::string, std::string> contents;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "data/f" + std::to_string(i) + ".bin";
    std::string bytes = random_bytes(size, random);
    package.names.push_back(name);
    package.expected.push_back({bytes.size(), digest_of(bytes)});
    files.push_back({{"targetPath", name}});
    contents[name] = std::move(bytes);
  }
  // The name-to-bytes map supplies the bytes of each file the manifest lists.
  source.add(manifest_json(id, "1.0", "P", "T", {{{"files", files}}}), contents);
  return package;
}

// Download and check steps for every file of `package`, one after the other
// as a plan runs them; milliseconds per file of each.
void time_steps(const std::string& label, const norvane::SharedSource& source, norvane::ChunkPipeline::Shape shape,
                const std::string& id, const Package& package, const std::filesystem::path& install, double mib) {
  // One pipeline serves every file of the package, as it would across a plan, so the per-file
  // figures include no per-file pipeline setup.
  auto pipeline = std::make_shared<norvane::ChunkPipeline>(shape);
  std::error_code ec;
  // Clearing the install folder first means each label downloads into an empty folder rather than
  // over the previous label's files; the error code absorbs the case where the folder does not
  // exist yet.
  std::filesystem::remove_all(install, ec);
  auto start = Clock::now();
  for (std::size_t i = 0; i < package.names.size(); ++i) {
    norvane::ComponentDownload download{source, pipeline, id, "windows.manifest", "1.0", package.names[i],
                                        package.expected[i], install};
    // The first failed download prints the label and returns without any figures, so a partial
    // timing is never reported.
    if (!norvane::download_component_file_step(download, {1, {}})) {
      std::printf("%s: download failed\n", label.c_str());
      return;
    }
  }
  const double download = seconds_since(start);
  start = Clock::now();
  // The check pass reads back what the download loop just wrote, and is timed separately so each
  // step gets its own figure.
  for (std::size_t i = 0; i < package.names.size(); ++i)
    if (!norvane::verify_component_file_step(*pipeline, install, package.names[i], package.expected[i])) {
      std::printf("%s: check failed\n", label.c_str());
      return;
    }
  const double check = seconds_since(start);
  const double n = static_cast<double>(package.names.size());
  // The large package passes its size, giving throughput (256 MiB in 2 s prints 128.0 MiB/s); the
  // small one passes 0, giving time per file (500 files in 1.5 s prints 3.00 ms/file).
  if (mib >= 1)
    std::printf("%-40s download %7.1f MiB/s (%.2f s), check %7.1f MiB/s (%.2f s)\n", label.c_str(), mib / download,
                download, mib / check, check);
  else
    std::printf("%-40s download %6.2f ms/file, check %6.2f ms/file\n", label.c_str(), download * 1e3 / n,
                check * 1e3 / n);
}

// What one small file costs, piece by piece, with the calls the steps make.
void per_file_pieces(const std::filesystem::path& dir, const std::string& base, std::mt19937_64& random) {
  const std::size_t n = 300;
  const std::string body = random_bytes(4096, random);
  // A folder two levels below pieces; the rows below create and rename their files inside it.
  const auto folder = dir / L"pieces" / L"a" / L"b";
  std::filesystem::create_directories(folder);
  std::printf("one 4 KiB file, piece by piece (us per call, %zu calls):\n", n);
  auto line = [](const char* what, double us) { std::printf("  %-52s %8.1f\n", what, us); };
  // The empty asm with a memory clobber takes the buffer's address, so the compiler cannot drop
  // the allocation and zeroing as unused.
  line("1 MiB vector, allocated, zeroed and freed", per_call_us(n, [](std::size_t) {
         std::vector<std::uint8_t> v(1 << 20);
         asm volatile("" : : "r"(v.data()) : "memory");
       }));
  line("64 KiB vector, allocated, zeroed and freed", per_call_us(n, [](std::size_t) {
         std::vector<std::uint8_t> v(64 << 10);
         asm volatile("" : : "r"(v.data()) : "memory");
       }));
  // A new hasher each call, so setup and finishing are counted along with hashing 4 KiB.
  line("Hasher::sha1 made, 4 KiB hashed, finished", per_call_us(n, [&](std::size_t) {
         auto h = norvane::Hasher::sha1();
         (void)h->update(norvane::as_bytes_of(body));
         (void)h->finish();
       }));
  // The folder already exists, so this measures only the cost of finding that nothing needs
  // creating.
  line("create_directories of an existing folder", per_call_us(n, [&](std::size_t) {
         std::error_code ec;
         std::filesystem::create_directories(folder, ec);
       }));
  line("GetFileAttributesW of the folder", per_call_us(n, [&](std::size_t) { GetFileAttributesW(folder.c_str()); }));
  line("trace line to standard output", per_call_us(n, [&](std::size_t) { norvane::trace("Copying component file x"); }));
  line("thread started and joined", per_call_us(n, [](std::size_t) { std::thread([] {}).join(); }));
  // Nothing moves this partial file, so whatever its destruction does at the end of each call is
  // part of the measured time.
  line("partial file: create, write 4 KiB, close, delete", per_call_us(n, [&](std::size_t i) {
         norvane::PartialFile partial(folder / (L"w" + std::to_wstring(i) + L".part"));
         (void)partial.open();
         (void)partial.write(norvane::as_bytes_of(body));
       }));
  // Each row uses its own name prefix so rows never meet each other's files; this row and the next
  // differ only in the flush flag.
  line("partial file: create, write 4 KiB, rename (a package's file)", per_call_us(n, [&](std::size_t i) {
         norvane::PartialFile partial(folder / (L"u" + std::to_wstring(i) + L".part"));
         (void)partial.open();
         (void)partial.write(norvane::as_bytes_of(body));
         (void)partial.move_to(folder / (L"u" + std::to_wstring(i)), norvane::PartialFile::Flush::No);
       }));
  // The f files renamed here stay in place for the next two rows, which open and move them.
  line("partial file: create, write 4 KiB, flush, rename (the manifest)", per_call_us(n, [&](std::size_t i) {
         norvane::PartialFile partial(folder / (L"f" + std::to_wstring(i) + L".part"));
         (void)partial.open();
         (void)partial.write(norvane::as_bytes_of(body));
         (void)partial.move_to(folder / (L"f" + std::to_wstring(i)), norvane::PartialFile::Flush::Yes);
       }));
  // Open, flush and close minus open and close on the same files leaves roughly the flush alone,
  // for example 900 minus 40 gives 860 us. Both passes need the f files from the row above, since
  // they open existing files.
  line("  ... FlushFileBuffers of a 4 KiB file alone", per_call_us(n, [&](std::size_t i) {
         HANDLE h = CreateFileW((folder / (L"f" + std::to_wstring(i))).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
         FlushFileBuffers(h);
         CloseHandle(h);
       }) - per_call_us(n, [&](std::size_t i) {
         HANDLE h = CreateFileW((folder / (L"f" + std::to_wstring(i))).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
         CloseHandle(h);
       }));
  // After this row the f files are gone and g0 to g299 exist; the following rows replace or read
  // those g files.
  line("  ... MoveFileExW over an existing file", per_call_us(n, [&](std::size_t i) {
         auto from = folder / (L"f" + std::to_wstring(i));
         auto to = folder / (L"g" + std::to_wstring(i));
         MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
       }));
  // The new n files are what the next row moves over the g files.
  line("  ... CreateFileW of a new file, closed", per_call_us(n, [&](std::size_t i) {
         HANDLE h = CreateFileW((folder / (L"n" + std::to_wstring(i))).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                0, nullptr);
         CloseHandle(h);
       }));
  // Same replacement as two rows up but without write-through or copy fallback, so the difference
  // shows what those flags cost.
  line("  ... MoveFileExW, replacing, without write-through", per_call_us(n, [&](std::size_t i) {
         auto from = folder / (L"n" + std::to_wstring(i));
         auto to = folder / (L"g" + std::to_wstring(i));
         MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
       }));
  // Renames an open handle onto g_i, then subtracts creating and closing a q file, leaving roughly
  // the rename alone. The handle is opened with DELETE access because Windows requires it for a
  // rename.
  line("  ... rename of the open handle (FileRenameInfo), replacing", per_call_us(n, [&](std::size_t i) {
         auto from = folder / (L"r" + std::to_wstring(i));
         auto to = folder / (L"g" + std::to_wstring(i));
         HANDLE h = CreateFileW(from.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         std::wstring name = to.wstring();
         // FILE_RENAME_INFO ends in a one-character name array, so the buffer adds the name's
         // bytes after the struct; a 40-character path adds 80 bytes. Zeroed, the buffer leaves
         // RootDirectory null, so the name is taken as a full path.
         std::vector<std::uint8_t> info(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
         auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
         rename->ReplaceIfExists = TRUE;
         rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
         std::copy(name.begin(), name.end(), rename->FileName);
         SetFileInformationByHandle(h, FileRenameInfo, rename, static_cast<DWORD>(info.size()));
         CloseHandle(h);
       }) - per_call_us(n, [&](std::size_t i) {
         HANDLE h = CreateFileW((folder / (L"q" + std::to_wstring(i))).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
         CloseHandle(h);
       }));
  // Reads the g files the rename rows left behind; the 8 KiB buffer is larger than each 4 KiB
  // file, so one ReadFile gets all of it.
  line("open, read 4 KiB, close", per_call_us(n, [&](std::size_t i) {
         HANDLE h = CreateFileW((folder / (L"g" + std::to_wstring(i))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
         char buffer[8192];
         DWORD got = 0;
         ReadFile(h, buffer, sizeof buffer, &got, nullptr);
         CloseHandle(h);
       }));
  // Hashes the same g files, for comparison with the bare open and read above.
  line("file_sha1 of a 4 KiB file", per_call_us(n, [&](std::size_t i) {
         (void)norvane::file_sha1(folder / (L"g" + std::to_wstring(i)));
       }));
  // Only 50 calls, against 300 for the rows above.
  line("HTTP client made (WinHttpOpen) and closed", per_call_us(50, [](std::size_t) {
         (void)norvane::HttpClient::create({});
       }));
  // The HTTP rows are skipped when no base address is given.
  if (!base.empty()) {
    auto client = norvane::HttpClient::create({});
    // Reusing one client against making a new one for each GET shows the per-client setup cost;
    // the response is limited to 1 MiB (1 << 20).
    line("HTTP GET of the package list, one client",
         per_call_us(100, [&](std::size_t) { (void)client->get_whole(base + "/?os=x", 1 << 20); }));
    line("HTTP GET of the package list, a new client each",
         per_call_us(100, [&](std::size_t) { (void)norvane::HttpClient::create({})->get_whole(base + "/?os=x", 1 << 20); }));
  }
}

// Deleter for WinHTTP handles; the locals in raw_winhttp are destroyed in reverse order, closing
// the request, then the connection, then the session.
struct InternetClose {
  void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetClose>;

// One GET of `url` read with WinHttpReadData into `size`-byte buffers; with
// `ask`, each read is preceded by WinHttpQueryDataAvailable and sized by it.
void raw_winhttp(const std::string& url, std::size_t size, bool ask, double mib) {
  std::wstring wide = norvane::to_utf16(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with null pointers asks WinHttpCrackUrl to point into wide; those parts are not
  // null-terminated, hence the copies into host and path.
  parts.dwHostNameLength = parts.dwUrlPathLength = static_cast<DWORD>(-1);
  WinHttpCrackUrl(wide.c_str(), 0, 0, &parts);
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength), path(parts.lpszUrlPath, parts.dwUrlPathLength);
  Internet session(WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
  Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  Internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, nullptr, nullptr, 0));
  std::vector<std::uint8_t> buffer(size);
  // Timing starts at the send, so opening the session, connection and request is not counted.
  auto start = Clock::now();
  WinHttpSendRequest(request.get(), nullptr, 0, nullptr, 0, 0, 0);
  WinHttpReceiveResponse(request.get(), nullptr);
  std::uint64_t calls = 0, bytes = 0;
  while (true) {
    DWORD want = static_cast<DWORD>(size), got = 0;
    if (ask) {
      DWORD available = 0;
      // In ask mode, zero bytes available means the body has ended.
      if (!WinHttpQueryDataAvailable(request.get(), &available) || available == 0) break;
      want = std::min<DWORD>(want, available);
    }
    // A read of zero bytes marks the end of the body in both modes.
    if (!WinHttpReadData(request.get(), buffer.data(), want, &got) || got == 0) break;
    ++calls;
    bytes += got;
  }
  double s = seconds_since(start);
  // size >> 10 gives KiB (1 << 20 prints 1024), the blank string keeps the rows aligned, and the
  // average per read is bytes / 1024 / calls.
  std::printf("  %5zu KiB buffer%s: %7.1f MiB/s, %7.1f KiB per read\n", size >> 10,
              ask ? ", sized by QueryDataAvailable" : "                              ", mib / s,
              calls ? static_cast<double>(bytes) / 1024.0 / static_cast<double>(calls) : 0.0);
}

// Throughput of WinHTTP reads by buffer size on one large body.
void http_read_sizes(const std::string& url, double mib) {
  std::printf("WinHTTP reads of the large body alone:\n");
  // Five buffer sizes with plain reads, then 1 MiB with each read sized by the available count.
  for (std::size_t kib : {8, 64, 256, 1024, 4096}) raw_winhttp(url, kib << 10, false, mib);
  raw_winhttp(url, 1 << 20, true, mib);
  auto client = norvane::HttpClient::create({});
  auto start = Clock::now();
  std::uint64_t pieces = 0, bytes = 0;
  (void)client->get(url, {}, [&](std::span<const std::uint8_t> piece) -> norvane::VoidResult {
    ++pieces;
    bytes += piece.size();
    return {};
  });
  double s = seconds_since(start);
  std::printf("HTTP body alone, client's own reads: %.1f MiB/s, %.1f KiB per piece on average\n", mib / s,
              pieces ? static_cast<double>(bytes) / 1024.0 / static_cast<double>(pieces) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are positional: small file count, large file size in MiB, external base address,
  // then the source folder.
  const std::size_t small_count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
  const std::size_t large_mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 256;
  const std::string external = argc > 3 ? argv[3] : "";
  // Fixed seed 11; write_package and per_file_pieces draw from one stream in this order, so the
  // same arguments produce the same bytes.
  std::mt19937_64 random(11);
  TempDir dir;
  // With a fourth argument the source is written to that folder, which an external server given as
  // the third argument can then serve.
  SourceFolder source(argc > 4 ? std::filesystem::path(norvane::to_utf16(argv[4])) : dir.path() / L"source");
  auto small = write_package(source, "small", small_count, 4096, random);
  // The size is given in MiB and shifted to bytes: 256 becomes 268435456.
  auto large = write_package(source, "large", 1, large_mib << 20, random);
  const auto install = dir.path() / L"install";
  const std::string folder_text = norvane::path_to_utf8(source.root());
  std::unique_ptr<HttpFixture> fixture;
  // The in-process server runs only without an external address; it lives until main returns, so
  // it outlasts every HTTP figure.
  if (external.empty()) fixture = std::make_unique<HttpFixture>(source.root());
  const std::string base = external.empty() ? fixture->base() : external;

  // The steps' trace lines go nowhere; the figures go to the C runtime's own output.
  SetStdHandle(STD_OUTPUT_HANDLE, CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  per_file_pieces(dir.path(), base, random);
  // The default-constructed pipeline shape is used for the small files.
  const norvane::ChunkPipeline::Shape standard;
  std::printf("steps, %zu files of 4 KiB:\n", small_count);
  time_steps("  folder source", shared_source(folder_text), standard, "small", small, install, 0);
  time_steps("  HTTP source", shared_source(base), standard, "small", small, install, 0);
  std::printf("steps, one file of %zu MiB, by chunk size and count (serial: read, then hash and write):\n", large_mib);
  const double mib = static_cast<double>(large_mib);
  struct Variant {
    std::size_t chunk_kib, chunks;
    bool serial;
  };
  for (const Variant& v : {Variant{1024, 4, true}, Variant{256, 4, false}, Variant{512, 4, false},
                           Variant{1024, 2, false}, Variant{1024, 4, false}, Variant{1024, 8, false},
                           Variant{2048, 4, false}, Variant{4096, 4, false}}) {
    // Serial variants set the third field to UINT64_MAX and the others to 0; {1024, 4, true} gives
    // {1048576, 4, UINT64_MAX}.
    norvane::ChunkPipeline::Shape shape{v.chunk_kib << 10, v.chunks, v.serial ? UINT64_MAX : 0};
    // For example "1024 KiB x 4, serial".
    std::string name = std::to_string(v.chunk_kib) + " KiB x " + std::to_string(v.chunks) + (v.serial ? ", serial" : "");
    time_steps("  folder, " + name, shared_source(folder_text), shape, "large", large, install, mib);
  }
  // The HTTP source repeats only three of the folder variants.
  for (const Variant& v : {Variant{1024, 4, true}, Variant{1024, 4, false}, Variant{4096, 4, false}}) {
    norvane::ChunkPipeline::Shape shape{v.chunk_kib << 10, v.chunks, v.serial ? UINT64_MAX : 0};
    std::string name = std::to_string(v.chunk_kib) + " KiB x " + std::to_string(v.chunks) + (v.serial ? ", serial" : "");
    time_steps("  HTTP, " + name, shared_source(base), shape, "large", large, install, mib);
  }
  // In the web layout the large package's single file is /large/v1.0/data/f0.bin; write_package
  // named it data/f0.bin because its count is 1.
  http_read_sizes(base + "/large/v1.0/data/f0.bin", mib);
  return 0;
}
