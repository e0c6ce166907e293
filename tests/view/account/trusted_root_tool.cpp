// trusted_root add|remove <certificate.der>: puts the test CA among the
// prefix's trusted roots for the window tests, and takes it out again.
#include <fstream>
#include <iterator>
#include <string>

#include "trusted_root.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  std::ifstream file(argv[2], std::ios::binary);
  std::vector<std::uint8_t> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (der.empty()) return 2;
  std::wstring command = argv[1];
  if (command == L"add") return norvane::test::add_trusted_root(der) ? 0 : 1;
  if (command == L"remove") {
    norvane::test::remove_trusted_root(der);
    return 0;
  }
  return 2;
}
