/*
 * Builds and reads the Error value: each named factory pairs a kind with one payload (an I/O
 * failure, a coded failure, plain text, a shared pointer to another error, or nothing), and the
 * readers interpret that payload. Win32 codes are turned into an IoKind and into the system's
 * message text, which the io_from_* and windows* factories join to the caller's context. Ref
 * errors form chains that innermost, debug, text_id and equality follow to their end. fatal ends
 * the process for states that are not returned as values.
 */
#include "error.hpp"

#include <windows.h>

#include <cstdlib>

#include "io/console.hpp"
#include "io/local_memory.hpp"
#include "util/strings.hpp"

namespace norvane {

std::string_view io_kind_name(IoKind kind) {
  switch (kind) {
    case IoKind::NotFound: return "NotFound";
    case IoKind::PermissionDenied: return "PermissionDenied";
    case IoKind::AlreadyExists: return "AlreadyExists";
    case IoKind::InvalidInput: return "InvalidInput";
    case IoKind::InvalidData: return "InvalidData";
    case IoKind::TimedOut: return "TimedOut";
    case IoKind::Interrupted: return "Interrupted";
    case IoKind::UnexpectedEof: return "UnexpectedEof";
    case IoKind::Other: return "Other";
  }
  // Reached only by a value outside the enumerators, which a cast can produce; every named kind
  // returns inside the switch.
  return "Other";
}

std::string_view error_kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::IO: return "IO";
    case Error::Kind::UiPlatform: return "UiPlatform";
    case Error::Kind::Windows: return "Windows";
    case Error::Kind::WindowsResult: return "WindowsResult";
    case Error::Kind::Json: return "Json";
    case Error::Kind::InteriorNul: return "InteriorNul";
    case Error::Kind::ShellLink: return "ShellLink";
    case Error::Kind::Http: return "Http";
    case Error::Kind::InvalidHash: return "InvalidHash";
    case Error::Kind::InvalidSize: return "InvalidSize";
    case Error::Kind::Unauthorized: return "Unauthorized";
    case Error::Kind::Ref: return "Ref";
    case Error::Kind::Unknown: return "Unknown";
  }
  return "Unknown";
}

namespace {

// Folds many Win32 codes into the few kinds callers test: ERROR_SHARING_VIOLATION and
// ERROR_CANCELLED both count as PermissionDenied. Any code not listed, zero included, becomes
// Other.
IoKind io_kind_of_win32(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_MOD_NOT_FOUND:
      return IoKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANCELLED:
      return IoKind::PermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return IoKind::AlreadyExists;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return IoKind::InvalidInput;
    case ERROR_INVALID_DATA:
      return IoKind::InvalidData;
    case ERROR_TIMEOUT:
    // WAIT_TIMEOUT, a wait-function result, is a different number from ERROR_TIMEOUT, and both map
    // to TimedOut.
    case WAIT_TIMEOUT:
      return IoKind::TimedOut;
    case ERROR_HANDLE_EOF:
      return IoKind::UnexpectedEof;
    default:
      return IoKind::Other;
  }
}

// Code 0 means no code. {5, "Access denied"} gives "Access denied (code 5)", and {5, ""} gives
// "code 5".
std::string render_coded(const CodedFailure& f) {
  if (f.code == 0) return f.message;
  std::string code = std::to_string(f.code);
  if (f.message.empty()) return "code " + code;
  return f.message + " (code " + code + ")";
}

// NotFound with message "x" and os code 2 gives "NotFound: x (os error 2)".
std::string render_io(const IoFailure& f) {
  std::string out{io_kind_name(f.kind)};
  if (!f.message.empty()) out += ": " + f.message;
  if (f.os_code) out += " (os error " + std::to_string(*f.os_code) + ")";
  return out;
}

}  // namespace

