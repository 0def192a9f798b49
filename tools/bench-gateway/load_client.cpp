// Load client of the gateway benchmark: many authenticated sockets spread over stores, orders
// committed at a steady rate, and the delay from commit to receipt at every socket of the store.
// Usage: vorel-bench-gateway PORT BACKEND_PID ADMIN_CONNINFO JWT_SECRET
#include "auth/jwt.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include "process_usage.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kStores = 50;

// A positive whole number from the environment, or `fallback`.
int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int parsed = value ? std::atoi(value) : 0;
  return parsed > 0 ? parsed : fallback;
}

// One committed order. The count of receipts tells report whether the order reached each socket of
// its store, and the latest receipt gives the delay to the slowest one.
struct Event {
  int store = 0;
  Clock::time_point committed;
  int received = 0;
  Clock::time_point last;
};

// Order id -> what is known of its event; the writer fills it before COMMIT, sockets after.
struct Ledger {
  // Guards events and socket_ms, which the writer on the main thread and the socket handlers on
  // the client thread both touch. The connected counter is atomic instead, because main polls it
  // without the lock.
  std::mutex mutex;
  std::unordered_map<std::string, Event> events;
  std::vector<double> socket_ms;  // every receipt
  std::atomic<int> connected{0};
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The caller owns the connection and ends it with PQfinish.
PGconn* connect_db(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
  return conn;
}

// The first column of the first row of a result, which is freed; a failed result throws with `context`.
std::string take_value(PGresult* r, const std::string& context) {
  // Both success states are accepted because BEGIN, COMMIT and a prepare return no rows; they
  // yield an empty string, as does an SQL NULL.
  const auto status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    // Copied before PQclear, which frees the memory the message points into. The same holds for
    // the value below.
    const std::string error = PQresultErrorMessage(r);
    PQclear(r);
    throw std::runtime_error(context + ": " + error);
  }
  std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  return value;
}

// The pointers borrow from params, which must stay alive and unchanged until the libpq call has
// returned.
std::vector<const char*> c_strings(const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return values;
}

// Parameters and result travel as text, and the server infers the parameter types. The extended
// protocol behind PQexecParams takes one statement per call, which is why BEGIN and COMMIT are
// sent separately.
std::string exec_value(PGconn* conn, const std::string& sql, const std::vector<std::string>& params = {}) {
  const auto values = c_strings(params);
  return take_value(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0),
                    sql);
}

// The name must already have been prepared on this same connection, since prepared statements
// belong to a session.
std::string exec_prepared(PGconn* conn, const char* name, const std::vector<std::string>& params) {
  const auto values = c_strings(params);
  return take_value(PQexecPrepared(conn, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
                    name);
}

// Signed locally with the server's secret, so 1,000 sockets need no logins. The token is valid for
// an hour, far longer than the minute of connecting and the 15 s of load.
std::string token_for(const std::string& merchant_id, const std::string& secret) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return vorel::auth::sign_jwt({{"sub", merchant_id},
                                {"role", "authenticated"},
                                {"iat", now},
                                {"exp", now + 3600},
                                {"app_metadata", {{"merchant_id", merchant_id}}}},
                               secret);
}

// The record id is the first "id" after "record" in the message; no full parse needed.
std::string order_id_of(const std::string& text) {
  // Other kinds of message yield an empty id, which record ignores.
  if (text.find("\"ORDER_NEW\"") == std::string::npos) return {};
  const auto record = text.find("\"record\"");
  const auto key = text.find("\"id\":\"", record);
  if (record == std::string::npos || key == std::string::npos) return {};
  // The key pattern, from its first quote to the one that opens the value, is 6 characters long,
  // and a UUID in text form is 36. The search expects compact JSON, without a space after the
  // colon.
  return text.substr(key + 6, 36);
}

