// Reading a package's extension list by its number of members (figures, not
// a test): extension_list_bench [largest count = 200000]. Each list repeats
// one member in ten, as a server's list with duplicates would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "package/manifest/package_manifest.hpp"

namespace {

std::string extension_list(std::size_t members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i) {
    // Every tenth member names an earlier id again.
    std::size_t id = i % 10 == 9 ? i / 2 : i;
    if (i) text += ',';
    text += "\"ext" + std::to_string(id) + "\":{\"title\":{},\"description\":{},\"version\":\"1." +
            std::to_string(i % 100) + "\"}";
  }
  return text + "}";
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t largest = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  std::printf("%10s %10s %12s %10s %14s\n", "members", "MiB", "distinct", "seconds", "members/s");
  for (std::size_t members : {largest / 10, largest / 4, largest / 2, largest}) {
    std::string text = extension_list(members);
    auto start = std::chrono::steady_clock::now();
    auto list = norvane::read_package_extension_list(text);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!list) {
      std::printf("%10zu failed: %s\n", members, list.error().debug().c_str());
      return 1;
    }
    std::printf("%10zu %10.1f %12zu %10.3f %14.0f\n", members, text.size() / 1048576.0, list->size(), seconds,
                members / seconds);
  }
  return 0;
}