std::string win32_message(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // FormatMessageW allocates the buffer itself; n counts the characters written, without a
  // terminator, and is 0 when the system has no text for the code.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Takes ownership right away, so the buffer is released on every path out.
  LocalMemory<wchar_t> owned(buffer);
  std::string text;
  if (n != 0 && buffer != nullptr) text = to_utf8(std::wstring_view(buffer, n));
  // Strips the line break and final period of the system text, e.g. "Access is denied.\r\n"
  // becomes "Access is denied"; a run of trailing dots or blanks goes with it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

Error Error::io(IoFailure failure) { return Error(Kind::IO, std::move(failure)); }
Error Error::io(IoKind kind, std::string message, std::optional<std::uint32_t> os_code) {
  return io(IoFailure{kind, std::move(message), os_code});
}
Error Error::io_from_win32(std::uint32_t code, std::string context) {
  std::string message = win32_message(code);
  // With context "open" the message reads "open: <system text>"; without system text it is the
  // context alone. The code stays as os_code either way.
  if (!context.empty()) message = message.empty() ? context : context + ": " + message;
  return io(io_kind_of_win32(code), std::move(message), code);
}
Error Error::io_from_last_error(std::string context) { return io_from_win32(GetLastError(), std::move(context)); }
Error Error::ui_platform(std::string message) { return Error(Kind::UiPlatform, CodedFailure{0, std::move(message)}); }
Error Error::windows(std::uint32_t code, std::string message) {
  if (message.empty()) message = win32_message(code);
  return Error(Kind::Windows, CodedFailure{code, std::move(message)});
}
Error Error::windows_last_error(std::string context) {
  // The code is read before win32_message runs, because its own API calls may overwrite the last
  // error.
  DWORD code = GetLastError();
  std::string message = win32_message(code);
  if (!context.empty()) message = message.empty() ? context : context + ": " + message;
  return windows(code, std::move(message));
}
Error Error::windows_result(std::int32_t hresult, std::string message) {
  // The HRESULT's bits serve as the message id; when the system has no text for it, the message
  // stays empty.
  if (message.empty()) message = win32_message(static_cast<std::uint32_t>(hresult));
  return Error(Kind::WindowsResult, CodedFailure{hresult, std::move(message)});
}
Error Error::json(std::string message) { return Error(Kind::Json, CodedFailure{0, std::move(message)}); }
Error Error::interior_nul(std::string text) { return Error(Kind::InteriorNul, std::move(text)); }
Error Error::shell_link(std::string message) { return Error(Kind::ShellLink, CodedFailure{0, std::move(message)}); }
Error Error::http(std::int64_t code, std::string message) {
  return Error(Kind::Http, CodedFailure{code, std::move(message)});
}
Error Error::invalid_hash() { return Error(Kind::InvalidHash, std::monostate{}); }
Error Error::invalid_size() { return Error(Kind::InvalidSize, std::monostate{}); }
Error Error::unauthorized() { return Error(Kind::Unauthorized, std::monostate{}); }
Error Error::ref(ErrorRef target) {
  // A null target would make innermost and debug dereference null, so it ends the process instead.
  if (!target) fatal("Error::ref without a target");
  return Error(Kind::Ref, std::move(target));
}
Error Error::unknown() { return Error(Kind::Unknown, std::monostate{}); }

const ErrorRef& Error::referred() const {
  // Non-Ref kinds get this empty pointer, so the returned reference always stays valid; callers
  // must test it before dereferencing.
  static const ErrorRef none;
  if (auto* r = std::get_if<ErrorRef>(&payload_)) return *r;
  return none;
}

const Error& Error::innermost() const {
  const Error* e = this;
  while (e->kind_ == Kind::Ref) e = std::get<ErrorRef>(e->payload_).get();
  return *e;
}

std::string Error::debug() const {
  std::string out{error_kind_name(kind_)};
  std::string inner;
  if (auto* f = std::get_if<IoFailure>(&payload_)) {
    inner = render_io(*f);
  } else if (auto* c = std::get_if<CodedFailure>(&payload_)) {
    inner = render_coded(*c);
  } else if (auto* s = std::get_if<std::string>(&payload_)) {
    inner = *s;
  } else if (auto* r = std::get_if<ErrorRef>(&payload_)) {
    inner = (*r)->debug();
  } else {
    // Payload-less kinds print the bare name, e.g. "InvalidHash"; a Ref to an IO error prints
    // "Ref(IO(...))".
    return out;
  }
  return out + "(" + inner + ")";
}

ErrorText Error::text_id() const {
  switch (innermost().kind_) {
    case Kind::IO: return ErrorText::Io;
    case Kind::UiPlatform: return ErrorText::UiPlatform;
    case Kind::Windows:
    case Kind::WindowsResult: return ErrorText::Windows;
    case Kind::Json: return ErrorText::Json;
    case Kind::InteriorNul: return ErrorText::InteriorNul;
    case Kind::ShellLink: return ErrorText::ShellLink;
    case Kind::Http: return ErrorText::Http;
    case Kind::InvalidHash: return ErrorText::InvalidHash;
    case Kind::InvalidSize: return ErrorText::InvalidSize;
    case Kind::Unauthorized: return ErrorText::Unauthorized;
    // innermost never returns a Ref; the case is listed so that the switch names every kind.
    case Kind::Ref:
    case Kind::Unknown: return ErrorText::Unknown;
  }
  return ErrorText::Unknown;
}

bool Error::operator==(const Error& other) const {
  if (kind_ != other.kind_) return false;
  // Refs compare the errors they point to, recursively, not the pointers; two chains of equal
  // length with equal ends are equal.
  if (kind_ == Kind::Ref) return *referred() == *other.referred();
  return payload_ == other.payload_;
}

Error insufficient_privileges_error() { return Error::io(IoKind::Other, "Insufficient privileges"); }

[[noreturn]] void fatal(std::string_view message) {
  write_stderr(std::string(message) + "\n");
  // _Exit skips destructors and atexit handlers, so nothing else is flushed; the process exit code
  // is 3.
  std::_Exit(3);
}

}  // namespace norvane