// Each pending operation holds a shared_ptr to its socket, and that is what keeps the object
// alive: when a handler returns without starting another operation, the last reference goes and
// the connection closes. It must therefore be created with make_shared. One operation runs at a
// time, first connect, handshake and auth, then an endless chain of reads.
class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(asio::io_context& io, Ledger& ledger, int store, std::string token)
      : ws_(io), ledger_(ledger), store_(store), token_(std::move(token)) {}

  void start(const tcp::endpoint& endpoint) {
    beast::get_lowest_layer(ws_).async_connect(endpoint, [self = shared_from_this(), endpoint](beast::error_code ec) {
      if (ec) return self->fail("connect", ec);
      self->ws_.async_handshake(endpoint.address().to_string(), "/ws", [self](beast::error_code hec) {
        if (hec) return self->fail("handshake", hec);
        // Stored in a member because async_write only borrows the buffer; a local string would be
        // gone before the write completes.
        self->auth_ = nlohmann::json{{"type", "auth"}, {"token", self->token_}}.dump();
        self->ws_.async_write(asio::buffer(self->auth_), [self](beast::error_code wec, std::size_t) {
          if (wec) return self->fail("auth", wec);
          self->read();
        });
      });
    });
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->fail("read", ec);
      // Taken before the message is copied, searched and recorded, so this client's own handling
      // and its wait for the lock stay out of that message's delay.
      const auto at = Clock::now();
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      // The next read appends to what the buffer holds, so without this each message would arrive
      // with the earlier ones in front of it.
      self->buffer_.consume(self->buffer_.size());
      self->record(text, at);
      self->read();
    });
  }

  void record(const std::string& text, Clock::time_point at) {
    if (text.find("\"CONNECTED\"") != std::string::npos) {
      // This is what main waits for: a socket counts once the server has answered it with
      // CONNECTED, not when the TCP connection is up.
      ++ledger_.connected;
      return;
    }
    const std::string id = order_id_of(text);
    if (id.empty()) return;
    const std::lock_guard lock(ledger_.mutex);
    const auto it = ledger_.events.find(id);
    // An id not in the ledger is skipped. That includes a receipt that arrives after report has
    // cleared the events of its phase.
    if (it == ledger_.events.end()) return;
    ledger_.socket_ms.push_back(ms(at - it->second.committed));
    ++it->second.received;
    it->second.last = std::max(it->second.last, at);
  }

  void fail(const char* what, beast::error_code ec) {
    // A socket that fails is not reconnected, so later orders of its store fall short of 20
    // receipts and report counts them as incomplete. Cancelled operations are not worth a message.
    if (ec != asio::error::operation_aborted) std::cerr << "socket " << what << ": " << ec.message() << '\n';
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  Ledger& ledger_;
  int store_;
  std::string token_;
  std::string auth_;
};

// Takes the values by copy, so sorting leaves the ledger's order alone. The rank is rounded to the
// nearest index: for 5 values, p50 gives 0.5 * 4 + 0.5 = 2.5 and picks index 2, while p95 gives
// 4.3 and picks index 4, the largest.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Prepared, as an application's writes are: parsing and planning each insert anew cost the database more
// than the gateway's whole share of the machine.
void prepare_writer(PGconn* conn) {
  // Must run once on the writer's connection before write_orders. A single statement inserts an
  // order with three lines and returns the order's id, which becomes the ledger key.
  take_value(PQprepare(conn, "bench_order",
                       "WITH o AS (INSERT INTO orders (merchant_id, order_number, business_date) "
                       "  VALUES ($1::uuid, gen_random_uuid()::text, current_date) RETURNING id), "
                       "l AS (INSERT INTO order_items (order_id, item_name, quantity, unit_price, line_total) "
                       "  SELECT o.id, 'Dish ' || n, 1, 9.5, 9.5 FROM o, generate_series(1, 3) n) "
                       "SELECT id FROM o",
                       1, nullptr),
             "preparing the order insert");
}

// Commits orders for random stores at `rate` per second for `duration`; answers how many.
int write_orders(PGconn* conn, Ledger& ledger, const std::vector<std::string>& stores, int rate,
                 Clock::duration duration, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(stores.size()) - 1);
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  const auto start = Clock::now();
  int written = 0;
  for (auto next = start; next - start < duration; next += interval) {
    std::this_thread::sleep_until(next);
    const int store = pick(random);
    exec_value(conn, "BEGIN");
    const std::string id = exec_prepared(conn, "bench_order", {stores[static_cast<std::size_t>(store)]});
    {
      const std::lock_guard lock(ledger.mutex);
      ledger.events[id] = Event{store, Clock::now(), 0, {}};
    }
    exec_value(conn, "COMMIT");
    ++written;
  }
  return written;
}

// Call it after the stragglers have had time to arrive: it empties the ledger, so each phase is
// judged on its own orders.
void report(const char* phase, Ledger& ledger, int offered_rate, int per_store) {
  const std::lock_guard lock(ledger.mutex);
  std::vector<double> last_ms;
  int complete = 0;
  Clock::time_point first = Clock::time_point::max(), end = Clock::time_point::min();
  for (const auto& [id, e] : ledger.events) {
    first = std::min(first, e.committed);
    // An incomplete order still sets the start of the time span, and its receipts stay in
    // socket_ms, but it adds nothing to the last-socket delays.
    if (e.received < per_store) continue;
    ++complete;
    last_ms.push_back(ms(e.last - e.committed));
    end = std::max(end, e.last);
  }
  // Runs from the first commit to the last receipt of a complete order. With no complete order,
  // end still holds its starting value, so the span is set to 0 and the rates are printed as 0.
  const double seconds = complete > 0 ? ms(end - first) / 1000.0 : 0;
  std::printf("%s: offered %d events/s, %zu events, %d delivered to every socket of their store\n", phase,
              offered_rate, ledger.events.size(), complete);
  std::printf("  commit -> each socket:      p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu receipts)\n",
              percentile(ledger.socket_ms, 50), percentile(ledger.socket_ms, 95), percentile(ledger.socket_ms, 99),
              percentile(ledger.socket_ms, 100), ledger.socket_ms.size());
  std::printf("  commit -> last socket:      p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms\n",
              percentile(last_ms, 50), percentile(last_ms, 95), percentile(last_ms, 99), percentile(last_ms, 100));
  std::printf("  sustained: %.1f events/s (%.1f socket messages/s)\n", seconds > 0 ? complete / seconds : 0.0,
              seconds > 0 ? static_cast<double>(ledger.socket_ms.size()) / seconds : 0.0);
  // Only the phase at 1,000 events/s yields a table row. One order that missed a socket fails it,
  // however low the p99.
  if (offered_rate >= 1000) {
    const double p99 = percentile(ledger.socket_ms, 99);
    std::printf("BENCH-ROW|gateway at %d events/s, commit -> each socket p99|%.1f ms|< 50 ms|%s\n", offered_rate, p99,
                p99 < 50 && complete == static_cast<int>(ledger.events.size()) ? "PASS" : "MISS");
  }
  ledger.events.clear();
  ledger.socket_ms.clear();
}

