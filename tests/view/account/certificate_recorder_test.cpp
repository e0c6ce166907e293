/*
 * Tests HttpClient with a CertificateResolver that records the PEM of each accepted server
 * certificate in a shared CertificateList, plus the PEM and credentials JSON formatting. A trusted
 * server is recorded once per connection; servers whose certificate fails get nothing past the
 * handshake and fail as Http errors; plain http is refused before connecting; a client without a
 * resolver keeps the system's checks and records nothing.
 */
#include <gtest/gtest.h>

#include "package/credentials_json.hpp"
#include "io/certificate_recorder.hpp"
#include "io/http_client.hpp"
#include "stand_in.hpp"
#include "util/crypto.hpp"

namespace norvane {
namespace {

using test::der_of;
using test::logged_body;

std::string base_of(const std::string& name) { return "https://" + test::host_of(name); }

class CertificateRecorder : public ::testing::Test {
 protected:
  // Each client shares the fixture's list_, so recordings from every request made through it
  // accumulate there.
  HttpClient client() {
    auto made = HttpClient::create({}, std::make_shared<CertificateResolver>(list_));
    EXPECT_TRUE(made) << made.error().debug();
    return std::move(*made);
  }

  test::FreshRequestLogs logs_;
  test::TrustedRoot root_;
  std::shared_ptr<CertificateList> list_ = std::make_shared<CertificateList>();
};

TEST(CertificatePem, OneUnbrokenPaddedLine) {
  Bytes der(1500);
  for (std::size_t i = 0; i < der.size(); ++i) der[i] = static_cast<std::uint8_t>(i * 7);
  der.push_back(1);  // 1501 bytes: two "=" of padding
  std::string pem = certificate_pem(der);
  std::string begin = "-----BEGIN CERTIFICATE-----\n", end = "\n-----END CERTIFICATE-----\n";
  ASSERT_TRUE(pem.starts_with(begin) && pem.ends_with(end)) << pem;
  // The base64 body must sit on one line without wrapping and decode back to the same bytes.
  std::string line = pem.substr(begin.size(), pem.size() - begin.size() - end.size());
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_TRUE(line.ends_with("=="));
  EXPECT_EQ(base64_decode(line), der);
}

TEST_F(CertificateRecorder, TrustedServerIsRecordedOncePerConnection) {
  HttpClient https = client();
  std::string base = base_of("trusted");
  std::string answer;
  // The callback collects the answer as it arrives in pieces.
  auto got = https.get(base + "/s9/security/certificate/server?request-id=17", {},
                       [&](std::span<const std::uint8_t> piece) -> VoidResult {
                         answer.append(piece.begin(), piece.end());
                         return {};
                       });
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(got->status, 200u);
  EXPECT_EQ(answer, test::read_file(test::stand_in_state + "/certificate_answer.json"));
  // One request, one recorded certificate: the listener's own.
  EXPECT_EQ(list_->all(), std::vector<std::string>{certificate_pem(der_of("trusted"))});

  std::string body = R"({ "password": "x\"y" })";
  auto put = https.put(base + "/s9/someone/status/401/security/login", "application/json", body);
  ASSERT_TRUE(put) << put.error().debug();
  EXPECT_EQ(put->status, 401u);
  // Compared as base64 so every byte of the body counts; logged_body waits until the listener has
  // logged the request.
  EXPECT_EQ(logged_body("trusted", "PUT", "/s9/someone/status/401/security/login"),
            base64_encode({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));
  // A second request is a second connection, recorded again.
  ASSERT_EQ(list_->all().size(), 2u);
  EXPECT_EQ(list_->last(), certificate_pem(der_of("trusted")));
}

// Neither a login nor a certificate request sends a byte to a server whose
// certificate fails: the check runs after the handshake and before the request
// is written, and WinHTTP's own check refuses it as well.
TEST_F(CertificateRecorder, RefusedServersGetNoByteAfterTheHandshake) {
  for (std::string name : {"untrusted", "wrong_name", "unknown_issuer"}) {
    SCOPED_TRACE(name);
    auto list = std::make_shared<CertificateList>();
    auto https = HttpClient::create({}, std::make_shared<CertificateResolver>(list));
    ASSERT_TRUE(https);
    // Both a login and a certificate request to each refusing listener fail as Http errors, and
    // the listener logs neither.
    auto put = https->put(base_of(name) + "/s9/refused/security/login", "application/json", "the secret body");
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().kind(), Error::Kind::Http) << put.error().debug();
    auto get = https->get(base_of(name) + "/s9/security/certificate/server?request-id=1", {}, {});
    ASSERT_FALSE(get);
    EXPECT_EQ(get.error().kind(), Error::Kind::Http) << get.error().debug();
    EXPECT_EQ(test::received_after_handshake(name), "");
    EXPECT_TRUE(test::logged_requests(name).empty());
  }
}

TEST_F(CertificateRecorder, PlainHttpIsRefusedBeforeConnecting) {
  auto put = client().put("http://127.0.0.1:1/s9/x/security/login", "application/json", "the secret body");
  ASSERT_FALSE(put);
  // Not the refused connection (12029): nothing was tried.
  EXPECT_EQ(put.error().debug().find("12029"), std::string::npos) << put.error().debug();
  // The error names https as the reason.
  EXPECT_NE(put.error().debug().find("https"), std::string::npos) << put.error().debug();
}

TEST_F(CertificateRecorder, UnrecordedClientKeepsSystemChecks) {
  // Without a verifier nothing is recorded and the system's own check holds.
  auto plain = HttpClient::create({});
  ASSERT_TRUE(plain);
  // The trusted listener passes the system's check and the untrusted one fails it, while the
  // fixture's list stays empty.
  EXPECT_TRUE(plain->get(base_of("trusted") + "/s9/x", {}, {}));
  EXPECT_FALSE(plain->get(base_of("untrusted") + "/s9/x", {}, {}));
  EXPECT_TRUE(list_->all().empty());
}

// credentials_json sends the secret as base64 of its bytes, "" when empty, embeds the certificates
// text as raw JSON, writes the transport PEM as a JSON string with escaped line breaks or null
// when absent, and quotes the request id.
TEST(CredentialsJson, PiecesByteForByte) {
  // Quotes, a backslash, control characters and non-ASCII letters.
  std::string secret = "\"\\\x01\x1f\xc3\xa9 \xc3\xbc";
  Bytes secret_bytes(secret.begin(), secret.end());
  std::string pem = "-----BEGIN CERTIFICATE-----\nAAEC\n-----END CERTIFICATE-----\n";
  struct Case {
    const char* name;
    Bytes secret;
    std::optional<std::string> transport;
    std::string expected;
  };
  const Case cases[] = {
      {"key and certificate", secret_bytes, pem,
       R"({ "authenticationKey": { "realm": "AuthKey", "password": "IlwBH8OpIMO8" }, "serverCertificates": )"
       R"({"a":[1]}, "serverTransportCertificatePem": )"
       R"("-----BEGIN CERTIFICATE-----\nAAEC\n-----END CERTIFICATE-----\n", "requestID": "4294967295" })"},
      {"no certificate, empty secret", {}, std::nullopt,
       R"({ "authenticationKey": { "realm": "AuthKey", "password": "" }, "serverCertificates": )"
       R"({"a":[1]}, "serverTransportCertificatePem": null, "requestID": "4294967295" })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(credentials_json("AuthKey", c.secret, R"({"a":[1]})", c.transport, "4294967295"), c.expected);
  }
}

}  // namespace
}  // namespace norvane
