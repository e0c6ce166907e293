// A blocking HTTP/1.1 client over WinHTTP: TLS with the system's trust
// roots, redirects followed, time-outs per connection and per whole request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "util/crypto.hpp"

namespace norvane {

// The code of an Http error for an answer we refuse (WinHTTP's
// ERROR_WINHTTP_INVALID_SERVER_RESPONSE).
inline constexpr std::int64_t http_invalid_answer = 12152;
// Whether the error is the Http time-out of a request that ran past its
// limit (WinHTTP's ERROR_WINHTTP_TIMEOUT).
bool is_http_time_out(const Error& error);
// The Http error of an answer longer than `limit` bytes.
Error answer_too_long(std::string_view url, std::uint64_t limit);

struct HttpResponse {
  std::uint32_t status = 0;
  std::optional<std::uint64_t> content_length;
  // The first Content-Disposition header, when it holds only visible ASCII
  // and tabs.
  std::optional<std::string> content_disposition;
  std::string final_url;  // after redirections
};

class CertificateResolver;

class HttpClient {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{30'000};
    // The whole request, from sending it to the answer's last byte.
    std::chrono::milliseconds request{300'000};
  };

  // Fails only when WinHTTP cannot start a session. With a `verifier`, every
  // HTTPS request runs on a connection of its own whose certificate the
  // verifier records and checks before any byte of the request is sent;
  // redirections are then not followed, and plain http is refused.
  static Result<HttpClient> create(Timeouts timeouts, std::shared_ptr<const CertificateResolver> verifier = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  using HeadersSink = std::function<VoidResult(const HttpResponse&)>;
  using BodySink = std::function<VoidResult(std::span<const std::uint8_t>)>;

  // GET `url`. `on_headers` sees the answer before its body (an error there
  // ends the request); then `on_body` gets the body piece by piece. No answer
  // is an Http error; a failure while reading the body too, and so is a
  // Content-Length that is not a decimal number.
  Result<HttpResponse> get(std::string_view url, const HeadersSink& on_headers, const BodySink& on_body);

  // Where a body is read to without a copy: `room` lends the space for the
  // next read (never empty), `filled` is told how much of it the read used.
  struct BodyTarget {
    std::function<Result<std::span<std::uint8_t>>()> room;
    std::function<VoidResult(std::size_t)> filled;
  };
  // GET as above, the body read straight into `body`'s room, each read as
  // large as the room it lends.
  Result<HttpResponse> get_into(std::string_view url, const HeadersSink& on_headers, const BodyTarget& body);

  struct WholeResponse {
    HttpResponse response;
    Bytes body;
    bool body_complete = true;  // false when reading the body failed
  };
  // GET with the whole body; a body that cannot be read is kept as far as it
  // came, marked incomplete. A body longer than `limit` (announced or sent)
  // is an Http error: nothing is ever reserved from what a server announces.
  Result<WholeResponse> get_whole(std::string_view url, std::uint64_t limit);

  // PUT `body` to `url` with the given Content-Type; the answer's body is
  // not read.
  Result<HttpResponse> put(std::string_view url, std::string_view content_type, std::string_view body);

 private:
  struct Upload {
    std::wstring_view method;
    std::wstring headers;
    std::string_view body;
  };
  Result<HttpResponse> send(const Upload& upload, std::string_view url, const HeadersSink& on_headers,
                            const BodyTarget* body);

  struct Session;
  explicit HttpClient(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};

}  // namespace norvane
