#include "http/server.hpp"

#include <iostream>
#include <optional>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace vorel::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

struct Server::State {
  asio::io_context& io;
  asio::thread_pool& workers;
  tcp::acceptor acceptor;
  ServerOptions options;
  Handler handler;
  UpgradeHandler upgrade;
};

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(75);

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<Server::State> state)
      : stream_(std::move(socket)), state_(std::move(state)) {
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    client_ = ec ? "unknown" : remote.address().to_string();
  }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(state_->options.body_limit);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(kIdleTimeout);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted) {
      return close();
    }
    if (ec) {
      if (ec == bhttp::error::body_limit) {
        Request stub;
        stub.version(11);
        stub.keep_alive(false);
        return write(error_response(stub, 413, "payload_too_large", "request body is too large"));
      }
      return close();
    }
    request_ = parser_->release();
    if (beast::websocket::is_upgrade(request_) && target(request_).starts_with(state_->options.upgrade_path) &&
        state_->upgrade) {
      stream_.expires_never();
      return state_->upgrade(std::move(stream_), std::move(request_));
    }
    asio::post(state_->workers, [self = shared_from_this()] {
      Response res = self->handle();
      asio::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
    });
  }

  Response handle() {
    try {
      return state_->handler(request_, client_);
    } catch (const std::exception& e) {
      std::cerr << "[http] unhandled error: " << e.what() << "\n";
      return error_response(request_, 500, "internal_error", "internal server error");
    }
  }

  void write(Response res) {
    response_ = std::move(res);
    stream_.expires_after(kIdleTimeout);
    bhttp::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->response_.keep_alive()) return self->close();
      self->read();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Server::State> state_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  Response response_;
  std::string client_;
};

void accept_loop(const std::shared_ptr<Server::State>& state) {
  state->acceptor.async_accept(asio::make_strand(state->io), [state](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) std::make_shared<Session>(std::move(socket), state)->start();
    accept_loop(state);
  });
}

}  // namespace

Server::Server(asio::io_context& io, asio::thread_pool& workers, tcp::endpoint at, ServerOptions options,
               Handler handler, UpgradeHandler upgrade)
    : state_(std::make_shared<State>(State{io, workers, tcp::acceptor(io), std::move(options), std::move(handler),
                                           std::move(upgrade)})) {
  auto& a = state_->acceptor;
  a.open(at.protocol());
  a.set_option(asio::socket_base::reuse_address(true));
  a.bind(at);
  a.listen(asio::socket_base::max_listen_connections);
}

void Server::start() { accept_loop(state_); }

void Server::stop() {
  beast::error_code ec;
  state_->acceptor.close(ec);
}

tcp::endpoint Server::local_endpoint() const { return state_->acceptor.local_endpoint(); }

}  // namespace vorel::http
