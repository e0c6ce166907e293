#include "view/account_check.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <random>

#include "io/console.hpp"
#include "package/credentials_json.hpp"
#include "io/certificate_recorder.hpp"
#include "io/http_client.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

constexpr std::chrono::milliseconds request_time_limit{30'000};
// The certificate answer names a few certificates; a longer one is refused
// rather than held in memory (and sent back inside the login body).
constexpr std::uint64_t certificate_answer_limit = 1u << 20;

std::string request_id() {
  std::random_device source;
  std::uniform_int_distribution<std::uint32_t> any;
  return std::to_string(any(source));
}

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The account as one path segment: everything but the unreserved characters
// is escaped, and so are the dots of "." and "..", which a server would
// otherwise take as a step within the path.
std::string path_segment(std::string_view account) {
  const bool dot_segment = account == "." || account == "..";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string segment;
  for (char c : account) {
    if (unreserved(c) && !(dot_segment && c == '.')) {
      segment += c;
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    segment += '%';
    segment += hex[byte >> 4];
    segment += hex[byte & 0xf];
  }
  return segment;
}

// The login body, or nothing when none can be built.
std::optional<std::string> login_body(const PendingCheck& check, const std::string& certificate_answer,
                                      const std::optional<std::string>& transport_certificate,
                                      const std::string& id) {
  if (check.key) {
    // The answer goes into the body as it is: only a single JSON value may,
    // or the server's text would shape the body that carries our key.
    if (!nlohmann::json::accept(certificate_answer)) return std::nullopt;
    return credentials_json("AuthKey", *check.key, certificate_answer, transport_certificate, id);
  }
  if (!is_valid_utf8(check.password)) return std::nullopt;
  return "{ \"password\": " + nlohmann::json(check.password).dump() + " }";
}

CheckOutcome outcome_of_status(std::uint32_t status) {
  if (status >= 200 && status <= 299) return CheckOutcome::Accepted;
  if (status == 401) return CheckOutcome::Refused;
  if (status == 403) return CheckOutcome::UnsafeConnection;
  return CheckOutcome::Failed;
}

// A request that failed, a refused certificate among them, ends the check.
CheckOutcome failed(const Error& error) {
  trace("check failed: " + error.debug());
  return CheckOutcome::Failed;
}

}  // namespace

CheckOutcome run_account_check(std::string_view host, const PendingCheck& check) {
  trace("check account=" + check.account + ", password=*\u00d7" + std::to_string(check.password.size()));

  auto certificates = std::make_shared<CertificateList>();
  auto client = HttpClient::create({request_time_limit, request_time_limit},
                                   std::make_shared<CertificateResolver>(certificates));
  if (!client) return CheckOutcome::Failed;

  const std::string base = "https://" + std::string(host) + "/s9/";
  const std::string id = request_id();
  auto answer = client->get_whole(base + "security/certificate/server?request-id=" + id, certificate_answer_limit);
  if (!answer) return failed(answer.error());
  // A body cut short of its announced length arrives as incomplete.
  if (!answer->body_complete) return CheckOutcome::Failed;
  std::string answer_text(answer->body.begin(), answer->body.end());
  if (!is_valid_utf8(answer_text)) return CheckOutcome::Failed;

  std::optional<std::string> body = login_body(check, answer_text, certificates->last(), id);
  if (!body) return CheckOutcome::NoLoginBody;

  auto login = client->put(base + path_segment(check.account) + "/security/login", "application/json", *body);
  if (!login) return failed(login.error());
  return outcome_of_status(login->status);
}

}  // namespace norvane