// Whether the cores were the limit: a tail that grows while they are all busy is queueing for them.
void report_cpu(const vorel::bench::Cpu& before, const vorel::bench::Cpu& after, Clock::duration elapsed) {
  using vorel::bench::seconds_of;
  const double wall = std::chrono::duration<double>(elapsed).count();
  const double server = seconds_of(after.server - before.server);
  const double database = seconds_of(after.database - before.database);
  const double client = seconds_of(after.client - before.client);
  const int cores = vorel::bench::usable_cores();
  std::printf("  CPU over %.1f s: server %.2f s, PostgreSQL %.2f s, this client %.2f s: %.0f %% of %d cores\n",
              wall, server, database, client, 100 * (server + database + client) / (wall * cores), cores);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: vorel-bench-gateway PORT BACKEND_PID ADMIN_CONNINFO JWT_SECRET POSTMASTER_PID\n";
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const std::string backend_pid = argv[2];
  const std::string admin_conninfo = argv[3], secret = argv[4], postmaster = argv[5];
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  try {
    PGconn* db = connect_db(admin_conninfo);
    std::vector<std::string> stores;
    for (int i = 0; i < kStores; ++i) {
      stores.push_back(exec_value(db, "INSERT INTO merchants (name, slug) VALUES ($1, 'bench-' || gen_random_uuid()) RETURNING id",
                                  {"Bench " + std::to_string(i)}));
    }

    // Past a few thousand sockets one thread cannot read every receipt: give the client its own cores.
    const int sockets = setting("VOREL_BENCH_SOCKETS", 1000);
    const int threads = setting("VOREL_BENCH_CLIENT_THREADS", 1);
    Ledger ledger;
    asio::io_context io;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    const long rss_before = vorel::bench::rss_kib(backend_pid);
    for (int i = 0; i < sockets; ++i) {
      const auto store = static_cast<std::size_t>(i % kStores);
      std::make_shared<Socket>(io, ledger, static_cast<int>(store), token_for(stores[store], secret))->start(endpoint);
    }
    std::vector<std::thread> client_threads;
    for (int i = 0; i < threads; ++i) client_threads.emplace_back([&io] { io.run(); });
    const auto deadline = Clock::now() + 60s;
    while (ledger.connected < sockets && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);  // let the server settle before measuring
    const long rss_after = vorel::bench::rss_kib(backend_pid);
    std::printf("sockets: %d of %d authenticated over %d stores (%d client threads)\n", ledger.connected.load(), sockets,
                kStores, threads);
    std::printf("server resident memory: %ld KB before, %ld KB with the sockets idle: %.1f KB per socket\n",
                rss_before, rss_after, static_cast<double>(rss_after - rss_before) / sockets);

    const int per_store = sockets / kStores;
    // One connection commits one order at a time: past a few hundred a second, several offer the rate.
    const int writers = setting("VOREL_BENCH_WRITERS", 4);
    std::vector<PGconn*> writer_conns;
    for (int i = 0; i < writers; ++i) {
      writer_conns.push_back(connect_db(admin_conninfo));
      prepare_writer(writer_conns.back());
    }
    for (const auto& [rate, seconds] : {std::pair{200, 10}, std::pair{1000, 5}}) {
      const auto cpu_before = vorel::bench::cpu_now(backend_pid, postmaster);
      const auto started = Clock::now();
      std::vector<std::thread> writing;
      for (int i = 0; i < writers; ++i) {
        writing.emplace_back([&, i, rate = rate, seconds = seconds] {
          write_orders(writer_conns[static_cast<std::size_t>(i)], ledger, stores, rate / writers, std::chrono::seconds(seconds),
                       static_cast<unsigned>(42 + i));
        });
      }
      for (auto& thread : writing) thread.join();
      std::this_thread::sleep_for(1s);  // stragglers
      report(rate == 200 ? "steady load" : "high load", ledger, rate, per_store);
      report_cpu(cpu_before, vorel::bench::cpu_now(backend_pid, postmaster), Clock::now() - started);
    }
    for (PGconn* conn : writer_conns) PQfinish(conn);
    std::printf("server resident memory after the load: %ld KB\n", vorel::bench::rss_kib(backend_pid));

    io.stop();
    for (auto& thread : client_threads) thread.join();
    PQfinish(db);
  } catch (const std::exception& e) {
    std::cerr << "bench-gateway: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
