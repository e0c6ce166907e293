// The machine identifier behind the machine key: a registry value when the
// agent wrote one, else the operating system's serial number from WMI.
#include <cstring>

#include "io/os_serial_number.hpp"
#include "io/registry.hpp"
#include "package/backup_credentials.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// The value's text: UTF-16 for a string value, else its raw bytes when they
// are UTF-8.
std::optional<std::string> read_qel() {
  auto key = RegistryKey::open(RegistryRoot::LocalMachine, "SOFTWARE\\Norvane", RegistryView::View64);
  if (!key) return std::nullopt;
  auto value = key->get_raw("QEL");
  if (!value) return std::nullopt;
  const Bytes& data = value->data;
  std::optional<std::string> text;
  if (value->is_string) {
    std::wstring wide(data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
    text = to_utf8_strict(wide);
  }
  if (!text) {
    std::string raw_text(data.begin(), data.end());
    if (is_valid_utf8(raw_text)) text = std::move(raw_text);
  }
  if (text) {
    while (!text->empty() && text->back() == '\0') text->pop_back();
  }
  return text;
}

}  // namespace

std::string machine_identifier() {
  if (auto qel = read_qel()) return std::move(*qel);
  return read_os_serial_number().value_or(std::string());
}

}  // namespace norvane
