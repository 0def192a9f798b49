/*
 * Runs a real gateway on a loopback port and talks to it through blocking WebSocket clients, with
 * helpers that write the database rows and sign the tokens tests need. Host accepts a TCP
 * connection, reads its HTTP upgrade request and hands both to the gateway, all on two threads
 * running one io_context. Client has its own io_context, which runs only while next() waits. The
 * application name in the connection string ties the gateway's database session to the helper that
 * cuts it, so a test should wait for listening before cutting.
 */
#include "gateway_harness.hpp"

#include <unistd.h>

#include "auth/jwt.hpp"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace gwtest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Test programs run side by side against one database; each names its gateways' LISTEN connection so
// a test that cuts it cuts only its own.
std::string listener_name() { return "vorel-gateway-test-" + std::to_string(::getpid()); }

// The host is a directory, which libpq takes as the place of a Unix socket. The database name is
// asked of the admin connection, so the gateway joins the same database as the test. Keep user
// last: a test appends to the finished string to get a role that does not exist.
std::string app_conninfo() {
  const char* port = std::getenv("VOREL_PG_PORT");
  const auto database = sqltest::admin().value("SELECT current_database()");
  return "host=" + (std::filesystem::path(VOREL_SOURCE_DIR) / ".local/pg/run").string() +
         " port=" + (port ? port : "54329") + " dbname=" + database.value_or("") +
         " application_name=" + listener_name() + " user=vorel_app";
}

// ASSERT_TRUE returns only from this function, so after a failure the calling test goes on unless
// it checks for one.
void run_as(const sqltest::Store& store, const std::string& sql, const sqltest::Params& params) {
  const auto outcome = sqltest::as(store.caller, sql, params);
  ASSERT_TRUE(outcome.ok()) << sql << ": " << outcome.error;
}

namespace {

// Reports a failed statement, an empty result or a NULL id without stopping the test, since ASSERT
// macros need a void function. The caller then gets an empty string.
std::string returned_id(const sqltest::Store& store, const std::string& sql, const sqltest::Params& params) {
  const auto outcome = sqltest::as(store.caller, sql, params);
  if (!outcome.ok() || outcome.rows.empty() || !outcome.rows[0][0]) {
    ADD_FAILURE() << sql << ": " << outcome.error;
    return {};
  }
  return *outcome.rows[0][0];
}

}  // namespace

// Consoles cannot insert orders themselves (diners and procedures do), so this one is the owner's.
std::string new_order(const sqltest::Store& store, int lines) {
  // One statement writes the order and its lines, so they commit together. PostgreSQL runs the
  // insert in l although the final SELECT never reads it. With lines = 0, generate_series(1, 0)
  // yields no rows and the order has no lines.
  return sqltest::admin()
      .value("WITH o AS (INSERT INTO orders (merchant_id, order_number, business_date) "
             "  VALUES ($1::uuid, gen_random_uuid()::text, current_date) RETURNING id), "
             "l AS (INSERT INTO order_items (order_id, item_name, quantity, unit_price, line_total) "
             "  SELECT o.id, 'Dish ' || n, 1, 5, 5 FROM o, generate_series(1, $2::int) n) "
             "SELECT id FROM o",
             {store.merchant_id, std::to_string(lines)})
      .value_or("");
}

std::string new_table(const sqltest::Store& store) {
  return returned_id(store,
                     "INSERT INTO tables (merchant_id, table_number) VALUES ($1::uuid, 'T' || "
                     "substr(gen_random_uuid()::text, 1, 6)) RETURNING id",
                     {store.merchant_id});
}

std::string new_service_request(const sqltest::Store& store) {
  return returned_id(store,
                     "INSERT INTO service_requests (merchant_id, request_type_code) "
                     "VALUES ($1::uuid, 'REFILL_WATER') RETURNING id",
                     {store.merchant_id});
}

std::string token(const std::optional<std::string>& merchant_id, std::chrono::seconds ttl, const std::string& secret) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  Json app_metadata = Json::object();
  // Without a merchant the token still carries app_metadata, as an empty object. A ttl of -60 puts
  // exp a minute before iat.
  if (merchant_id) app_metadata["merchant_id"] = *merchant_id;
  return vorel::auth::sign_jwt({{"sub", "00000000-0000-4000-8000-000000000001"},
                                {"role", "authenticated"},
                                {"iat", now},
                                {"exp", now + ttl.count()},
                                {"app_metadata", app_metadata}},
                               secret);
}

