// The HTTP client's limit on a whole request, against servers that answer
// slowly or not at all.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <condition_variable>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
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
    for (std::size_t i = 0; open; ++i) {
      std::unique_lock guard(mutex_);
      if (stopped_.wait_for(guard, interval_, [this] { return stopping_; })) break;
      if (i < trickled_.size()) open = send(client, &trickled_[i], 1, 0) == 1;
    }
    closesocket(client);
  }

  std::string at_once_, trickled_;
  std::chrono::milliseconds interval_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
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
  // Side by side: each case takes the whole limit.
  struct Outcome {
    norvane::Result<norvane::HttpClient::WholeResponse> answer = norvane::fail(norvane::Error::unknown());
    std::chrono::steady_clock::duration took{};
  };
  std::vector<std::unique_ptr<SlowServer>> servers;
  std::vector<std::future<Outcome>> outcomes;
  for (const Case& c : cases) {
    servers.push_back(std::make_unique<SlowServer>(c.at_once, c.trickled, std::chrono::seconds(1)));
    outcomes.push_back(std::async(std::launch::async, [url = servers.back()->url(), limit] {
      Outcome outcome;
      auto client = norvane::HttpClient::create({std::chrono::seconds(30), limit});
      if (!client) return outcome;
      const auto started = std::chrono::steady_clock::now();
      outcome.answer = client->get_whole(url, 1 << 20);
      outcome.took = std::chrono::steady_clock::now() - started;
      return outcome;
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Outcome outcome = outcomes[i].get();
    ASSERT_FALSE(outcome.answer) << "a text cut by the limit is no answer";
    EXPECT_TRUE(norvane::is_http_time_out(outcome.answer.error())) << outcome.answer.error().debug();
    EXPECT_EQ(outcome.answer.error().coded_failure()->code, 12002);
    // Not before the limit, and well before the server would have finished.
    EXPECT_GE(outcome.took, limit);
    EXPECT_LT(outcome.took, limit + std::chrono::seconds(5)) << std::chrono::duration<double>(outcome.took).count();
  }
}

}  // namespace
