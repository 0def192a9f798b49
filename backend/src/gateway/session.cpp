#include "gateway/session.hpp"

#include "gateway/token_check.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <iostream>

#include <nlohmann/json.hpp>

#include "auth/diner_ticket.hpp"
#include "util/json_text.hpp"

namespace vorel::gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Auth messages are small; anything bigger is not a console talking.
constexpr std::size_t kMaxInboundMessage = 64 * 1024;
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);

Session::Message json_message(const nlohmann::json& j) { return std::make_shared<const std::string>(j.dump()); }

const Session::Message& pong() {
  static const Session::Message message = std::make_shared<const std::string>("pong");
  return message;
}

}  // namespace

Session::Session(asio::ip::tcp::socket socket, std::weak_ptr<SessionHost> host, SessionLimits limits)
    : ws_(std::move(socket)),
      host_(std::move(host)),
      limits_(limits),
      auth_timer_(ws_.get_executor()),
      expiry_timer_(ws_.get_executor()) {}

void Session::run(beast::http::request<beast::http::string_body> request) {
  asio::dispatch(ws_.get_executor(), [self = shared_from_this(), request = std::move(request)]() mutable {
    beast::get_lowest_layer(self->ws_).expires_never();
    self->ws_.set_option(websocket::stream_base::timeout{kHandshakeTimeout, self->limits_.idle_timeout, false});
    self->ws_.read_message_max(kMaxInboundMessage);
    self->ws_.async_accept(request, beast::bind_front_handler(&Session::on_accept, self));
  });
}

void Session::on_accept(beast::error_code ec) {
  if (ec) return finish();
  open_ = true;
  auth_timer_.expires_after(limits_.auth_timeout);
  auth_timer_.async_wait([self = shared_from_this()](beast::error_code timer_ec) {
    if (!timer_ec && !self->admitted()) self->refuse("Authentication timed out");
  });
  read();
}

void Session::read() { ws_.async_read(buffer_, beast::bind_front_handler(&Session::on_read, shared_from_this())); }

void Session::on_read(beast::error_code ec, std::size_t /*bytes*/) {
  if (ec) return finish();
  if (ws_.got_text()) handle_text(beast::buffers_to_string(buffer_.data()));
  buffer_.consume(buffer_.size());
  read();
}

void Session::handle_text(const std::string& text) {
  if (text == "ping") return enqueue(pong());
  const auto j = util::parse_json_or_discarded(text);
  if (!j.is_object()) return;
  const auto type = j.value("type", nlohmann::json());
  const auto text_field = [&j](const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (type == "auth") handle_auth(text_field("token"));
  if (type == "diner") handle_diner(text_field("ticket"));
}

void Session::handle_auth(const std::string& token) {
  const auto host = host_.lock();
  if (!host) return;
  // Admitting a console while events cannot flow would let it miss them after its catch-up.
  if (!host->events_flowing()) return begin_close(websocket::close_code::try_again_later, "Events unavailable");
  const auto check = check_token(token, host->jwt_secret(), std::chrono::system_clock::now());
  if (!check.accepted) return refuse(check.error);
  if (diner_table_) return refuse("This socket belongs to a diner");
  if (merchant_id_ && *merchant_id_ != check.merchant_id) return refuse("Token belongs to another store");
  const bool first = !merchant_id_;
  merchant_id_ = check.merchant_id;
  auth_timer_.cancel();
  arm_expiry(check.expires_at);
  if (first) host->authenticated(*this, *merchant_id_);
  // Consoles catch up after every admission; this says whether the gateway itself dropped events a
  // console could only learn of by pulling. A renewal on a socket admitted all along missed nothing.
  const bool missed = first && host->events_dropped();
  enqueue(json_message({{"type", "CONNECTED"}, {"merchant_id", *merchant_id_}, {"events_missed", missed}}));
}

// A diner's ticket comes from a diner procedure that found the table by its code; it names the table
// and the session the page joined, and admits to nothing else.
void Session::handle_diner(const std::string& ticket) {
  const auto host = host_.lock();
  if (!host) return;
  if (!host->events_flowing()) return begin_close(websocket::close_code::try_again_later, "Events unavailable");
  const auto claims = auth::read_diner_ticket(ticket, host->jwt_secret(), std::chrono::system_clock::now());
  if (!claims) return refuse("Invalid or expired ticket");
  if (merchant_id_) return refuse("This socket belongs to a console");
  if (diner_table_ && *diner_table_ != claims->table_id) return refuse("Ticket belongs to another table");
  const bool first = !diner_table_;
  diner_table_ = claims->table_id;
  diner_session_ = claims->session_id;
  joined_after_load_ = host->loads_started();
  auth_timer_.cancel();
  arm_expiry(claims->exp);
  if (first) host->diner_admitted(*this, *diner_table_);
  enqueue(json_message({{"type", "CONNECTED"},
                        {"session_id", diner_session_.empty() ? nlohmann::json(nullptr) : nlohmann::json(diner_session_)}}));
}

void Session::deliver_diner(DinerChange change) {
  asio::dispatch(ws_.get_executor(), [self = shared_from_this(), change = std::move(change)]() mutable {
    self->on_diner_change(std::move(change));
  });
}

// A page that joined no session yet hears nothing of the table's orders until a session opens at the
// table after it joined: that is the party at the table now (another phone's first round, say), so
// the page joins it. A session read by a load that began before the page joined may be one that had
// already ended when the page read the table, so only a fresh read of the table may join it.
void Session::on_diner_change(DinerChange change) {
  // A change that names no session concerns every page at the table (the store's menu).
  if (!change.table_change && change.session_id.empty()) return enqueue(std::move(change.message));
  if (diner_session_.empty()) {
    if (!change.table_change || change.session_id.empty()) return;
    if (change.load <= joined_after_load_) {
      if (const auto host = host_.lock()) host->reload_table(change.merchant_id, *diner_table_);
      return;
    }
    diner_session_ = change.session_id;
    enqueue(std::move(change.message));
    return;
  }
  if (!change.table_change) {
    if (change.session_id == diner_session_) enqueue(std::move(change.message));
    return;
  }
  if (change.session_id == diner_session_) return;
  // A load that began before this socket joined may have read the table before its session opened:
  // only a fresh read of the table may end it.
  if (change.load <= joined_after_load_) {
    if (const auto host = host_.lock()) host->reload_table(change.merchant_id, *diner_table_);
    return;
  }
  enqueue(json_message({{"type", "SESSION_ENDED"}}));
  close_after_queue_.emplace(kCloseSessionEnded, "Session ended");
}

void Session::refuse(const std::string& message) {
  enqueue(json_message({{"type", "AUTH_ERROR"}, {"message", message}}));
  close_after_queue_.emplace(kCloseAuthRejected, message);
}

void Session::arm_expiry(std::int64_t expires_at) {
  const auto left = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(expires_at)) -
                    std::chrono::system_clock::now();
  expiry_timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(left));
  expiry_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->refuse("Token expired");
  });
}

