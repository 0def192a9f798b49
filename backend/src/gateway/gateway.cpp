#include "gateway/gateway.hpp"

#include "gateway/pg_listener.hpp"
#include "gateway/registry.hpp"
#include "gateway/session.hpp"

#include <boost/asio/strand.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <atomic>
#include <iostream>

namespace vorel::gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct Gateway::Impl : SessionHost, std::enable_shared_from_this<Impl> {
  Impl(asio::io_context& io, GatewayConfig config) : io(io), config(std::move(config)) {}

  [[nodiscard]] bool events_flowing() const override { return listener->listening(); }
  // Latched: once a listening connection has been lost this stays true, even after the listener is
  // back.
  [[nodiscard]] bool events_dropped() const override { return listen_lost.load(); }
  [[nodiscard]] const std::string& jwt_secret() const override { return config.jwt_secret; }
  void authenticated(const Session& session, const std::string& merchant_id) override {
    registry.attach(&session, merchant_id);
  }
  void diner_admitted(const Session& session, const std::string& table_id) override {
    registry.attach_diner(&session, table_id);
  }
  void closed(const Session& session) override { registry.forget(&session); }
  [[nodiscard]] std::uint64_t loads_started() const override { return listener->loads_started(); }
  void reload_table(const std::string& merchant_id, const std::string& table_id) override {
    // The empty transaction id marks no writing transaction; reload() queues the record directly,
    // without passing the fold.
    listener->reload(Notification{"TABLE_STATUS_CHANGED", merchant_id, table_id, {}});
  }

  // Separate from the constructor because the handlers need weak_from_this().
  void init() {
    // The listener is owned by this object and owns these handlers, so a shared pointer captured
    // here would form a cycle and neither would be freed.
    std::weak_ptr<Impl> weak = weak_from_this();
    listener = std::make_shared<PgListener>(
        io.get_executor(), config.database_url, PgListener::Backoff{config.reconnect_min, config.reconnect_max},
        PgListener::Handlers{
            .up = [] {},
            .down =
                [weak] {
                  // Notifications committed until LISTEN is back are lost; consoles catch up when admitted again.
                  if (const auto self = weak.lock()) {
                    // Set before the sessions are closed, so one that asks after its close already
                    // sees the loss.
                    self->listen_lost.store(true);
                    self->close_all(websocket::close_code::service_restart, "Events interrupted");
                  }
                },
            .deliver =
                [weak](std::vector<Delivery> deliveries) {
                  if (const auto self = weak.lock()) self->fan_out(deliveries);
                },
        });
  }

  // May run twice, from stop() and again from the destructor. The listener's own stop does not
  // call `down`, so it adds no service_restart close.
  void stop() {
    listener->stop();
    close_all(websocket::close_code::going_away, "Server stopping");
  }

  void fan_out(const std::vector<Delivery>& deliveries) {
    for (const auto& delivery : deliveries) {
      // A change for diners only (the menu) has no console message.
      if (!delivery.message->empty()) {
        for (const auto& session : registry.of(delivery.merchant_id)) session->deliver(delivery.message);
      }
      if (const auto& diner = delivery.diner) {
        const DinerChange change{delivery.merchant_id, diner->session_id, diner->table_change, delivery.load,
                                 diner->message};
        for (const auto& session : registry.diners_of(diner->table_id)) session->deliver_diner(change);
      }
      events.fetch_add(1, std::memory_order_relaxed);
    }
  }

  void close_all(std::uint16_t code, const std::string& reason) {
    // Works on a copy of the list, so the registry's lock is not held while sessions close and
    // report back through closed().
    for (const auto& session : registry.all()) session->close(code, reason);
  }

  void accept(beast::tcp_stream stream, beast::http::request<beast::http::string_body> request) {
    // Each socket gets its own strand whatever executor the HTTP side used.
    auto& from = stream.socket();
    boost::system::error_code ec;
    // The protocol must be read before release(), which takes the descriptor away from the old
    // socket; assign() needs it to adopt that descriptor.
    const auto protocol = from.local_endpoint(ec).protocol();
    if (ec) return;
    asio::ip::tcp::socket socket(asio::make_strand(io));
    socket.assign(protocol, from.release(), ec);
    if (ec) return;
    const auto session = std::make_shared<Session>(
        std::move(socket), weak_from_this(),
        SessionLimits{config.auth_timeout, config.idle_timeout, config.max_queued_messages});
    // Must come before run(): the registry ignores an admission from a session it does not track.
    registry.track(session);
    session->run(std::move(request));
  }

  asio::io_context& io;
  GatewayConfig config;
  Registry registry;
  std::shared_ptr<PgListener> listener;
  std::atomic<std::size_t> events{0};
  std::atomic<bool> listen_lost{false};
};

Gateway::Gateway(asio::io_context& io, GatewayConfig config)
    : impl_(std::make_shared<Impl>(io, std::move(config))) {
  // weak_from_this() works only once make_shared has finished, hence the second step.
  impl_->init();
}

Gateway::~Gateway() { impl_->stop(); }

void Gateway::start() { impl_->listener->start(); }

void Gateway::stop() { impl_->stop(); }

void Gateway::accept(beast::tcp_stream stream, beast::http::request<beast::http::string_body> request) {
  impl_->accept(std::move(stream), std::move(request));
}

// The values are read one after another, so they may differ by a change in between. Diners count
// as sockets but not as authenticated.
GatewayStats Gateway::stats() const {
  return {.sockets = impl_->registry.size(),
          .authenticated = impl_->registry.authenticated(),
          .database_connected = impl_->events_flowing(),
          .events = impl_->events.load(std::memory_order_relaxed)};
}

}  // namespace vorel::gateway
