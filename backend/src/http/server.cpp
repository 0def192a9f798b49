#include "http/server.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace vorel::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {
class Session;
}  // namespace

struct Server::State {
  State(asio::io_context& io, asio::thread_pool& workers, ServerOptions options, Handler handler,
        UpgradeHandler upgrade)
      : io(io), workers(workers), acceptor(io), options(std::move(options)), handler(std::move(handler)),
        upgrade(std::move(upgrade)) {}

  // The accept loop runs on `io` and the sessions on `workers`; both are references and have to
  // outlive this state.
  asio::io_context& io;
  asio::thread_pool& workers;
  tcp::acceptor acceptor;
  ServerOptions options;
  Handler handler;
  UpgradeHandler upgrade;
  asio::steady_timer accept_pause{io};
  std::chrono::milliseconds accept_backoff{0};

  // Open connections, in all and per client address, guarded by `mu` (sessions live on many strands).
  std::mutex mu;
  // Weak, so that the list keeps no connection alive; a list, so that each session's iterator
  // stays valid while others come and go.
  std::list<std::weak_ptr<Session>> sessions;
  std::unordered_map<std::string, int> per_address;
  std::chrono::steady_clock::time_point pressed_until{};
  std::chrono::steady_clock::time_point last_shed{};
};

namespace {

// Set in read(), this one deadline covers the wait and the arrival of the whole request; write()
// starts a new one for the answer.
constexpr auto kIdleTimeout = std::chrono::seconds(75);
// While descriptors or connection slots run short, idle keep-alive connections get this long.
constexpr auto kIdleTimeoutUnderPressure = std::chrono::seconds(5);
constexpr auto kPressureLasts = std::chrono::seconds(30);
constexpr auto kLingerTimeout = std::chrono::seconds(2);
constexpr auto kAcceptBackoffFirst = std::chrono::milliseconds(50);
constexpr auto kAcceptBackoffMax = std::chrono::milliseconds(1000);
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kRequestLineLimit = 8 * 1024;
constexpr std::size_t kMaxHeaderFields = 100;

// A request line's version, when it has one: "GET / HTTP/1.1" → "HTTP/1.1", "GET /" → "".
std::string_view version_of(std::string_view line) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  // With one space, or none at all, both searches return the same position.
  return first == last ? std::string_view() : line.substr(last + 1);
}

