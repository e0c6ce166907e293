/*
 * RegistryKey owns one open key handle together with its view and a readable path such as
 * "HKCU\A\B", which every failure's text carries. The static open, create and delete_tree start
 * from a root key. The subkey methods start from the held handle and pass its view on to
 * everything below. Creating and deleting first check the name with check_key_path; opening does
 * not. Values are read with RegQueryValueExW and checked against the expected type and size before
 * conversion.
 */
#include "io/registry.hpp"

#include <windows.h>

#include <cstring>

#include "util/strings.hpp"

namespace norvane {

namespace {

// Only LocalMachine maps to HKEY_LOCAL_MACHINE; any other root value maps to HKEY_CURRENT_USER,
// and root_name mirrors this for error texts.
HKEY root_key(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
std::string root_name(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU"; }

// Default adds no flag, so the process's own bitness picks the view; the return after the switch
// covers a value outside the enumeration.
REGSAM view_flag(RegistryView view) {
  switch (view) {
    case RegistryView::View64: return KEY_WOW64_64KEY;
    case RegistryView::View32: return KEY_WOW64_32KEY;
    case RegistryView::Default: return 0;
  }
  return 0;
}

// The text is the call's name followed by the key path, e.g. "RegOpenKeyExW HKLM\SOFTWARE", and
// the LSTATUS is passed as the Win32 code.
Error registry_error(LSTATUS status, const std::string& what, const std::string& path) {
  return Error::io_from_win32(static_cast<std::uint32_t>(status), what + " " + path);
}

std::string join_path(const std::string& parent, std::string_view child) {
  return child.empty() ? parent : parent + "\\" + std::string(child);
}

// A key path that we create or delete: one or more names joined by "\",
// none of them empty. An empty name or a stray separator would make the
// call act on the parent key itself (every product's Uninstall key, say),
// and a NUL would cut the name short at the Windows edge.
VoidResult check_key_path(std::string_view subkey, const std::string& path) {
  if (subkey.find('\0') != std::string_view::npos)
    return fail(Error::interior_nul("registry key name with a NUL character below " + path));
  // For example "A\B" passes, while "\A", "A\" and a doubled separator as in "A\\B" are refused.
  if (subkey.empty() || subkey.front() == '\\' || subkey.back() == '\\' ||
      subkey.find("\\\\") != std::string_view::npos)
    return fail(Error::io(IoKind::InvalidInput, "empty registry key name in \"" + std::string(subkey) + "\" below " + path));
  return {};
}

Result<HKEY> open_raw(HKEY parent, std::string_view subkey, RegistryView view, bool writable, const std::string& path) {
  HKEY key = nullptr;
  REGSAM access = KEY_READ | (writable ? KEY_WRITE : 0) | view_flag(view);
  LSTATUS status = RegOpenKeyExW(parent, to_utf16(subkey).c_str(), 0, access, &key);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegOpenKeyExW", path));
  return key;
}

// RegCreateKeyExW opens the key when it exists and otherwise creates it along with any missing
// keys on its path; REG_OPTION_NON_VOLATILE keeps it across restarts.
Result<HKEY> create_raw(HKEY parent, std::string_view subkey, RegistryView view, const std::string& path) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(parent, to_utf16(subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE | view_flag(view), nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegCreateKeyExW", path));
  return key;
}

VoidResult delete_tree_raw(HKEY parent, std::string_view subkey, RegistryView view, const std::string& path) {
  // RegDeleteTreeW has no view flag: open the key in the wanted view first.
  auto key = open_raw(parent, subkey, view, true, path);
  if (!key) return fail(key.error());
  // With a null name RegDeleteTreeW clears the opened key's values and subkeys but leaves the key
  // itself in place. RegDeleteKeyExW then removes it with the view flag; that call refuses a key
  // that still has subkeys. A failure after this point leaves the key present but empty.
  LSTATUS status = RegDeleteTreeW(*key, nullptr);
  RegCloseKey(*key);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegDeleteTreeW", path));
  std::wstring wide = to_utf16(subkey);
  // The path splits at its last separator: "A\B\C" gives holder path "A\B" and leaf "C". A single
  // name "C" gives an empty holder path, so the caller's parent handle is used.
  std::size_t cut = wide.find_last_of(L'\\');
  std::wstring parent_part = cut == std::wstring::npos ? std::wstring() : wide.substr(0, cut);
  std::wstring leaf = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  HKEY holder = parent;
  if (!parent_part.empty()) {
    status = RegOpenKeyExW(parent, parent_part.c_str(), 0, KEY_READ | KEY_WRITE | view_flag(view), &holder);
    if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegOpenKeyExW", path));
  }
  status = RegDeleteKeyExW(holder, leaf.c_str(), view_flag(view), 0);
  // Only a handle opened here is closed; the caller's parent handle stays open.
  if (holder != parent) RegCloseKey(holder);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegDeleteKeyExW", path));
  return {};
}

}  // namespace

// No name check happens here, so an empty subkey opens a new handle to the root key itself,
// reported as "HKLM" or "HKCU".
Result<RegistryKey> RegistryKey::open(RegistryRoot root, std::string_view subkey, RegistryView view, bool writable) {
  std::string path = join_path(root_name(root), subkey);
  auto key = open_raw(root_key(root), subkey, view, writable, path);
  if (!key) return fail(key.error());
  return RegistryKey(*key, view, std::move(path));
}

Result<RegistryKey> RegistryKey::create(RegistryRoot root, std::string_view subkey, RegistryView view) {
  if (auto checked = check_key_path(subkey, root_name(root)); !checked) return fail(checked.error());
  std::string path = join_path(root_name(root), subkey);
  auto key = create_raw(root_key(root), subkey, view, path);
  if (!key) return fail(key.error());
  return RegistryKey(*key, view, std::move(path));
}

VoidResult RegistryKey::delete_tree(RegistryRoot root, std::string_view subkey, RegistryView view) {
  if (auto checked = check_key_path(subkey, root_name(root)); !checked) return checked;
  return delete_tree_raw(root_key(root), subkey, view, join_path(root_name(root), subkey));
}

// Closes this key's own handle before taking the other's, and leaves the source null so that its
// destructor closes nothing. The self-move check keeps a key from closing the handle it would
// keep.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    if (key_) RegCloseKey(key_);
    key_ = std::exchange(other.key_, nullptr);
    view_ = other.view_;
    path_ = std::move(other.path_);
  }
  return *this;
}

RegistryKey::~RegistryKey() {
  if (key_) RegCloseKey(key_);
}

// The child inherits this key's view, and its path extends this key's path, so errors name the
// full location.
Result<RegistryKey> RegistryKey::open_subkey(std::string_view subkey, bool writable) const {
  std::string path = join_path(path_, subkey);
  auto key = open_raw(key_, subkey, view_, writable, path);
  if (!key) return fail(key.error());
  return RegistryKey(*key, view_, std::move(path));
}

Result<RegistryKey> RegistryKey::create_subkey(std::string_view subkey) const {
  if (auto checked = check_key_path(subkey, path_); !checked) return fail(checked.error());
  std::string path = join_path(path_, subkey);
  auto key = create_raw(key_, subkey, view_, path);
  if (!key) return fail(key.error());
  return RegistryKey(*key, view_, std::move(path));
}

VoidResult RegistryKey::delete_subkey_tree(std::string_view subkey) const {
  if (auto checked = check_key_path(subkey, path_); !checked) return checked;
  // Unlike the static delete_tree, this refuses a path even though delete_tree_raw could split
  // one: "A\B" fails with InvalidInput.
  if (subkey.find('\\') != std::string_view::npos)
    return fail(Error::io(IoKind::InvalidInput, "registry key name \"" + std::string(subkey) + "\" below " + path_ +
                                                    " holds a separator"));
  return delete_tree_raw(key_, subkey, view_, join_path(path_, subkey));
}

namespace {

// The value's type and bytes, read again while it grows in between.
Result<std::pair<DWORD, std::vector<std::uint8_t>>> query_value(HKEY key, std::string_view name,
                                                                 const std::string& value_path) {
  std::wstring wide_name = to_utf16(name);
  // The first query asks only for the size and the second fills a buffer of that size. A value
  // that grows in between gives ERROR_MORE_DATA, and the pair is retried up to four times before
  // an Other error is returned.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegQueryValueExW", value_path));
    std::vector<std::uint8_t> data(size);
    status = RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) continue;  // grew in between
    if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegQueryValueExW", value_path));
    // The second call reports the bytes it actually wrote, which is fewer than the first size if
    // the value shrank in between.
    data.resize(size);
    return std::pair{type, std::move(data)};
  }
  return fail(Error::io(IoKind::Other, "RegQueryValueExW " + value_path + ": value keeps changing"));
}

}  // namespace

