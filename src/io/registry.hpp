// A registry key, closed when it goes out of scope. Every call reports its
// failure as an IO error carrying the Win32 code (a missing key or value is
// the kind NotFound, see is_not_found).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"

struct HKEY__;

namespace norvane {

enum class RegistryRoot { LocalMachine, CurrentUser };
// Which half of the registry a 32-bit process sees: the 64-bit view is where
// the setup writes, whatever its own bitness.
enum class RegistryView { Default, View64, View32 };

class RegistryKey {
 public:
  // Creating and deleting refuse a key path that is empty, holds an empty
  // name (a leading, trailing or doubled "\") or a NUL (InteriorNul).
  static Result<RegistryKey> open(RegistryRoot root, std::string_view subkey, RegistryView view, bool writable = false);
  // Opens the key for writing, creating it and its parents when missing.
  static Result<RegistryKey> create(RegistryRoot root, std::string_view subkey, RegistryView view);
  // Deletes a key with everything below it.
  static VoidResult delete_tree(RegistryRoot root, std::string_view subkey, RegistryView view);

  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept
      : key_(std::exchange(other.key_, nullptr)), view_(other.view_), path_(std::move(other.path_)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  ~RegistryKey();

  Result<RegistryKey> open_subkey(std::string_view subkey, bool writable = false) const;
  Result<RegistryKey> create_subkey(std::string_view subkey) const;
  // Deletes a subkey (one name, no "\") with everything below it.
  VoidResult delete_subkey_tree(std::string_view subkey) const;

  // REG_SZ or REG_EXPAND_SZ (not expanded), without its terminating NUL.
  Result<std::string> get_string(std::string_view name) const;
  Result<std::uint32_t> get_dword(std::string_view name) const;
  // Any value's bytes as stored; `is_string` for REG_SZ and REG_EXPAND_SZ.
  struct RawValue {
    bool is_string = false;
    std::vector<std::uint8_t> data;
  };
  Result<RawValue> get_raw(std::string_view name) const;
  Result<std::uint64_t> get_qword(std::string_view name) const;
  bool has_value(std::string_view name) const;

  Result<std::vector<std::string>> subkey_names() const;
  Result<std::vector<std::string>> value_names() const;

  VoidResult set_string(std::string_view name, std::string_view value) const;
  VoidResult set_expand_string(std::string_view name, std::string_view value) const;
  VoidResult set_dword(std::string_view name, std::uint32_t value) const;
  VoidResult set_qword(std::string_view name, std::uint64_t value) const;
  VoidResult delete_value(std::string_view name) const;

  // e.g. "HKLM\SOFTWARE\Norvane", for error texts.
  const std::string& path() const { return path_; }

 private:
  RegistryKey(HKEY__* key, RegistryView view, std::string path) : key_(key), view_(view), path_(std::move(path)) {}
  HKEY__* key_ = nullptr;
  RegistryView view_ = RegistryView::Default;
  std::string path_;
};

// True for the error of a missing key or value.
bool is_not_found(const Error& error);
// An IO error of this wrapper as the Windows error, with the same code, that
// registry steps and lookups report.
Error as_windows_error(const Error& error);

}  // namespace norvane
