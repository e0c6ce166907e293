#include "test_files.hpp"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_common {

std::string unique_name(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random() % 100000) + "-" +
         std::to_string(counter++);
}

TempDir::TempDir(const std::string& stem) {
  path_ = std::filesystem::temp_directory_path() / unique_name(stem);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace test_common
