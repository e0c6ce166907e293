// The HTTP client's limit on a whole request, against servers that answer
// slowly or not at all.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "io/http_client.hpp"

namespace {

// Accepts one connection, reads the request, sends `at_once`, then
// `trickled` one byte per `interval`, and keeps the connection open until it
// is dropped.
class SlowServer {
 public:
  SlowServer(std::string at_once, std::string trickled, std::chrono::milliseconds interval)
      : at_once_(std::move(at_once)), trickled_(std::move(trickled)), interval_(interval) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SlowServer() {
    stopping_ = true;
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/list?os=windows.manifest"; }

 private:
  void serve() {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    bool open = at_once_.empty() || send(client, at_once_.data(), static_cast<int>(at_once_.size()), 0) > 0;
    for (std::size_t i = 0; open && !stopping_; ++i) {
      std::this_thread::sleep_for(interval_);
      if (i < trickled_.size()) open = send(client, &trickled_[i], 1, 0) == 1;
    }
    closesocket(client);
  }

  std::string at_once_, trickled_;
  std::chrono::milliseconds interval_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A server may keep a request going as long as it sends a byte now and then:
// the limit counts the whole request, not each wait.
TEST(HttpClient, ARequestEndsAtItsLimitHoweverSlowlyTheServerAnswers) {
  const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  struct Case {
    const char* name;
    std::string at_once;
    std::string trickled;
  };
  const Case cases[] = {
      {"body one byte a second", headers, std::string(1000, 'x')},
      {"headers, then silence", headers, ""},
      {"no answer", "", ""},
  };
  const auto limit = std::chrono::seconds(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlowServer server(c.at_once, c.trickled, std::chrono::seconds(1));
    auto client = norvane::HttpClient::create({std::chrono::seconds(30), limit});
    ASSERT_TRUE(client);
    const auto started = std::chrono::steady_clock::now();
    auto answer = client->get_whole(server.url(), 1 << 20);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer) << "a text cut by the limit is no answer";
    EXPECT_TRUE(norvane::is_http_time_out(answer.error())) << answer.error().debug();
    EXPECT_EQ(answer.error().coded_failure()->code, 12002);
    // Not before the limit, and well before the server would have finished.
    EXPECT_GE(took, limit);
    EXPECT_LT(took, limit + std::chrono::seconds(5)) << std::chrono::duration<double>(took).count() << " s";
  }
}

}  // namespace
