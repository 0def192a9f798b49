#pragma once
// HTTP/1.1 keep-alive listener. Accepting runs on the io_context. Each connection then lives on the
// worker pool, which reads, handles and answers its requests on one thread: handlers block on the
// database, and handing every request to another thread and back cost more than a small read.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http/message.hpp"

namespace vorel::http {

using Handler = std::function<Response(Request&, const std::string& client)>;
using UpgradeHandler = std::function<void(boost::beast::tcp_stream, Request)>;

struct ServerOptions {
  std::size_t body_limit = 1536 * 1024;
  int max_connections = 4096;
  int max_connections_per_address = 256;
  // A request's head (line and header fields) must arrive within this from its first byte.
  std::chrono::milliseconds head_timeout{20000};
  std::string upgrade_path = "/ws";
};

class Server {
 public:
  Server(boost::asio::io_context& io, boost::asio::thread_pool& workers, boost::asio::ip::tcp::endpoint at,
         ServerOptions options, Handler handler, UpgradeHandler upgrade);
  void start();
  void stop();
  boost::asio::ip::tcp::endpoint local_endpoint() const;

  struct State;  // shared with the connections, which may outlive a stopped server

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorel::http