// Whether what has arrived can still begin a request line: a method is a token. A TLS handshake
// (first byte 0x16) or other binary sent to the plain port fails this at its first byte, instead of
// waiting for a line end that never comes.
bool can_begin_request(std::string_view seen) {
  if (seen == "\r") return true;  // the first half of an empty line between requests
  const auto method = seen.substr(0, seen.find(' '));
  return std::all_of(method.begin(), method.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

struct Refusal {
  int status;
  const char* code;
  std::string message;
};

// The HTTP answer to a request the parser refused; nullopt when the peer just went away.
std::optional<Refusal> refusal_of(beast::error_code ec) {
  if (ec == bhttp::error::body_limit) return Refusal{413, "payload_too_large", "request body is too large"};
  if (ec == bhttp::error::header_limit) return Refusal{431, "headers_too_large", "request header is too large"};
  if (ec == bhttp::error::bad_version)
    return Refusal{505, "http_version_not_supported", "only HTTP/1.0 and HTTP/1.1 are supported"};
  using E = bhttp::error;
  for (const E malformed : {E::bad_line_ending, E::bad_method, E::bad_target, E::bad_field, E::bad_value,
                            E::bad_content_length, E::bad_transfer_encoding, E::bad_chunk, E::bad_chunk_extension,
                            E::bad_obs_fold}) {
    if (ec == malformed) return Refusal{400, "bad_request", "malformed request: " + ec.message()};
  }
  // What remains, such as end of stream or a timeout, gets no answer and the connection is just
  // closed.
  return std::nullopt;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<Server::State> state, std::string client)
      : stream_(std::move(socket)), state_(std::move(state)), client_(std::move(client)) {}
  // Takes `mu`, so the last reference to a session must not be dropped by code that holds it.
  // Erasing the address at zero keeps the map from growing with every client ever seen.
  ~Session() {
    std::lock_guard lock(state_->mu);
    state_->sessions.erase(slot_);
    if (--state_->per_address[client_] == 0) state_->per_address.erase(client_);
  }

  void track(std::list<std::weak_ptr<Session>>::iterator slot) { slot_ = slot; }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  // Sends `status` and closes, without reading the request (over a connection cap).
  void refuse(int status, const std::string& code, const std::string& message) {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this(), status, code, message] {
      self->write(error_response(closing_request(), status, code, message));
    });
  }

  // Ends the connection if it is only waiting for a next request, with nothing of one arrived.
  void shed_if_idle() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      const auto arrived = self->stream_.socket().available(ec);
      // A request may have begun in two places: bytes already read into buffer_, or bytes still
      // waiting in the socket. Closing makes the pending read fail, which releases the session.
      if (self->idle_ && self->buffer_.size() == 0 && !ec && arrived == 0) self->close_now();
    });
  }

 private:
  // Stands in where no request was parsed. Keep-alive is off and the answer copies that, so
  // write() closes the connection once it is sent.
  static Request closing_request() {
    Request stub;
    stub.version(11);
    stub.keep_alive(false);
    return stub;
  }

  // Waits for the request line first: a line without a version (HTTP/0.9) never ends its header,
  // so the parser alone would wait for the idle timeout instead of answering.
  void read() {
    idle_ = true;
    head_started_ = false;
    stream_.expires_after(under_pressure() ? kIdleTimeoutUnderPressure : kIdleTimeout);
    check_request_line();
  }

  void check_request_line() {
    while (buffer_.size() >= 2 && std::string_view(static_cast<const char*>(buffer_.data().data()), 2) == "\r\n")
      buffer_.consume(2);  // empty lines before a request are allowed
    const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    if (!seen.empty()) start_head_clock();
    const auto eol = seen.find("\r\n");
    if (!can_begin_request(seen.substr(0, eol))) return refuse_now(400, "bad_request", "not an HTTP request");
    if (eol == std::string_view::npos) {
      if (seen.size() > kRequestLineLimit) return refuse_now(414, "uri_too_long", "request line is too long");
      return stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->buffer_.commit(n);
        if (ec) return self->close();
        self->check_request_line();
      });
    }
    if (eol > kRequestLineLimit) return refuse_now(414, "uri_too_long", "request line is too long");
    const auto version = version_of(seen.substr(0, eol));
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
      return refuse_now(505, "http_version_not_supported", "only HTTP/1.0 and HTTP/1.1 are supported");
    read_request();
  }

  // The head's deadline counts from its first byte, however slowly the rest trickles in; a timed-out
  // read closes the connection.
  void start_head_clock() {
    if (head_started_) return;
    head_started_ = true;
    stream_.expires_after(state_->options.head_timeout);
  }

  void read_request() {
    idle_ = false;
    parser_.emplace();
    parser_->body_limit(state_->options.body_limit);
    parser_->header_limit(kHeaderLimit);
    beast::error_code ec;
    if (parse_arrived(ec) || ec) return on_read(ec);
    if (parser_->is_header_done()) {
      stream_.expires_after(kIdleTimeout);
      return bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->on_read(ec);
      });
    }
    bhttp::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->on_read(ec);
      self->stream_.expires_after(kIdleTimeout);
      bhttp::async_read(self->stream_, self->buffer_, *self->parser_,
                        [self](beast::error_code ec, std::size_t) { self->on_read(ec); });
    });
  }

  // Parses what has already arrived; true once the request is whole, as a small one usually is
  // with its first read. Reading it asynchronously instead would pass it through the pool twice more.
  bool parse_arrived(beast::error_code& ec) {
    parser_->eager(true);
    while (!parser_->is_done() && buffer_.size() > 0) {
      const auto used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == bhttp::error::need_more) ec = {};
      if (ec || used == 0) break;
    }
    return !ec && parser_->is_done();
  }

  void refuse_now(int status, const char* code, const std::string& message) {
    idle_ = false;
    write(error_response(closing_request(), status, code, message));
  }

  void on_read(beast::error_code ec) {
    if (ec) {
      if (const auto refusal = refusal_of(ec)) return refuse_now(refusal->status, refusal->code, refusal->message);
      return close();
    }
    request_ = parser_->release();
    if (static_cast<std::size_t>(std::distance(request_.begin(), request_.end())) > kMaxHeaderFields)
      return refuse_now(431, "headers_too_large", "too many header fields");
    if (beast::websocket::is_upgrade(request_) && target(request_).starts_with(state_->options.upgrade_path) &&
        state_->upgrade) {
      // The upgraded connection must not inherit this request's deadline. After the move the
      // session starts nothing more on stream_, and its end frees the slot, so the upgraded socket
      // no longer counts toward the caps.
      stream_.expires_never();
      return state_->upgrade(std::move(stream_), std::move(request_));
    }
    write(handle());
  }

  // Runs the handler on the session's strand, so a slow one holds a worker thread. Any standard
  // exception that gets here, HttpError included, becomes a 500 whose details go to the log and
  // not to the client.
  Response handle() {
    try {
      return state_->handler(request_, client_);
    } catch (const std::exception& e) {
      std::cerr << "[http] unhandled error: " << e.what() << "\n";
      return error_response(request_, 500, "internal_error", "internal server error");
    }
  }

  // The answer goes out at once, head and body in one gather write, when the socket takes it all, as
  // it does a small answer; only what it cannot take yet waits for the socket.
  void write(Response res) {
    response_ = std::move(res);
    serializer_.emplace(response_);
    beast::error_code ec;
    if (!stream_.socket().non_blocking()) stream_.socket().non_blocking(true, ec);
    while (!ec && !serializer_->is_done()) bhttp::write_some(stream_.socket(), *serializer_, ec);
    if (ec != asio::error::would_block) return written(ec);
    stream_.expires_after(kIdleTimeout);
    bhttp::async_write(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->written(ec);
    });
  }

  // A next request already buffered is read from a fresh handler: reading it here could nest one
  // call per request a client sent at once.
  void written(beast::error_code ec) {
    if (ec || !response_.keep_alive()) return close();
    if (buffer_.size() == 0) return read();
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  // Reads on until the client closes too: closing with its input unread would reset the
  // connection, and a reset can discard the answer before the client reads it.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    // Set once for the whole drain and not renewed by each read, so a client that keeps sending is
    // still cut off after two seconds.
    stream_.expires_after(kLingerTimeout);
    drain();
  }

  void drain() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  void close_now() {
    beast::error_code ec;
    stream_.socket().close(ec);
  }

  bool under_pressure() const {
    std::lock_guard lock(state_->mu);
    const auto open = static_cast<int>(state_->sessions.size());
    // True above three quarters of the cap, in whole numbers: with a cap of 100, 75 gives 300 >
    // 300, false, and 76 gives 304, true.
    return open * 4 > state_->options.max_connections * 3 || std::chrono::steady_clock::now() < state_->pressed_until;
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Server::State> state_;
  std::string client_;
  std::list<std::weak_ptr<Session>>::iterator slot_;
  bool idle_ = false;
  bool head_started_ = false;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  Response response_;
  std::optional<bhttp::response_serializer<bhttp::string_body>> serializer_;
};