Result<std::string> RegistryKey::get_string(std::string_view name) const {
  std::string value_path = path_ + " " + std::string(name);
  auto value = query_value(key_, name, value_path);
  if (!value) return fail(value.error());
  auto& [type, data] = *value;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return fail(Error::io(IoKind::InvalidData, "RegQueryValueExW " + value_path + ": not a string value"));
  }
  // The bytes are read as UTF-16 units and an odd last byte is dropped, so 7 bytes give 3 units.
  // Every trailing NUL is then removed, so "ab" with one terminator, two terminators or none all
  // read as "ab".
  std::wstring buffer(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(buffer.data(), data.data(), buffer.size() * sizeof(wchar_t));
  while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
  return to_utf8(buffer);
}

Result<RegistryKey::RawValue> RegistryKey::get_raw(std::string_view name) const {
  auto value = query_value(key_, name, path_ + " " + std::string(name));
  if (!value) return fail(value.error());
  // Only whether the value is a string is kept; REG_DWORD and REG_BINARY alike come back with
  // is_string false.
  return RawValue{value->first == REG_SZ || value->first == REG_EXPAND_SZ, std::move(value->second)};
}

namespace {

template <typename T>
Result<T> get_number(HKEY key, std::string_view name, DWORD wanted, const std::string& path) {
  T value = 0;
  DWORD type = 0;
  // The buffer is exactly sizeof(T). A larger stored value fails with ERROR_MORE_DATA, and a
  // smaller one or another type is refused as InvalidData, so a REG_DWORD is never read as a
  // QWORD.
  DWORD size = sizeof value;
  LSTATUS status = RegQueryValueExW(key, to_utf16(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  std::string value_path = path + " " + std::string(name);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegQueryValueExW", value_path));
  if (type != wanted || size != sizeof value) {
    return fail(Error::io(IoKind::InvalidData, "RegQueryValueExW " + value_path + ": unexpected value type"));
  }
  return value;
}

template <typename T>
VoidResult set_raw(HKEY key, std::string_view name, DWORD type, const T* data, DWORD size, const std::string& path) {
  LSTATUS status = RegSetValueExW(key, to_utf16(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegSetValueExW", path + " " + std::string(name)));
  return {};
}

}  // namespace

Result<std::uint32_t> RegistryKey::get_dword(std::string_view name) const {
  return get_number<std::uint32_t>(key_, name, REG_DWORD, path_);
}

Result<std::uint64_t> RegistryKey::get_qword(std::string_view name) const {
  return get_number<std::uint64_t>(key_, name, REG_QWORD, path_);
}

// Asks for neither the type nor the data; any failure, access denied as well as a missing value,
// reads as false.
bool RegistryKey::has_value(std::string_view name) const {
  return RegQueryValueExW(key_, to_utf16(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

Result<std::vector<std::string>> RegistryKey::subkey_names() const {
  std::vector<std::string> names;
  // Enumerates by index from 0 until ERROR_NO_MORE_ITEMS. The size is reset on each pass because
  // the call overwrites it with the name's length, not counting the NUL.
  for (DWORD index = 0;; ++index) {
    // Key names are at most 255 characters, so 256 units hold any name and its NUL.
    wchar_t buffer[256];
    DWORD size = 256;
    LSTATUS status = RegEnumKeyExW(key_, index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return names;
    if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegEnumKeyExW", path_));
    names.push_back(to_utf8(std::wstring_view(buffer, size)));
  }
}

Result<std::vector<std::string>> RegistryKey::value_names() const {
  std::vector<std::string> names;
  // Value names run up to 16383 characters; one buffer is reused for every index.
  std::wstring buffer(16384, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD size = static_cast<DWORD>(buffer.size());
    LSTATUS status = RegEnumValueW(key_, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return names;
    if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegEnumValueW", path_));
    names.push_back(to_utf8(std::wstring_view(buffer.data(), size)));
  }
}

VoidResult RegistryKey::set_string(std::string_view name, std::string_view value) const {
  std::wstring wide = to_utf16(value);
  // The byte count includes the NUL that c_str provides: "ab" is stored as (2 + 1) * 2 = 6 bytes,
  // and get_string strips the NUL again.
  return set_raw(key_, name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)), path_);
}

VoidResult RegistryKey::set_expand_string(std::string_view name, std::string_view value) const {
  std::wstring wide = to_utf16(value);
  return set_raw(key_, name, REG_EXPAND_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)),
                 path_);
}

VoidResult RegistryKey::set_dword(std::string_view name, std::uint32_t value) const {
  return set_raw(key_, name, REG_DWORD, &value, sizeof value, path_);
}

VoidResult RegistryKey::set_qword(std::string_view name, std::uint64_t value) const {
  return set_raw(key_, name, REG_QWORD, &value, sizeof value, path_);
}

VoidResult RegistryKey::delete_value(std::string_view name) const {
  LSTATUS status = RegDeleteValueW(key_, to_utf16(name).c_str());
  if (status != ERROR_SUCCESS) return fail(registry_error(status, "RegDeleteValueW", path_ + " " + std::string(name)));
  return {};
}

bool is_not_found(const Error& error) {
  // Looks at the innermost error, so a registry failure that a caller wrapped with more context
  // still counts as not found.
  const IoFailure* failure = error.innermost().io_failure();
  return failure && failure->kind == IoKind::NotFound;
}

Error as_windows_error(const Error& error) {
  // A non-IO error is returned unchanged. An IO error without an OS code maps to code 0, and one
  // without IO details gets an empty message.
  if (error.kind() != Error::Kind::IO) return error;
  const IoFailure* failure = error.io_failure();
  return Error::windows(failure && failure->os_code ? *failure->os_code : 0, failure ? failure->message : "");
}

}  // namespace norvane
