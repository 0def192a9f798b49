// Live event gateway: pushes order, service-request and table changes of one store to every
// WebSocket authenticated for that store. Changes arrive through PostgreSQL LISTEN/NOTIFY.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace vorel::gateway {

struct GatewayConfig {
  std::string database_url;  // libpq conninfo of the server's own role (vorel_app)
  std::string jwt_secret;    // the HS256 secret access tokens are signed with
  std::chrono::milliseconds auth_timeout{10'000};   // close sockets that never authenticate
  std::chrono::milliseconds idle_timeout{180'000};  // close sockets silent for this long
  std::size_t max_queued_messages = 512;            // per socket; a slower reader is dropped
  std::chrono::milliseconds reconnect_min{250};     // database reconnect back-off, doubling
  std::chrono::milliseconds reconnect_max{15'000};
};

struct GatewayStats {
  std::size_t sockets = 0;          // open, authenticated or not
  std::size_t authenticated = 0;
  bool database_connected = false;  // LISTEN connection up
  std::size_t events = 0;           // events delivered to at least the registry
};

class Gateway {
 public:
  Gateway(boost::asio::io_context& io, GatewayConfig config);
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // Connects the LISTEN connection (retrying in the background) and begins delivering events.
  void start();
  // Closes every socket and the database connection; pending handlers finish on the io_context.
  void stop();

  // Takes over a connection whose WebSocket upgrade request has been read. Thread-safe.
  void accept(boost::beast::tcp_stream stream,
              boost::beast::http::request<boost::beast::http::string_body> request);

  [[nodiscard]] GatewayStats stats() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vorel::gateway
