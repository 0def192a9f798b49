// Real parts for gateway tests: the SQL harness's throwaway migrated database, the gateway behind
// a loopback listener, and WebSocket clients that read with timeouts.
#pragma once

#include "gateway/gateway.hpp"
#include "sql_harness.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace gwtest {

using namespace std::chrono_literals;
using Json = nlohmann::json;

inline constexpr const char* kSecret = "gateway-test-secret-0123456789abcdef";

// The throwaway database of the SQL test harness, as the gateway's login role sees it.
std::string app_conninfo();

std::string new_order(const sqltest::Store& store, int lines = 0);
// Rows written as a signed-in console writes them (its role, its claims, row security on).
std::string new_table(const sqltest::Store& store);
std::string new_service_request(const sqltest::Store& store);
void run_as(const sqltest::Store& store, const std::string& sql, const sqltest::Params& params);

// An access token as the accounts service issues it; expires `ttl` from now (negative: expired).
std::string token(const std::optional<std::string>& merchant_id, std::chrono::seconds ttl = 1h,
                  const std::string& secret = kSecret);

// The gateway's LISTEN connection, ended from the server side as a crash or restart would.
void terminate_listen_connection();

class Host {
 public:
  explicit Host(vorel::gateway::GatewayConfig config = config_for_tests());
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static vorel::gateway::GatewayConfig config_for_tests();
  [[nodiscard]] std::uint16_t port() const { return port_; }
  vorel::gateway::Gateway& gateway() { return *gateway_; }
  // Waits until LISTEN is in place (events flow); false on timeout.
  bool wait_listening(std::chrono::milliseconds timeout = 10s, bool listening = true);

 private:
  void accept_next();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::unique_ptr<vorel::gateway::Gateway> gateway_;
  std::vector<std::thread> threads_;
};

struct Received {
  enum Kind { message, closed, timeout } kind = timeout;
  std::string text;
  int close_code = 0;
};

class Client {
 public:
  // A small `receive_buffer` (bytes) makes a reader that falls behind quickly.
  explicit Client(std::uint16_t port, int receive_buffer = 0);
  void send(const std::string& text);
  Received next(std::chrono::milliseconds timeout = 15s);
  // The next message as JSON; fails the test on anything else.
  Json next_json(std::chrono::milliseconds timeout = 15s);
  // Authenticates with `token` and expects CONNECTED.
  Json sign_in(const std::string& token);

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::optional<Received> done_;
  bool reading_ = false;
};

}  // namespace gwtest