void terminate_listen_connection() {
  const auto ended = sqltest::admin().value(
      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
      "WHERE datname = current_database() AND application_name = $1",
      {listener_name()});
  // Exactly one session must have been ended: 0 means the gateway was not connected, and 2 would
  // mean another connection shares the name.
  ASSERT_EQ(ended.value_or("0"), "1");
}

// --- Host ---

vorel::gateway::GatewayConfig Host::config_for_tests() {
  vorel::gateway::GatewayConfig config;
  config.database_url = app_conninfo();
  config.jwt_secret = kSecret;
  config.reconnect_min = 50ms;
  config.reconnect_max = 500ms;
  return config;
}

// Port 0 lets the system pick a free port, which is read back for clients. The first accept is
// queued before the threads start, so run() finds work and does not return at once.
Host::Host(vorel::gateway::GatewayConfig config) : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  gateway_ = std::make_unique<vorel::gateway::Gateway>(io_, std::move(config));
  gateway_->start();
  accept_next();
  // Two threads so that the per-socket strands are actually exercised.
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
}

Host::~Host() {
  // Posted rather than called here, because the io threads may be using the acceptor at this
  // moment.
  asio::post(io_, [this] {
    acceptor_.close();
    gateway_->stop();
  });
  // Let sockets finish their close handshakes, then stop whatever remains.
  for (int i = 0; i < 100 && gateway_->stats().sockets > 0; ++i) std::this_thread::sleep_for(10ms);
  // Reached after at most about one second (100 waits of 10 ms). The threads must be joined before
  // the gateway is destroyed, as their handlers call into it.
  io_.stop();
  for (auto& t : threads_) t.join();
  gateway_.reset();
}

void Host::accept_next() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;
    struct Upgrade {
      beast::tcp_stream stream;
      beast::flat_buffer buffer;
      http::request<http::string_body> request;
    };
    // Shared ownership keeps the stream, buffer and request alive until the read handler has run.
    auto upgrade = std::make_shared<Upgrade>(Upgrade{beast::tcp_stream(std::move(socket)), {}, {}});
    http::async_read(upgrade->stream, upgrade->buffer, upgrade->request,
                     [this, upgrade](boost::system::error_code read_ec, std::size_t) {
                       if (!read_ec) gateway_->accept(std::move(upgrade->stream), std::move(upgrade->request));
                     });
    // Queued again without waiting for the request, so a slow client does not hold up the next. An
    // accept error, such as the one from closing the acceptor, ends the chain.
    accept_next();
  });
}

bool Host::wait_listening(std::chrono::milliseconds timeout, bool listening) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (gateway_->stats().database_connected != listening) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// --- Client ---

Client::Client(std::uint16_t port, int receive_buffer) : ws_(io_) {
  // The receive buffer has to be set before connecting, because TCP settles its window scaling in
  // the handshake. That is why the socket is opened by hand.
  if (receive_buffer > 0) {
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.open(tcp::v4());
    socket.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
  }
  beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
}

void Client::send(const std::string& text) {
  ws_.text(true);
  ws_.write(asio::buffer(text));
}

Received Client::next(std::chrono::milliseconds timeout) {
  // A call that timed out leaves its read pending, and the next call picks that read up; Beast
  // allows only one read at a time on a stream.
  if (!reading_ && !done_) {
    reading_ = true;
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      reading_ = false;
      if (ec) {
        done_ = Received{Received::closed, ec.message(), ec == websocket::error::closed ? ws_.reason().code : 0};
      } else {
        done_ = Received{Received::message, beast::buffers_to_string(buffer_.data()), 0};
        buffer_.consume(buffer_.size());
      }
    });
  }
  // An io_context that ran out of work stays stopped, and run_for would return at once without
  // this.
  io_.restart();
  io_.run_for(timeout);
  if (!done_) return Received{};
  Received got = *done_;
  // A message is handed out once, while a close is kept, so later calls report the same close
  // again.
  if (got.kind == Received::message) done_.reset();
  return got;
}


Json Client::next_json(std::chrono::milliseconds timeout) {
  const auto got = next(timeout);
  if (got.kind != Received::message) {
    ADD_FAILURE() << (got.kind == Received::timeout ? "no message in time" : "closed: " + got.text);
    return Json();
  }
  // The last argument turns off exceptions; bad input gives a discarded value, which is tested
  // next.
  auto j = Json::parse(got.text, nullptr, false);
  if (j.is_discarded()) ADD_FAILURE() << "not JSON: " << got.text;
  return j;
}

Json Client::sign_in(const std::string& token) {
  send(Json{{"type", "auth"}, {"token", token}}.dump());
  auto answer = next_json();
  EXPECT_EQ(answer.value("type", ""), "CONNECTED") << answer.dump();
  return answer;
}

}  // namespace gwtest
