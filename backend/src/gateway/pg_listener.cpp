/*
 * Drives one libpq connection without blocking, as a chain of socket waits on a strand: connect,
 * send LISTEN, then read. Notifications are parsed, folded and queued in pending_; send_batch()
 * turns them into one load query at a time, and its rows go to the deliver handler once the query
 * ends. Any failure goes through lose(), which discards the connection with its queued work and
 * schedules a new attempt. generation_ changes with each connect and close, so waits left from an
 * older connection do nothing.
 */
#include "gateway/pg_listener.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <iostream>

#include <libpq-fe.h>

namespace vorel::gateway {

namespace asio = boost::asio;

namespace {

// With 600 pending, three loads follow one another: 256, 256 and 88.
constexpr std::size_t kMaxBatch = 256;
// delivery_of() reads these columns by position, 0 to 5, so both must change together.
constexpr const char* kLoadRows =
    "SELECT merchant_id::text, message, table_id::text, session_id::text, table_change, diner_message "
    "FROM gateway.event_messages($1::jsonb)";

// Accepts null, which PQconnectStartParams returns when it cannot allocate. The trailing newline
// of libpq messages is cut to keep the log on one line.
std::string libpq_error(PGconn* conn) {
  std::string text = conn ? PQerrorMessage(conn) : "out of memory";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Copies the text because the result's memory goes with PQclear(); the shared pointer then lets
// many sessions use that one copy.
std::shared_ptr<const std::string> text_of(PGresult* result, int row, int column) {
  return std::make_shared<const std::string>(PQgetvalue(result, row, column),
                                             static_cast<std::size_t>(PQgetlength(result, row, column)));
}

Delivery delivery_of(PGresult* result, int row, std::uint64_t load) {
  Delivery delivery{PQgetvalue(result, row, 0), text_of(result, row, 1), std::nullopt, load};
  // A null diner message means the change concerns consoles only. Booleans arrive as text, so 't'
  // is true.
  if (!PQgetisnull(result, row, 5)) {
    delivery.diner = DinerDelivery{PQgetvalue(result, row, 2), PQgetvalue(result, row, 3),
                                   PQgetvalue(result, row, 4)[0] == 't', text_of(result, row, 5)};
  }
  return delivery;
}

}  // namespace

PgListener::PgListener(asio::any_io_executor executor, std::string conninfo, Backoff backoff, Handlers handlers)
    : strand_(asio::make_strand(executor)),
      conninfo_(std::move(conninfo)),
      backoff_(backoff),
      delay_(backoff.first),
      handlers_(std::move(handlers)),
      retry_timer_(strand_) {}

// Pending handlers hold a shared pointer to this object, so none is left when it is destroyed and
// no dispatch to the strand is needed.
PgListener::~PgListener() { close_connection(); }

void PgListener::start() {
  asio::dispatch(strand_, [self = shared_from_this()] { self->connect(); });
}

// stopped_ is set first so that neither a timer that has already fired nor a late wait can connect
// again. `down` is not called.
void PgListener::stop() {
  asio::dispatch(strand_, [self = shared_from_this()] {
    self->stopped_ = true;
    self->retry_timer_.cancel();
    self->close_connection();
  });
}

void PgListener::reload(Notification notification) {
  asio::dispatch(strand_, [self = shared_from_this(), notification = std::move(notification)]() mutable {
    // Without a listening connection the request is dropped, not kept for the next one.
    if (!self->listening_) return;
    self->pending_.push_back(std::move(notification));
    self->send_batch();
  });
}

void PgListener::connect() {
  if (stopped_) return;
  ++generation_;
  // The conninfo may be a URL. The name comes first so a conninfo naming itself keeps its name (each
  // test gateway is told apart by it); the time-out after it overrides what the conninfo says.
  const char* keys[] = {"application_name", "dbname", "connect_timeout", nullptr};
  const char* values[] = {"vorel-gateway", conninfo_.c_str(), "10", nullptr};
  // The final 1 makes libpq expand "dbname" as a full connection string or URL.
  conn_ = PQconnectStartParams(keys, values, 1);
  if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) return lose("connect: " + libpq_error(conn_));
  // libpq asks for the first poll to be handled as if it had just reported that it wants to write.
  poll_connect(PGRES_POLLING_WRITING);
}

void PgListener::poll_connect(int polling_status) {
  switch (polling_status) {
    case PGRES_POLLING_OK: return on_connected();
    case PGRES_POLLING_READING: return wait_connecting(asio::posix::descriptor_base::wait_read);
    case PGRES_POLLING_WRITING: return wait_connecting(asio::posix::descriptor_base::wait_write);
    default: return lose("connect: " + libpq_error(conn_));
  }
}

// libpq may swap sockets while connecting, so each wait registers the current one afresh.
void PgListener::wait_connecting(WaitType type) {
  socket_.emplace(strand_, PQsocket(conn_));
  socket_->async_wait(type, [self = shared_from_this(), generation = generation_](boost::system::error_code ec) {
    // Checked before anything else is touched: after a close, socket_ and conn_ are empty or
    // belong to a newer connection.
    if (generation != self->generation_ || self->stopped_) return;
    // libpq owns the descriptor, so it is released here, not closed.
    self->socket_->release();
    self->socket_.reset();
    if (ec) return self->lose("connect: " + ec.message());
    self->poll_connect(PQconnectPoll(self->conn_));
  });
}

void PgListener::on_connected() {
  socket_.emplace(strand_, PQsocket(conn_));
  // Non-blocking sends may leave data in libpq's buffer, which is why flush() follows each query.
  PQsetnonblocking(conn_, 1);
  const std::string listen = "LISTEN " + std::string(kEventChannel);
  if (!PQsendQuery(conn_, listen.c_str())) return lose("listen: " + libpq_error(conn_));
  in_flight_ = Query::listen;
  flush();
  // flush() may have lost the connection, which leaves conn_ null and socket_ empty.
  if (conn_) arm_read();
}

void PgListener::arm_read() {
  socket_->async_wait(asio::posix::descriptor_base::wait_read,
                      [self = shared_from_this(), generation = generation_](boost::system::error_code ec) {
                        if (generation != self->generation_ || self->stopped_ || ec) return;
                        self->on_readable();
                      });
}

// The order matters: results are taken before send_batch(), which does nothing while a query is in
// flight. The wait is one-shot and must be armed again at the end.
void PgListener::on_readable() {
  if (!PQconsumeInput(conn_)) return lose("read: " + libpq_error(conn_));
  collect_notifications();
  if (!collect_results()) return;
  // Notices that came in with a load's result are parsed only as the result is taken; the socket will
  // not wake us for them again.
  collect_notifications();
  send_batch();
  if (conn_) arm_read();
}

void PgListener::collect_notifications() {
  while (PGnotify* n = PQnotifies(conn_)) {
    if (auto parsed = parse_notification(n->extra); !parsed) {
      std::clog << "[gateway] ignoring malformed notification: " << n->extra << '\n';
    } else if (fold_.first_of_transaction(*parsed)) {
      pending_.push_back(std::move(*parsed));
    }
    // Freed only after the last use of n->extra, on every path through the loop.
    PQfreemem(n);
  }
}

// False when the connection was given up.
bool PgListener::collect_results() {
  // PQgetResult() would block while libpq is busy, so the loop stops and resumes at the next read.
  // A null result marks the end of the query.
  while (in_flight_ != Query::none && !PQisBusy(conn_)) {
    PGresult* result = PQgetResult(conn_);
    if (!result) {
      if (!finish_query()) return false;
      continue;
    }
    const auto status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK) {
      // Only one load is in flight at a time, so the current count is this load's own number.
      const auto load = loads_started_.load();
      for (int row = 0; row < PQntuples(result); ++row) loaded_.push_back(delivery_of(result, row, load));
    } else if (status != PGRES_COMMAND_OK) {
      // Kept until the query's closing null result, when finish_query() gives up the connection.
      query_error_ = PQresultErrorMessage(result);
    }
    PQclear(result);
  }
  return true;
}