// Starts the pressure period and ends idle keep-alive connections, which free descriptors and
// slots soonest.
void shed_idle(Server::State& state) {
  // Declared outside the locked block on purpose: a session whose last owner is this vector is
  // destroyed after `mu` is released, where its destructor can lock it.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(state.mu);
    const auto now = std::chrono::steady_clock::now();
    state.pressed_until = now + kPressureLasts;
    state.last_shed = now;
    for (const auto& weak : state.sessions) {
      if (auto s = weak.lock()) open.push_back(std::move(s));
    }
  }
  for (const auto& s : open) s->shed_if_idle();
}

// Near the cap every accept would scan all connections; once a second is enough.
bool shed_due(Server::State& state) {
  std::lock_guard lock(state.mu);
  return std::chrono::steady_clock::now() - state.last_shed >= std::chrono::seconds(1);
}

void admit(const std::shared_ptr<Server::State>& state, tcp::socket socket) {
  beast::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  // A peer that has already gone has no address; such connections share the one "unknown" count.
  std::string client = ec ? "unknown" : remote.address().to_string();
  auto session = std::make_shared<Session>(std::move(socket), state, client);
  std::list<std::weak_ptr<Session>>::iterator slot;
  int open = 0;
  int from_client = 0;
  {
    std::lock_guard lock(state->mu);
    // The new connection is counted before the caps are checked, so the one that reaches a cap is
    // served and the next is refused. Refused ones hold their slot until they close.
    slot = state->sessions.insert(state->sessions.end(), session);
    open = static_cast<int>(state->sessions.size());
    from_client = ++state->per_address[client];
  }
  // The destructor erases through this iterator, so it has to be set before anything can end the
  // session.
  session->track(slot);
  if (open * 4 > state->options.max_connections * 3 && shed_due(*state)) shed_idle(*state);
  if (open > state->options.max_connections) {
    session->refuse(503, "too_many_connections", "the server has too many open connections; try again shortly");
  } else if (from_client > state->options.max_connections_per_address) {
    session->refuse(503, "too_many_connections", "too many open connections from this address");
  } else {
    session->start();
  }
}

