// One console's (or diner's) WebSocket: authentication, keep-alive and a bounded queue of outgoing messages.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace vorel::gateway {

class Session;

// A change that concerns a diner's table, and which of the gateway's loads read it.
struct DinerChange {
  std::string merchant_id;
  std::string session_id;  // the change's session; for a table change, the table's open session
  bool table_change = false;
  std::uint64_t load = 0;
  std::shared_ptr<const std::string> message;
};

// What a socket needs from the gateway that owns it.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  [[nodiscard]] virtual bool events_flowing() const = 0;
  // Whether notifications were ever dropped: the LISTEN connection was lost since the gateway started.
  [[nodiscard]] virtual bool events_dropped() const = 0;
  [[nodiscard]] virtual const std::string& jwt_secret() const = 0;
  virtual void authenticated(const Session& session, const std::string& merchant_id) = 0;
  virtual void diner_admitted(const Session& session, const std::string& table_id) = 0;
  // Loads of changes sent so far; one numbered above it reads the database as it is after this call.
  [[nodiscard]] virtual std::uint64_t loads_started() const = 0;
  virtual void reload_table(const std::string& merchant_id, const std::string& table_id) = 0;
  virtual void closed(const Session& session) = 0;
};

struct SessionLimits {
  std::chrono::milliseconds auth_timeout;
  std::chrono::milliseconds idle_timeout;
  std::size_t max_queued_messages;
};

// Close codes beyond the standard ones.
inline constexpr std::uint16_t kCloseAuthRejected = 4001;
inline constexpr std::uint16_t kCloseSessionEnded = 4002;

class Session : public std::enable_shared_from_this<Session> {
 public:
  using Message = std::shared_ptr<const std::string>;

  Session(boost::asio::ip::tcp::socket socket, std::weak_ptr<SessionHost> host, SessionLimits limits);

  void run(boost::beast::http::request<boost::beast::http::string_body> request);
  // Both are safe from any thread.
  void deliver(Message message);
  // A change of the diner's table: passed on only when it concerns this socket's session.
  void deliver_diner(DinerChange change);
  void close(std::uint16_t code, std::string reason);

 private:
  using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  void on_accept(boost::beast::error_code ec);
  void read();
  void on_read(boost::beast::error_code ec, std::size_t bytes);
  void handle_text(const std::string& text);
  void handle_auth(const std::string& token);
  void handle_diner(const std::string& ticket);
  void on_diner_change(DinerChange change);
  [[nodiscard]] bool admitted() const { return merchant_id_ || diner_table_; }
  void refuse(const std::string& message);
  void arm_expiry(std::int64_t expires_at);
  void enqueue(Message message);
  void write_next();
  void on_write(boost::beast::error_code ec, std::size_t bytes);
  void drop_unsent();
  void begin_close(std::uint16_t code, std::string reason);
  void finish();

  Socket ws_;
  std::weak_ptr<SessionHost> host_;
  SessionLimits limits_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer auth_timer_;
  boost::asio::steady_timer expiry_timer_;
  std::deque<Message> queue_;
  std::optional<std::string> merchant_id_;
  // A diner's socket: its table, and the session it joined (empty until one is open).
  std::optional<std::string> diner_table_;
  std::string diner_session_;
  std::uint64_t joined_after_load_ = 0;  // loads up to this one may have read the table before the ticket
  std::optional<std::pair<std::uint16_t, std::string>> close_after_queue_;
  bool open_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace vorel::gateway
