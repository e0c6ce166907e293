/*
 * Runs run_account_check against local HTTPS listeners and judges each run by what the listener
 * logged: method, path and decoded body per request. The tests cover how the login status maps to
 * a CheckOutcome, the login body made from a password or a key, the account sent as one path
 * segment, faulty certificate answers, servers whose certificate fails verification, and the trace
 * on standard output.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <future>
#include <iostream>

#include "stand_in.hpp"
#include "view/account_check.hpp"

namespace norvane {
namespace {

using test::logged_requests;
using test::LoggedRequest;

// Turns each "%XX" into the byte with hex value XX and copies everything else, so "a%2Fb" becomes
// "a/b".
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The logins a listener received for `account`: PUTs of /s9/<one segment>/
// security/login whose segment decodes to it.
std::vector<LoggedRequest> logins_for(const std::string& listener, const std::string& account) {
  std::vector<LoggedRequest> found;
  // Splitting "/s9/alice/security/login" on '/' gives "", "s9", "alice", "security", "login"; an
  // account whose "/" went out unencoded adds parts and no longer matches.
  for (LoggedRequest& request : logged_requests(listener)) {
    std::vector<std::string> parts;
    std::istringstream path(request.path);
    for (std::string part; std::getline(path, part, '/');) parts.push_back(part);
    bool login = request.method == "PUT" && parts.size() == 5 && parts[0].empty() && parts[1] == "s9" &&
                 parts[3] == "security" && parts[4] == "login";
    if (login && percent_decoded(parts[2]) == account) found.push_back(std::move(request));
  }
  return found;
}

// Members build in order: the logs are emptied, then the test CA is trusted until the test ends.
class AccountCheck : public ::testing::Test {
 protected:
  test::FreshRequestLogs logs_;
  test::TrustedRoot root_;
};

// Account "status-N" gets status N for its login: any 2xx is Accepted, 401 Refused, 403
// UnsafeConnection, other statuses Failed; each check sends exactly one login.
TEST_F(AccountCheck, LoginStatusDecidesTheOutcome) {
  struct Case {
    const char* account;
    CheckOutcome outcome;
  };
  const Case cases[] = {
      {"status-200", CheckOutcome::Accepted},          {"status-204", CheckOutcome::Accepted},
      {"status-299", CheckOutcome::Accepted},          {"status-401", CheckOutcome::Refused},
      {"status-403", CheckOutcome::UnsafeConnection}, {"status-500", CheckOutcome::Failed},
      {"status-302", CheckOutcome::Failed},            {"status-404", CheckOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    EXPECT_EQ(run_account_check(test::host_of("trusted"), {c.account, "secret", {}}), c.outcome);
    EXPECT_EQ(logins_for("trusted", c.account).size(), 1u);
  }
}

TEST_F(AccountCheck, LoginBodyFromThePassword) {
  struct Case {
    const char* account;
    std::string password;
    std::string body;
  };
  const Case cases[] = {
      {"body-marks", std::string("q\"b\\s/\x01\x1f\t\n\x7f") + "\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
       R"({ "password": "q\"b\\s/\u0001\u001f\t\n)" "\x7f" "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\" }"},
      {"body-empty", "", R"({ "password": "" })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    EXPECT_EQ(run_account_check(test::host_of("trusted"), {c.account, c.password, {}}), CheckOutcome::Accepted);
    auto logins = logins_for("trusted", c.account);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].body, c.body);
  }
}

// With a key the typed password is not sent; the body carries the key, the server's certificates
// and the request id.
TEST_F(AccountCheck, LoginBodyFromTheKeyCarriesWhatTheServerShowed) {
  const Bytes key{0x00, 0xff, 0x10, 0x80, 0x7f};
  EXPECT_EQ(run_account_check(test::host_of("trusted"), {"body-key", "typed but unused", key}),
            CheckOutcome::Accepted);
  auto logins = logins_for("trusted", "body-key");
  ASSERT_EQ(logins.size(), 1u);
  const std::string& body = logins[0].body;

  // The request id is random: take it from the body, then find the
  // certificate request that used it.
  const std::string id_mark = R"(, "requestID": ")";
  std::size_t at = body.rfind(id_mark);
  ASSERT_NE(at, std::string::npos) << body;
  // The body ends with the id's closing quote, a space and "}", three characters, so the id lies
  // between the mark and them.
  std::string id = body.substr(at + id_mark.size(), body.size() - at - id_mark.size() - 3);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
  EXPECT_LE(std::stoull(id), 0xffffffffull);
  bool asked = false;
  // The id must be a 32-bit decimal number that a certificate request to the same listener also
  // used.
  for (const LoggedRequest& r : logged_requests("trusted"))
    asked |= r.method == "GET" && r.path == "/s9/security/certificate/server?request-id=" + id;
  EXPECT_TRUE(asked) << "no certificate request with id " << id;

  std::string pem = "-----BEGIN CERTIFICATE-----\\n" + base64_encode(test::der_of("trusted")) +
                    "\\n-----END CERTIFICATE-----\\n";
  // The key is sent as the base64 of its five bytes, the listener's certificate answer is embedded
  // as raw JSON, and the PEM's line breaks are escaped as \n.
  std::string expected = R"({ "authenticationKey": { "realm": "AuthKey", "password": "AP8QgH8=" }, )"
                         R"("serverCertificates": )" +
                         test::read_file(test::stand_in_state + "/certificate_answer.json") +
                         R"(, "serverTransportCertificatePem": ")" + pem + R"(", "requestID": ")" + id + R"(" })";
  EXPECT_EQ(body, expected);
}

TEST_F(AccountCheck, AccountArrivesAsOneSegment) {
  // Slashes, query and fragment marks, percent signs, spaces, dot segments and UTF-8 must each
  // arrive as one segment that decodes back to the account.
  for (std::string account : {"a/b?c%d e", "..", ".", "x#y&z=1+2", "caf\xc3\xa9"}) {
    SCOPED_TRACE(account);
    EXPECT_EQ(run_account_check(test::host_of("trusted"), {account, "secret", {}}), CheckOutcome::Accepted);
    EXPECT_EQ(logins_for("trusted", account).size(), 1u);
  }
}

// Every broken certificate answer except the malformed one ends a password's check as Failed.
TEST_F(AccountCheck, FaultyCertificateAnswersEndTheCheck) {
  struct Case {
    const char* listener;
    bool with_key;
    CheckOutcome outcome;
  };
  // The password's login does not carry the answer, so a malformed one
  // does not stop it; the key's login would.
  const Case cases[] = {
      {"silent", false, CheckOutcome::Failed},        {"mute", false, CheckOutcome::Failed},
      {"cut", false, CheckOutcome::Failed},           {"huge", false, CheckOutcome::Failed},
      {"flood", false, CheckOutcome::Failed},         {"binary", false, CheckOutcome::Failed},
      {"malformed", true, CheckOutcome::NoLoginBody}, {"malformed", false, CheckOutcome::Accepted},
  };
  // Side by side: the servers that never answer take the whole request
  // time-out.
  std::vector<std::future<CheckOutcome>> outcomes;
  for (const Case& c : cases) {
    std::string account = std::string("fault-") + c.listener + (c.with_key ? "-key" : "");
    PendingCheck check{account, "secret", c.with_key ? std::optional<Bytes>(Bytes{1, 2, 3}) : std::nullopt};
    // The checks run in parallel, with host and check copied into each task; get() below waits for
    // them in case order.
    outcomes.push_back(std::async(std::launch::async, [host = test::host_of(c.listener), check] {
      return run_account_check(host, check);
    }));
  }
  auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.listener) + (c.with_key ? " with key" : ""));
    EXPECT_EQ(outcomes[i].get(), c.outcome);
    std::string account = std::string("fault-") + c.listener + (c.with_key ? "-key" : "");
    if (std::string(c.listener) != "mute") {
      // A login reaches the listener only when the check is Accepted.
      EXPECT_EQ(logins_for(c.listener, account).size(), c.outcome == CheckOutcome::Accepted ? 1u : 0u);
    }
  }
  std::cout << "faulty servers ended after "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
            << " s\n";
}

// The check's own output, as the process writes it.
class StandardOutput {
 public:
  // Points the process's standard output and error handles at a new temporary file, keeping the
  // old handles for restore().
  StandardOutput() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"out", 0, path_);
    file_ = CreateFileW(path_, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
    SetStdHandle(STD_ERROR_HANDLE, file_);
  }
  ~StandardOutput() {
    restore();
    DeleteFileW(path_);
  }
  // Restores the handles first, which closes the writer, so the file is complete when read; a
  // second call restores nothing and reads the file again.
  std::string text() {
    restore();
    std::string bytes;
    HANDLE read = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(read);
    return bytes;
  }

 private:
  // Acts once per capture: afterwards file_ is INVALID_HANDLE_VALUE, so the destructor and later
  // text() calls skip it.
  void restore() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    SetStdHandle(STD_OUTPUT_HANDLE, out_);
    SetStdHandle(STD_ERROR_HANDLE, err_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  wchar_t path_[MAX_PATH]{};
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = nullptr;
  HANDLE err_ = nullptr;
};

// A server whose certificate does not verify reads not one byte of either
// request after the handshake: the account (in the login's path) and the
// secret never leave.
TEST_F(AccountCheck, RefusedServersReadNoByte) {
  // Each listener's certificate fails verification in its own way; every check must end Failed and
  // print a failure line.
  for (std::string listener : {"untrusted", "wrong_name", "unknown_issuer"}) {
    SCOPED_TRACE(listener);
    std::string account = "never-sent-to-" + listener;
    StandardOutput output;
    EXPECT_EQ(run_account_check(test::host_of(listener), {account, "secret", {}}), CheckOutcome::Failed);
    EXPECT_NE(output.text().find("\ncheck failed: "), std::string::npos) << output.text();
    // Nothing is read after the handshake, and no logged request holds the account or the secret.
    EXPECT_EQ(test::received_after_handshake(listener), "");
    for (const LoggedRequest& r : logged_requests(listener)) {
      EXPECT_EQ(r.path.find(account), std::string::npos) << r.method << " " << r.path;
      EXPECT_EQ(r.body.find("secret"), std::string::npos) << r.method << " " << r.path;
    }
  }
}

// A trusted success, a certificate refusal and a keyed check answered 401 each print one line with
// the account and the password's byte count; only the refusal adds a "check failed:" line, four
// lines in all.
TEST_F(AccountCheck, TraceNamesThePasswordsLengthOnly) {
  const std::string password = "Sw0rdfish\xc3\xa9";  // 11 bytes
  StandardOutput output;
  run_account_check(test::host_of("trusted"), {"trace-user", password, {}});
  run_account_check(test::host_of("untrusted"), {"trace-user", password, {}});
  run_account_check(test::host_of("trusted"), {"status-401", password, Bytes{9, 9}});
  std::string text = output.text();
  // The refused server's line names the error, which differs by platform.
  const std::string first = "check account=trace-user, password=*\xc3\x97" "11\n";
  const std::string failed = "check failed: ";
  ASSERT_TRUE(text.starts_with(first + first + failed)) << text;
  EXPECT_TRUE(text.ends_with("\ncheck account=status-401, password=*\xc3\x97" "11\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
  EXPECT_EQ(text.find("Sw0rdfish"), std::string::npos);
}

}  // namespace
}  // namespace norvane