void Session::deliver(Message message) {
  asio::dispatch(ws_.get_executor(),
                 [self = shared_from_this(), message = std::move(message)]() mutable { self->enqueue(std::move(message)); });
}

void Session::enqueue(Message message) {
  if (closing_ || close_after_queue_ || finished_) return;
  if (queue_.size() >= limits_.max_queued_messages) {
    // A reader this far behind would hold memory without bound; it reconnects and catches up.
    std::clog << "[gateway] closing a socket that fell " << queue_.size() << " messages behind\n";
    closing_ = true;
    beast::get_lowest_layer(ws_).close();
    return;
  }
  queue_.push_back(std::move(message));
  if (!writing_) write_next();
}

void Session::write_next() {
  if (!open_ || closing_ || writing_) return;
  if (queue_.empty()) {
    if (close_after_queue_) begin_close(close_after_queue_->first, close_after_queue_->second);
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(asio::buffer(*queue_.front()), beast::bind_front_handler(&Session::on_write, shared_from_this()));
}

void Session::on_write(beast::error_code ec, std::size_t /*bytes*/) {
  writing_ = false;
  if (!queue_.empty()) queue_.pop_front();
  if (ec) return finish();
  write_next();
}

void Session::close(std::uint16_t code, std::string reason) {
  asio::dispatch(ws_.get_executor(), [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
    self->begin_close(code, std::move(reason));
  });
}

void Session::begin_close(std::uint16_t code, std::string reason) {
  if (closing_ || finished_) return;
  closing_ = true;
  auth_timer_.cancel();
  expiry_timer_.cancel();
  drop_unsent();
  if (!open_) {
    beast::get_lowest_layer(ws_).close();
    return;
  }
  ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), [self = shared_from_this()](beast::error_code) {
    beast::get_lowest_layer(self->ws_).close();
    self->finish();
  });
}

// The message being written must outlive the write.
void Session::drop_unsent() { queue_.erase(writing_ && !queue_.empty() ? queue_.begin() + 1 : queue_.begin(), queue_.end()); }

void Session::finish() {
  if (finished_) return;
  finished_ = true;
  auth_timer_.cancel();
  expiry_timer_.cancel();
  drop_unsent();
  if (const auto host = host_.lock()) host->closed(*this);
}

}  // namespace vorel::gateway
