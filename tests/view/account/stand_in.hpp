// The key-server stand-ins as the account tests see them: their ports,
// certificates and request logs (tests/view/account/key_server.py), and the test
// CA trusted for a test's duration.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "trusted_root.hpp"
#include "util/crypto.hpp"

namespace norvane::test {

inline const std::string stand_in_state = NORVANE_KEY_SERVER_STATE;

inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline Bytes der_of(const std::string& name) {
  std::string text = read_file(stand_in_state + "/" + name + ".der");
  return Bytes(text.begin(), text.end());
}

// "localhost:PORT" of a listener.
inline std::string host_of(const std::string& name) {
  std::istringstream port(read_file(stand_in_state + "/" + name + ".port"));
  std::string number;
  port >> number;
  return "localhost:" + number;
}

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string body;  // decoded
};

inline std::vector<LoggedRequest> logged_requests(const std::string& name) {
  std::vector<LoggedRequest> requests;
  std::istringstream log(read_file(stand_in_state + "/" + name + ".log"));
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    LoggedRequest request;
    std::string body;
    fields >> request.method >> request.path >> body;
    Bytes decoded = base64_decode(body).value_or(Bytes{});
    request.body.assign(decoded.begin(), decoded.end());
    requests.push_back(std::move(request));
  }
  return requests;
}

// The body a listener logged for the request on `path`; waits for the line,
// which the listener writes once it has read the request.
inline std::optional<std::string> logged_body(const std::string& name, const std::string& method,
                                              const std::string& path) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    for (const LoggedRequest& request : logged_requests(name)) {
      if (request.method == method && request.path == path) return base64_encode(as_bytes_of(request.body));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// What a listener read after its handshakes. Bytes that were sent are read
// at once; a short wait gives a late one the chance to show.
inline std::string received_after_handshake(const std::string& name) {
  const std::string path = stand_in_state + "/" + name + ".received.log";
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (std::string bytes = read_file(path); !bytes.empty()) return bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return read_file(path);
}

// Empties every listener's request log, so that a test reads only its own
// requests however often it runs against the same stand-in (the stand-in's
// users run one at a time).
struct FreshRequestLogs {
  FreshRequestLogs() {
    for (const auto& entry : std::filesystem::directory_iterator(stand_in_state)) {
      if (entry.path().extension() == ".log") std::ofstream(entry.path(), std::ios::binary | std::ios::trunc);
    }
  }
};

// The test CA among the prefix's trusted roots while it lives.
class TrustedRoot {
 public:
  TrustedRoot() : der_(der_of("ca")) { EXPECT_TRUE(add_trusted_root(der_)) << GetLastError(); }
  ~TrustedRoot() { remove_trusted_root(der_); }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

 private:
  Bytes der_;
};

}  // namespace norvane::test
