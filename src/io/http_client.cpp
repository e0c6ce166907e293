/*
 * HttpClient owns a WinHTTP session along with its time-outs and an optional certificate resolver.
 * get, get_into and put all go through send. send cracks the address, connects and opens the
 * request, arms the certificate check, then sends headers and body. It reads status,
 * Content-Length, Content-Disposition and the final address, and hands these to on_headers. The
 * body then streams into a BodyTarget, which gives room and is told what was filled, all under one
 * RequestDeadline. get_whole gathers the body in memory up to a byte limit.
 */
#include <algorithm>
#include "io/http_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <vector>

#include "io/certificate_recorder.hpp"
#include "io/local_memory.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// The same deleter closes session, connection and request handles, and unique_ptr skips it for a
// null handle.
struct InternetDeleter {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

// The message text is searched in winhttp.dll, so that WinHTTP's own codes resolve, and also among
// system messages. Trailing CR, LF and periods are trimmed so the text fits after "name: ".
std::string winhttp_message(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                nullptr);
  // owned keeps the buffer allocated by FormatMessageW for the rest of the function.
  LocalMemory<wchar_t> owned(buffer);
  std::string message;
  if (length && buffer) {
    message = to_utf8(std::wstring_view(buffer, length));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
      message.pop_back();
    }
  }
  return message;
}

Error http_error(std::string_view what) {
  // The code is read first, before further calls can replace the last error. The result reads
  // "WinHttpConnect: <text>", or "WinHttpConnect failed" when the system has no text.
  DWORD code = GetLastError();
  std::string message(what);
  std::string text = winhttp_message(code);
  message += text.empty() ? " failed" : ": " + text;
  return Error::http(code, message);
}

// Only tab and the characters 0x20 to 0x7E pass, so a header with anything else is dropped rather
// than converted.
bool visible_ascii_or_tab(std::wstring_view text) {
  for (wchar_t c : text) {
    if (c != L'\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD info, const wchar_t* name) {
  DWORD size = 0;
  // The first call only asks for the size in bytes. A different error, such as the header being
  // absent, or a zero size gives nullopt.
  WinHttpQueryHeaders(request, info, name, WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  // One extra character leaves room for the terminator WinHTTP writes, and the resize below drops
  // it again.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  DWORD index = 0;  // the first header of that name
  if (!WinHttpQueryHeaders(request, info, name, value.data(), &size, &index)) return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

// The request's address after redirections.
std::optional<std::string> query_header_url(HINTERNET request) {
  // Ask with a buffer at once: not every WinHTTP reports the needed size for
  // an empty one.
  std::wstring url(2048, L'\0');
  // WinHttpQueryOption counts in bytes, not characters.
  DWORD size = static_cast<DWORD>(url.size() * sizeof(wchar_t));
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_URL, url.data(), &size)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    url.assign(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_URL, url.data(), &size)) return std::nullopt;
  }
  // The buffer is cut to the reported bytes but never grown. The trailing nulls are then stripped.
  url.resize(std::min<std::size_t>(url.size(), size / sizeof(wchar_t)));
  while (!url.empty() && url.back() == L'\0') url.pop_back();
  if (url.empty()) return std::nullopt;
  return to_utf8(url);
}

// A Content-Length value: decimal digits only, within 64 bits.
std::optional<std::uint64_t> decimal_length(std::wstring_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
    // Overflow guard: value*10+digit exceeds UINT64_MAX exactly when value >
    // (UINT64_MAX-digit)/10. Example: "1234" gives 1234, while "12a" or "" give nullopt.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The whole request's time, from sending to the last byte of the answer.
// WinHTTP's own time-outs count per read only, so each wait is cut to what
// is left and the limit is checked between the reads.
class RequestDeadline {
 public:
  // The end is fixed when the deadline is constructed, and all later checks measure from it.
  explicit RequestDeadline(std::chrono::milliseconds limit)
      : limit_(limit), end_(std::chrono::steady_clock::now() + limit) {}
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }
  DWORD left_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    // Clamping to at least 1 ms keeps the wait positive once the deadline has passed, and the top
    // stays within 32 bits.
    return static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 1, INT32_MAX));
  }
  // Each following wait of the request ends just after the deadline at the
  // latest: a wait cut by its time-out then finds the deadline passed.
  void limit_waits(HINTERNET request) const {
    // Example: with 2500 ms left, both waits are set to 2600 ms.
    DWORD left = left_ms() + 100;
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &left, sizeof left);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &left, sizeof left);
  }
  Error error(std::string_view url) const {
    auto ms = limit_.count();
    // Example: a limit of 30000 ms reads "30 s", and one of 1500 ms reads "1500 ms".
    std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return Error::http(ERROR_WINHTTP_TIMEOUT, "the request for " + std::string(url) + " took longer than " + limit);
  }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace

