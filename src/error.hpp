// The one error type of the setup. Failures are values: every fallible
// operation returns Result<T>.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "norvane/text_ids.hpp"

namespace norvane {

// What kind of I/O failure happened, as the error view and callers test it.
enum class IoKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidInput,
  InvalidData,
  TimedOut,
  Interrupted,
  UnexpectedEof,
  Other,
};

std::string_view io_kind_name(IoKind kind);

// An I/O failure of the platform (file, process, pipe, environment).
struct IoFailure {
  IoKind kind = IoKind::Other;
  std::string message;
  std::optional<std::uint32_t> os_code;  // the Win32 error code, when one caused it

  bool operator==(const IoFailure&) const = default;
};

// A Windows API error, or a failure of a platform facility (UI platform, JSON,
// HTTP, shell link) described by a code and a message.
struct CodedFailure {
  std::int64_t code = 0;
  std::string message;

  bool operator==(const CodedFailure&) const = default;
};

class Error;
using ErrorRef = std::shared_ptr<const Error>;

class Error {
 public:
  // In declaration order; the numbering is not stored anywhere.
  enum class Kind : std::uint8_t {
    IO,
    UiPlatform,
    Windows,
    WindowsResult,
    Json,
    InteriorNul,
    ShellLink,
    Http,
    InvalidHash,
    InvalidSize,
    Unauthorized,
    Ref,
    Unknown,
  };

  static Error io(IoFailure failure);
  static Error io(IoKind kind, std::string message, std::optional<std::uint32_t> os_code = {});
  // An IO error from a Win32 error code, with the system's message.
  static Error io_from_win32(std::uint32_t code, std::string context = {});
  static Error io_from_last_error(std::string context = {});
  static Error ui_platform(std::string message);
  static Error windows(std::uint32_t code, std::string message = {});
  static Error windows_last_error(std::string context = {});
  static Error windows_result(std::int32_t hresult, std::string message = {});
  static Error json(std::string message);
  static Error interior_nul(std::string text);
  static Error shell_link(std::string message);
  static Error http(std::int64_t code, std::string message);
  static Error invalid_hash();
  static Error invalid_size();
  static Error unauthorized();
  static Error ref(ErrorRef target);
  static Error unknown();

  Kind kind() const { return kind_; }
  // The carried failure, for the variants that carry one.
  const IoFailure* io_failure() const { return std::get_if<IoFailure>(&payload_); }
  const CodedFailure* coded_failure() const { return std::get_if<CodedFailure>(&payload_); }
  const ErrorRef& referred() const;  // only for Ref
  // Follows a Ref chain to the error at its end.
  const Error& innermost() const;

  // The diagnostic rendering: variant name, then the carried failure in
  // parentheses; a Ref shows every level of its chain.
  std::string debug() const;
  std::string to_string() const { return debug(); }

  // The error text naming this kind of failure, through Ref chains.
  ErrorText text_id() const;

  bool operator==(const Error& other) const;

 private:
  using Payload = std::variant<std::monostate, IoFailure, CodedFailure, std::string, ErrorRef>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

std::string_view error_kind_name(Error::Kind kind);

template <typename T>
using Result = std::expected<T, Error>;
using VoidResult = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// "Insufficient privileges": an elevation asked for while one is in progress.
Error insufficient_privileges_error();

// The system's text for a Win32 error code, without its trailing period.
std::string win32_message(std::uint32_t code);

// Ends the process at once with a message on standard error: for the states
// that cannot happen on a supported Windows.
[[noreturn]] void fatal(std::string_view message);

}  // namespace norvane
