// The gateway's own PostgreSQL connection: LISTENs for change notifications, loads the changed rows
// as ready-to-send messages, and reconnects with back-off when the connection is lost. Everything
// runs on one strand of the caller's io_context, driven by readiness of the libpq socket.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gateway/event.hpp"

struct pg_conn;

namespace vorel::gateway {

// What one change sends: to the store's consoles, and (when `diner_message` is set) to the diners of
// one table session.
struct DinerDelivery {
  std::string table_id;
  std::string session_id;   // the change's session; for a table change, the table's open session
  bool table_change = false;
  std::shared_ptr<const std::string> message;
};

struct Delivery {
  std::string merchant_id;
  std::shared_ptr<const std::string> message;
  std::optional<DinerDelivery> diner;
  std::uint64_t load = 0;  // which of the listener's loads read it, counted from 1
};

class PgListener : public std::enable_shared_from_this<PgListener> {
 public:
  struct Handlers {
    std::function<void()> up;    // LISTEN is in place; events flow from here on
    std::function<void()> down;  // an established connection was lost
    std::function<void(std::vector<Delivery>)> deliver;
  };
  struct Backoff {
    std::chrono::milliseconds first;
    std::chrono::milliseconds cap;
  };

  PgListener(boost::asio::any_io_executor executor, std::string conninfo, Backoff backoff, Handlers handlers);
  ~PgListener();
  PgListener(const PgListener&) = delete;
  PgListener& operator=(const PgListener&) = delete;

  void start();
  void stop();
  [[nodiscard]] bool listening() const { return listening_.load(); }
  // How many loads were sent so far: a load numbered above it reads a snapshot taken after this call.
  [[nodiscard]] std::uint64_t loads_started() const { return loads_started_.load(); }
  // Loads the record again as if it had changed; safe from any thread.
  void reload(Notification notification);

 private:
  enum class Query { none, listen, load };
  using WaitType = boost::asio::posix::descriptor_base::wait_type;

  void connect();
  void poll_connect(int polling_status);
  void wait_connecting(WaitType type);
  void on_connected();
  void arm_read();
  void on_readable();
  void collect_notifications();
  bool collect_results();
  bool finish_query();
  void send_batch();
  void flush();
  void lose(const std::string& what);
  void close_connection();
  void schedule_reconnect();

  boost::asio::any_io_executor strand_;
  std::string conninfo_;
  Backoff backoff_;
  std::chrono::milliseconds delay_;
  Handlers handlers_;
  boost::asio::steady_timer retry_timer_;
  std::optional<boost::asio::posix::stream_descriptor> socket_;
  pg_conn* conn_ = nullptr;
  std::uint64_t generation_ = 0;  // handlers of an older connection ignore themselves
  bool stopped_ = false;
  bool flushing_ = false;
  std::atomic<bool> listening_{false};
  std::atomic<std::uint64_t> loads_started_{0};
  Query in_flight_ = Query::none;
  std::string query_error_;
  std::vector<Delivery> loaded_;
  std::deque<Notification> pending_;
  TransactionFold fold_;
};

}  // namespace vorel::gateway