// Only the innermost error counts. It must be an HTTP error whose code is ERROR_WINHTTP_TIMEOUT,
// as RequestDeadline::error produces.
bool is_http_time_out(const Error& error) {
  const Error& inner = error.innermost();
  return inner.kind() == Error::Kind::Http && inner.coded_failure() &&
         inner.coded_failure()->code == ERROR_WINHTTP_TIMEOUT;
}

Error answer_too_long(std::string_view url, std::uint64_t limit) {
  return Error::http(http_invalid_answer,
                     "the answer for " + std::string(url) + " is longer than " + std::to_string(limit) + " bytes");
}

// The session sits behind a unique_ptr, so HttpClient moves cheaply and its methods share one
// WinHTTP session handle.
struct HttpClient::Session {
  Internet handle;
  Timeouts timeouts;
  std::shared_ptr<const CertificateResolver> verifier;
};

HttpClient::HttpClient(std::unique_ptr<Session> session) : session_(std::move(session)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(Timeouts timeouts, std::shared_ptr<const CertificateResolver> verifier) {
  Internet handle(WinHttpOpen(L"norvane-setup", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  if (!handle) return fail(http_error("WinHttpOpen"));
  // The connect limit covers name resolution and connecting, and the request limit covers sending
  // and receiving, in WinHttpSetTimeouts' argument order.
  int connect = static_cast<int>(timeouts.connect.count());
  int request = static_cast<int>(timeouts.request.count());
  if (!WinHttpSetTimeouts(handle.get(), connect, connect, request, request)) {
    return fail(http_error("WinHttpSetTimeouts"));
  }
  // TLS 1.2 and 1.3 where the system has it; older systems refuse the 1.3 bit.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(handle.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }
  auto session = std::make_unique<Session>();
  session->handle = std::move(handle);
  session->timeouts = timeouts;
  session->verifier = std::move(verifier);
  return HttpClient(std::move(session));
}

Result<HttpResponse> HttpClient::get(std::string_view url, const HeadersSink& on_headers, const BodySink& on_body) {
  // One 64 KiB buffer is offered as room for every read, and each filled part is passed on to
  // on_body. Without on_body the bytes are read and dropped.
  std::vector<std::uint8_t> buffer(64 * 1024);
  BodyTarget target{[&]() -> Result<std::span<std::uint8_t>> { return std::span<std::uint8_t>(buffer); },
                    [&](std::size_t size) -> VoidResult {
                      if (!on_body) return {};
                      return on_body(std::span<const std::uint8_t>(buffer.data(), size));
                    }};
  return send({L"GET", {}, {}}, url, on_headers, &target);
}

Result<HttpResponse> HttpClient::get_into(std::string_view url, const HeadersSink& on_headers,
                                          const BodyTarget& body) {
  return send({L"GET", {}, {}}, url, on_headers, &body);
}

Result<HttpResponse> HttpClient::put(std::string_view url, std::string_view content_type, std::string_view body) {
  // The content type becomes the one extra header, and the body is written after the request is
  // sent.
  return send({L"PUT", L"Content-Type: " + to_utf16(content_type), body}, url, {}, nullptr);
}

Result<HttpResponse> HttpClient::send(const Upload& upload, std::string_view url, const HeadersSink& on_headers,
                                      const BodyTarget* body) {
  // WinHTTP loses the query of an address without a path ("http://host?q"):
  // the query is cut off before cracking and put back after the path.
  std::wstring wide_url = to_utf16(url);
  std::wstring query;
  if (std::size_t mark = wide_url.find(L'?'); mark != std::wstring::npos) {
    query = wide_url.substr(mark);
    wide_url.resize(mark);
  }
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 make WinHttpCrackUrl return pointers into wide_url, along with the lengths of
  // those parts.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), static_cast<DWORD>(wide_url.size()), 0, &parts)) {
    return fail(http_error("WinHttpCrackUrl"));
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return fail(Error::http(ERROR_WINHTTP_UNRECOGNIZED_SCHEME, "unsupported scheme in " + std::string(url)));
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // An address without a path ("https://host" + "?os=...") still asks for
  // an absolute path, as a URL parser would make it.
  if (object.empty() || object.front() != L'/') object.insert(0, L"/");
  object += query;

  // The port comes from the address, or from the scheme's default when the address names none.
  Internet connection(WinHttpConnect(session_->handle.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return fail(http_error("WinHttpConnect"));
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  std::wstring method(upload.method);
  // Made before the request handle, so that it outlives it.
  CertificateCheck check{nullptr, host, std::nullopt};
  Internet request(WinHttpOpenRequest(connection.get(), method.c_str(), object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return fail(http_error("WinHttpOpenRequest"));
  const CertificateResolver* verifier = session_->verifier.get();
  // A resolver works only over https, so a plain http address fails before anything is sent.
  if (verifier && !flags) {
    return fail(Error::http(ERROR_WINHTTP_SECURE_FAILURE, "a checked request needs https: " + std::string(url)));
  }
  if (verifier) {
    if (auto armed = verifier->arm(request.get(), check); !armed) return fail(armed.error());
  }
  // The receive time-out of WinHttpSetTimeouts does not cover the wait for
  // the answer's headers everywhere; the deadline's option does.
  const RequestDeadline deadline(session_->timeouts.request);
  // The first limit covers sending. It is set again before receiving, because the upload uses up
  // time.
  deadline.limit_waits(request.get());
  // When the deadline has passed, a failure is reported as the time-out error rather than as the
  // WinHTTP error.
  auto failed = [&](std::string_view what) { return deadline.passed() ? deadline.error(url) : http_error(what); };

  const wchar_t* headers = upload.headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : upload.headers.c_str();
  // A length of -1 tells WinHTTP the header string is null-terminated.
  DWORD headers_length = upload.headers.empty() ? 0 : static_cast<DWORD>(-1);
  // The total length announced is the body's size, and the body itself follows through
  // WinHttpWriteData.
  bool sent = WinHttpSendRequest(request.get(), headers, headers_length, WINHTTP_NO_REQUEST_DATA, 0,
                                 static_cast<DWORD>(upload.body.size()), 0);
  // A certificate refusal set during the send takes precedence over the send's own result.
  if (check.refused) {
    (void)request.release();  // the check closed it
    return fail(*check.refused);
  }
  if (!sent) return fail(failed("WinHttpSendRequest"));
  // WinHttpWriteData may take part of the body, so the loop resumes from the rest. A failure or a
  // zero-byte write ends the request.
  for (std::string_view rest = upload.body; !rest.empty();) {
    DWORD written = 0;
    if (!WinHttpWriteData(request.get(), rest.data(), static_cast<DWORD>(rest.size()), &written) || written == 0) {
      return fail(failed("WinHttpWriteData"));
    }
    rest.remove_prefix(written);
  }
  deadline.limit_waits(request.get());
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return fail(failed("WinHttpReceiveResponse"));
  // A response that arrives after the deadline still counts as a time-out.
  if (deadline.passed()) return fail(deadline.error(url));

  HttpResponse response;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(http_error("WinHttpQueryHeaders"));
  }
  response.status = status;
  // A missing Content-Length leaves content_length empty, while one that fails decimal_length is
  // an error.
  if (auto length = query_header(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX)) {
    response.content_length = decimal_length(*length);
    if (!response.content_length)
      return fail(Error::http(http_invalid_answer, "malformed Content-Length \"" + to_utf8(*length) + "\" for " +
                                                       std::string(url)));
  }
  if (auto disposition = query_header(request.get(), WINHTTP_QUERY_CUSTOM, L"Content-Disposition")) {
    if (visible_ascii_or_tab(*disposition)) response.content_disposition = to_utf8(*disposition);
  }
  if (auto final_url = query_header_url(request.get())) response.final_url = std::move(*final_url);

  if (on_headers) {
    // on_headers can refuse, which ends the request before any body is read.
    if (auto r = on_headers(response); !r) return fail(r.error());
  }
  // Without a body target, only the headers are read, and any body is left unread.
  if (!body) return response;
  std::uint64_t received = 0;
  while (true) {
    auto room = body->room();
    if (!room) return fail(room.error());
    // Wine's WinHttpReadData waits until the whole room is filled: a read
    // asks only for what has arrived, so that the deadline is checked as
    // the bytes come.
    deadline.limit_waits(request.get());
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) return fail(failed("WinHttpQueryDataAvailable"));
    if (deadline.passed()) return fail(deadline.error(url));
    if (available == 0) break;
    DWORD got = 0;
    // A read never asks for more than the room, the bytes available, or 1 GiB.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>({room->size(), available, 1u << 30}));
    if (!WinHttpReadData(request.get(), room->data(), want, &got)) return fail(failed("WinHttpReadData"));
    if (got == 0) break;
    received += got;
    if (auto r = body->filled(got); !r) return fail(r.error());
  }
  // Wine's WinHTTP ends a body cut by a reset as if it were complete.
  if (response.content_length && received < *response.content_length)
    return fail(Error::http(ERROR_WINHTTP_CONNECTION_ERROR, "the answer for " + std::string(url) + " ended after " +
                                                                std::to_string(received) + " of " +
                                                                std::to_string(*response.content_length) + " bytes"));
  return response;
}

// The body is gathered up to limit bytes. refused keeps the too-long error so that it is always
// returned as a failure, and never taken for a partial body below.
Result<HttpClient::WholeResponse> HttpClient::get_whole(std::string_view url, std::uint64_t limit) {
  WholeResponse whole;
  bool headers_seen = false;
  std::optional<Error> refused;
  auto too_long = [&] {
    refused = answer_too_long(url, limit);
    return fail(*refused);
  };
  auto response = get(
      url,
      [&](const HttpResponse& r) -> VoidResult {
        whole.response = r;
        headers_seen = true;
        // A declared length over the limit is refused before any body is read.
        if (r.content_length && *r.content_length > limit) return too_long();
        return {};
      },
      [&](std::span<const std::uint8_t> piece) -> VoidResult {
        // Written as a subtraction so that nothing overflows, since the body never exceeds limit.
        // Example: with limit 100, a 90-byte body and a 20-byte piece, 20 > 10 refuses.
        if (piece.size() > limit - whole.body.size()) return too_long();
        whole.body.insert(whole.body.end(), piece.begin(), piece.end());
        return {};
      });
  if (refused) return fail(*refused);
  if (!response) {
    // A body cut by the deadline is no answer: taken as it came, a text
    // would read as a shorter one.
    if (!headers_seen || is_http_time_out(response.error())) return fail(response.error());
    // A failure after the headers, other than a time-out, returns what arrived, marked incomplete.
    whole.body_complete = false;
  }
  return whole;
}

}  // namespace norvane