bool PgListener::finish_query() {
  // Cleared first, so that the next batch can be sent once this query is done.
  const auto query = std::exchange(in_flight_, Query::none);
  if (!query_error_.empty()) {
    // Consoles must not believe they are current when events were dropped: start over.
    lose((query == Query::listen ? "listen: " : "loading rows: ") + std::exchange(query_error_, {}));
    return false;
  }
  if (query == Query::listen) {
    listening_ = true;
    // The back-off restarts only after LISTEN succeeds; a server that accepts connections but
    // fails here is still retried at growing intervals.
    delay_ = backoff_.first;
    std::clog << "[gateway] listening for changes\n";
    handlers_.up();
  } else if (!loaded_.empty()) {
    handlers_.deliver(std::exchange(loaded_, {}));
  }
  return true;
}

void PgListener::send_batch() {
  // Whatever must wait stays in pending_ and is picked up when the running query's results have
  // been read.
  if (in_flight_ != Query::none || pending_.empty() || !listening_) return;
  const auto count = std::min(pending_.size(), kMaxBatch);
  const std::vector<Notification> batch(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  const std::string argument = loader_argument(batch);
  const char* params[] = {argument.c_str()};
  // Counted before sending. If the count goes from 4 to 5 here, a caller that still read 4 did so
  // before load 5 was sent; counting afterwards would break that.
  loads_started_.fetch_add(1);
  // The last 0 asks for results as text, which delivery_of() relies on.
  if (!PQsendQueryParams(conn_, kLoadRows, 1, nullptr, params, nullptr, nullptr, 0)) {
    return lose("loading rows: " + libpq_error(conn_));
  }
  in_flight_ = Query::load;
  flush();
}

// PQflush() returns 0 when all is sent, 1 when data remains and -1 on failure. flushing_ allows
// one write wait at a time.
void PgListener::flush() {
  if (flushing_) return;
  const int result = PQflush(conn_);
  if (result < 0) return lose("write: " + libpq_error(conn_));
  if (result == 0) return;
  flushing_ = true;
  socket_->async_wait(asio::posix::descriptor_base::wait_write,
                      [self = shared_from_this(), generation = generation_](boost::system::error_code ec) {
                        if (generation != self->generation_ || self->stopped_ || ec) return;
                        // Must be cleared first, or the flush() below would return at once.
                        self->flushing_ = false;
                        self->flush();
                      });
}

void PgListener::lose(const std::string& what) {
  std::clog << "[gateway] database connection lost (" << what << "); reconnecting in " << delay_.count()
            << " ms\n";
  // Read before close_connection() resets it, so `down` fires once per established connection and
  // not for failed attempts.
  const bool was_listening = listening_.exchange(false);
  close_connection();
  if (was_listening) handlers_.down();
  schedule_reconnect();
}

// Can be called repeatedly. The descriptor is released from asio before PQfinish() closes it, so
// it is closed once. Queued notifications and loaded rows are dropped, and the fold starts afresh.
void PgListener::close_connection() {
  ++generation_;
  if (socket_) {
    socket_->release();
    socket_.reset();
  }
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  listening_ = false;
  flushing_ = false;
  in_flight_ = Query::none;
  query_error_.clear();
  loaded_.clear();
  pending_.clear();
  fold_ = {};
}

void PgListener::schedule_reconnect() {
  if (stopped_) return;
  retry_timer_.expires_after(delay_);
  // With 250 ms and a cap of 15000 ms the waits are 250, 500, 1000 and so on to 8000, then 15000.
  delay_ = std::min(delay_ * 2, backoff_.cap);
  retry_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    // A cancelled timer reports an error and so does not reconnect.
    if (!ec) self->connect();
  });
}

}  // namespace vorel::gateway