bool out_of_resources(beast::error_code ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == beast::errc::too_many_files_open_in_system;
}

// Out of descriptors (EMFILE, ENFILE) or memory, accepting again at once would spin on the same
// error; wait, longer each time, and free what idle connections hold meanwhile.
void accept_loop(const std::shared_ptr<Server::State>& state);

void pause_accepting(const std::shared_ptr<Server::State>& state, beast::error_code ec) {
  // Doubles from 50 ms: 50, 100, 200, 400, 800, then 1000, where it stays until an accept ends
  // without a resource error.
  state->accept_backoff = std::min(kAcceptBackoffMax, std::max(kAcceptBackoffFirst, state->accept_backoff * 2));
  std::cerr << "[http] accept failed (" << ec.message() << "); pausing " << state->accept_backoff.count() << " ms\n";
  shed_idle(*state);
  state->accept_pause.expires_after(state->accept_backoff);
  state->accept_pause.async_wait([state](beast::error_code wait_ec) {
    // When stop() cancels the wait, the error is set and accepting does not resume.
    if (!wait_ec) accept_loop(state);
  });
}

void accept_loop(const std::shared_ptr<Server::State>& state) {
  // The strand runs a session's callbacks one after another, so its members need no lock of their
  // own.
  state->acceptor.async_accept(asio::make_strand(state->workers), [state](beast::error_code ec, tcp::socket socket) {
    // Closing the acceptor aborts the pending accept, and returning here ends the loop.
    if (ec == asio::error::operation_aborted) return;
    if (out_of_resources(ec)) return pause_accepting(state, ec);
    // Other errors, such as a peer that gave up while queued, concern one connection; the loop
    // goes straight on.
    state->accept_backoff = std::chrono::milliseconds(0);
    if (!ec) admit(state, std::move(socket));
    accept_loop(state);
  });
}

}  // namespace

// Opens, binds and listens at once, and throws if the address cannot be had. Clients can already
// queue, but are not served until start().
Server::Server(asio::io_context& io, asio::thread_pool& workers, tcp::endpoint at, ServerOptions options,
               Handler handler, UpgradeHandler upgrade)
    : state_(std::make_shared<State>(io, workers, std::move(options), std::move(handler), std::move(upgrade))) {
  auto& a = state_->acceptor;
  a.open(at.protocol());
  a.set_option(asio::socket_base::reuse_address(true));
  a.bind(at);
  a.listen(asio::socket_base::max_listen_connections);
}

void Server::start() { accept_loop(state_); }

// Ends accepting only; open sessions carry on and hold the state until they finish.
void Server::stop() {
  beast::error_code ec;
  state_->acceptor.close(ec);
  state_->accept_pause.cancel();
}

// Tells which port the system picked when the endpoint asked for port 0.
tcp::endpoint Server::local_endpoint() const { return state_->acceptor.local_endpoint(); }

}  // namespace vorel::http
