// Backend benchmark: a store with 10,000 orders of 5 lines, measured at 16 keep-alive connections
// through the server, and the same statements run directly through libpq as the floor.
// VOREL_BENCH_ORDERS=N adds a second store of N orders: the orders past 10,000 are its history, 300
// a day before the last ten days, all closed, so its day looks like the first store's while the store
// is larger; the exact count of today's open orders is then measured in both stores side by side.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <optional>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "auth/jwt.hpp"
#include "db/pool.hpp"
#include "db/scope.hpp"
#include "http/gzip.hpp"
#include "query/catalog.hpp"
#include "query/planner.hpp"
#include "rpc/call.hpp"
#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

#include "process_usage.hpp"

namespace {

using namespace vorel;
using bench::Cpu;
using bench::cpu_now;
using bench::cpu_ticks;
using bench::rss_kib;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 16;
constexpr int kRecentOrders = 10000;

// VOREL_BENCH_CASES=bc runs only those cases, e.g. to profile the server under one of them.
bool runs_case(char name) {
  const char* setting = std::getenv("VOREL_BENCH_CASES");
  return std::string_view(setting ? setting : "abc").find(name) != std::string_view::npos;
}

int grown_store_orders() {
  const char* setting = std::getenv("VOREL_BENCH_ORDERS");
  return setting ? std::max(0, std::atoi(setting)) : 0;
}
constexpr auto kDuration = std::chrono::seconds(8);
constexpr int kGrowthRounds = 4;
constexpr auto kGrowthRound = std::chrono::seconds(2);

// Seeding announces every new order to the gateway, which loads each one: measuring before that
// backlog is worked off would charge its database load to whichever run comes first.
void wait_until_quiet(const std::string& pid) {
  // Two half-second windows in a row must each cost the process at most 2 clock ticks; a busier
  // window sets the count back to 0, so a short pause in the backlog does not pass for its end.
  // The earliest exit is after about 1 s, and past 120 s the loop stops waiting.
  const auto start = Clock::now();
  int quiet = 0;
  while (quiet < 2 && Clock::now() - start < std::chrono::seconds(120)) {
    const long before = cpu_ticks(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    quiet = cpu_ticks(pid) - before <= 2 ? quiet + 1 : 0;
  }
  std::cout << "bench-backend: server quiet after "
            << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count() << " s" << std::endl;
}

// A blocking keep-alive client, as lean as libpq is on the direct side: the figures compare the two
// paths to the database rather than two clients sharing the machine with them.
class BlockingClient {
 public:
  // The host must be a numeric address, because make_address resolves no names and throws on one.
  // The connection is opened here, once, so post never pays for a TCP handshake.
  BlockingClient(const std::string& host, unsigned short port) : socket_(io_) {
    socket_.connect({boost::asio::ip::make_address(host), port});
  }

  // One blocking round trip. A failed write or read throws; over_http turns that into a failed
  // call.
  int post(const std::string& target, std::string body, const std::string& token, const std::string& apikey) {
    namespace bhttp = boost::beast::http;
    // 11 stands for HTTP/1.1, where a connection stays open unless one side asks to close it, so
    // the next post can use the same socket.
    bhttp::request<bhttp::string_body> req{bhttp::verb::post, target, 11};
    req.set(bhttp::field::host, "bench");
    req.set("apikey", apikey);
    req.set(bhttp::field::content_type, "application/json");
    req.set(bhttp::field::authorization, "Bearer " + token);
    req.body() = std::move(body);
    // Sets Content-Length from the body, so it has to come after the body is in place; without the
    // length the server could not tell where the request ends.
    req.prepare_payload();
    bhttp::write(socket_, req);
    bhttp::response<bhttp::string_body> res;
    bhttp::read(socket_, buffer_, res);
    return res.result_int();
  }

 private:
  // Declared before the socket, which is constructed from it and must be destroyed first.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  // Kept between calls because a read may take in more bytes than one response needs, and the rest
  // belongs to the next one.
  boost::beast::flat_buffer buffer_;
};

std::string backend_pid() {
  std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/.local/backend.pid");
  std::string pid;
  in >> pid;
  return pid;
}

const std::string& stack_postmaster() {
  static const std::string pid = bench::postmaster_pid(std::string(VOREL_SOURCE_DIR) + "/.local/pg/data");
  return pid;
}

// The result of one measure call. Failed calls count in rps and in the percentiles as well, so the
// figures have to be read together with errors.
struct Figures {
  double rps = 0, p50_ms = 0, p99_ms = 0;
  long errors = 0;
  Cpu cpu_us;  // per request
};

// Runs `work(thread, i)` on 16 threads for `duration`; each call returns false on failure.
template <typename MakeWorker>
Figures measure(const std::string& server_pid, MakeWorker make_worker, Clock::duration duration = kDuration) {
  const Cpu before = cpu_now(server_pid, stack_postmaster());
  std::vector<std::vector<double>> lat(kConnections);
  std::atomic<long> errors{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int t = 0; t < kConnections; ++t) {
    threads.emplace_back([&, t] {
      auto work = make_worker(t);
      while (!stop) {
        const auto t0 = Clock::now();
        if (!work()) ++errors;
        lat[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  }
  std::this_thread::sleep_for(duration);
  stop = true;
  for (auto& th : threads) th.join();
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Figures f;
  f.rps = static_cast<double>(all.size()) / secs;
  f.p50_ms = all.empty() ? 0 : all[all.size() / 2];
  f.p99_ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
  f.errors = errors;
  const Cpu after = cpu_now(server_pid, stack_postmaster());
  const auto per_request = [&](long ticks) {
    return std::lround(bench::seconds_of(ticks) * 1e6 / std::max<double>(1, static_cast<double>(all.size())));
  };
  f.cpu_us = {per_request(after.server - before.server), per_request(after.database - before.database),
              per_request(after.client - before.client)};
  return f;
}

void seed_orders(const std::string& merchant, int orders) {
  db::Connection admin(test::stack_env().database_admin_url);
  admin.exec(R"(
    WITH o AS (
      INSERT INTO public.orders (merchant_id, order_number, status, business_date, subtotal, total_amount, created_at)
      SELECT $1::uuid, 'BENCH-' || g,
             CASE WHEN g <= $3 THEN (ARRAY['PENDING','CONFIRMED','COMPLETED','CANCELLED'])[1 + g % 4]
                  ELSE (ARRAY['COMPLETED','CANCELLED'])[1 + g % 2] END,
             (now() AT TIME ZONE 'UTC')::date - CASE WHEN g <= $3 THEN g % 10 ELSE 10 + (g - $3) / 300 END,
             50, 50,
             now() - CASE WHEN g <= $3 THEN make_interval(mins => g)
                          ELSE make_interval(days => 10 + (g - $3) / 300, mins => g % 300) END
      FROM generate_series(1, $2::int) g RETURNING id)
    INSERT INTO public.order_items (order_id, item_name, quantity, unit_price, line_total)
    SELECT o.id, 'Item ' || n, 1 + n % 3, 10, 10 * (1 + n % 3) FROM o, generate_series(1, 5) n)",
             {merchant, std::to_string(orders), std::to_string(kRecentOrders)});
  admin.exec("ANALYZE public.orders; ");
  admin.exec("ANALYZE public.order_items");
}

std::vector<std::string> pending_orders(const std::string& merchant) {
  db::Connection admin(test::stack_env().database_admin_url);
  // There is no ORDER BY, so callers may rely on the set of ids but not on their sequence.
  const auto r = admin.exec("SELECT id::text FROM public.orders WHERE merchant_id = $1::uuid AND status = 'PENDING'",
                            {merchant});
  std::vector<std::string> ids;
  for (int i = 0; i < r.rows(); ++i) ids.push_back(r.get(i, 0));
  return ids;
}

void print(const char* name, const Figures& http, const Figures& floor) {
  // The ratio divides by at least 1 request/s, so a floor that completed nothing cannot cause a
  // division by zero. The CPU line below leaves the server out on the direct side, whose
  // statements do not pass through it.
  std::printf("%-34s %9.0f %9.2f %9.2f %7ld | %9.0f %9.2f %9.2f | %5.0f%%\n", name, http.rps, http.p50_ms, http.p99_ms,
              http.errors, floor.rps, floor.p50_ms, floor.p99_ms, 100.0 * http.rps / std::max(1.0, floor.rps));
  std::printf("%-34s server %ld, database %ld, client %ld | database %ld, client %ld\n", "  CPU per request, us",
              http.cpu_us.server, http.cpu_us.database, http.cpu_us.client, floor.cpu_us.database, floor.cpu_us.client);
}

// One line per target for `make bench`'s table: name, measured, target, verdict.
void row(const std::string& name, const std::string& measured, const char* target, bool met) {
  // The fields are separated by a vertical bar, so no name or measured text may contain one.
  std::printf("BENCH-ROW|%s|%s|%s|%s\n", name.c_str(), measured.c_str(), target, met ? "PASS" : "MISS");
}

// A pattern with a single conversion may be passed too: printf-style functions ignore surplus
// arguments, so b then has no effect. Text beyond 95 characters is cut off.
std::string format(const char* pattern, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

void rows(const char* name, const Figures& http, const Figures& floor, bool with_p99) {
  // The verdict uses the unrounded share: 84.6 % is printed as 85 % and still misses. A single
  // failed HTTP call also misses the target, however high the rate.
  const double share = http.rps / std::max(1.0, floor.rps);
  row(std::string("backend ") + name + ", requests/s", format("%.0f %% of direct libpq", 100 * share), ">= 85 %",
      share >= 0.85 && http.errors == 0);
  if (!with_p99) return;
  // The divisor is kept at 0.001 ms or more, because an empty direct run has a p99 of 0.
  const double slower = http.p99_ms / std::max(0.001, floor.p99_ms);
  row(std::string("backend ") + name + ", p99", format("%.1f ms, %.2fx direct", http.p99_ms, slower), "<= 1.3x direct",
      slower <= 1.3);
}

// What gzip costs the server per answer at each level against the bytes it saves: below the link
// rate printed, compressing answers sooner than sending the plain bytes would.
void report_compression(const char* name, const std::string& body) {
  std::printf("%-34s %zu bytes plain\n", name, body.size());
  for (const int level : {1, 3, 6}) {
    constexpr int kRounds = 200;
    std::size_t packed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) packed = http::gzip(body, level).size();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
    const double saved_bits = 8.0 * static_cast<double>(body.size() - packed);
    std::printf("  gzip level %d: %7zu bytes (%4.1f %%), %6.0f us of CPU, pays below %6.0f Mbit/s\n", level, packed,
                100.0 * static_cast<double>(packed) / static_cast<double>(body.size()), us, saved_bits / us);
  }
}

}  // namespace

int main() {
  const auto& env = test::stack_env();
  const std::string pid = backend_pid();
  const long idle_rss = rss_kib(pid);
  const std::string url = env.backend_url;
  const auto colon = url.rfind(':');
  const std::string host = url.substr(7, colon - 7);
  const auto port = static_cast<unsigned short>(std::stoi(url.substr(colon + 1)));

  std::cout << "bench-backend: seeding a store with " << kRecentOrders << " orders of 5 lines..." << std::endl;
  test::HttpClient c(host, port);
  auto post = [&](test::HttpClient& cl, const std::string& path, const json& body, const std::string& token) {
    return cl.request("POST", path, body.dump(),
                      {{"apikey", env.anon_key}, {"content-type", "application/json"}, {"authorization", "Bearer " + token}});
  };
  struct Store {
    std::string token, merchant;
  };
  const auto new_store = [&] {
    const std::string email = test::unique_email("bench");
    auto up = c.request("POST", "/auth/v1/signup", json{{"email", email}, {"password", "bench-password"}}.dump(),
                        {{"apikey", env.anon_key}, {"content-type", "application/json"}});
    post(c, "/db/v1/rpc/apply_merchant_template", {{"p_template_id", "e1b10000-0000-4000-a000-000000000000"}},
         up.json()["session"]["access_token"]);
    const auto refreshed = c.request("POST", "/auth/v1/token?grant_type=refresh_token",
                                     json{{"refresh_token", up.json()["session"]["refresh_token"]}}.dump(),
                                     {{"apikey", env.anon_key}, {"content-type", "application/json"}});
    const json session = refreshed.json();
    return Store{session["access_token"], session["user"]["app_metadata"]["merchant_id"]};
  };
  const Store store = new_store();
  const std::string& token = store.token;
  const std::string& merchant = store.merchant;
  seed_orders(merchant, kRecentOrders);
  const int grown_orders = grown_store_orders();
  const std::optional<Store> grown = grown_orders > kRecentOrders ? std::optional(new_store()) : std::nullopt;
  if (grown) {
    std::cout << "bench-backend: seeding a second store with " << grown_orders << " orders of 5 lines..." << std::endl;
    seed_orders(grown->merchant, grown_orders);
  }
  wait_until_quiet(pid);

  const std::string today = [] {
    db::Connection admin(test::stack_env().database_admin_url);
    return admin.exec("SELECT (now() AT TIME ZONE 'UTC')::date::text").get(0, 0);
  }();
  const json newest = {{"table", "orders"}, {"embed", {{{"table", "order_items"}}}},
                       {"where", {{{"col", "merchant_id"}, {"op", "eq"}, {"value", merchant}}}},
                       {"order", {{{"col", "created_at"}, {"dir", "desc"}}}}, {"limit", 30}};
  const json open_today = {{"op", "count"}, {"table", "orders"},
                           {"where", {{{"col", "merchant_id"}, {"op", "eq"}, {"value", merchant}},
                                      {{"col", "business_date"}, {"op", "eq"}, {"value", today}},
                                      {{"col", "status"}, {"op", "in"}, {"value", {"PENDING", "CONFIRMED"}}}}}};
  const std::string newest_text = newest.dump(), open_today_text = open_today.dump();
  const auto pending = pending_orders(merchant);
  std::atomic<std::size_t> next_http{0}, next_sql{0};

  // The direct floor runs exactly what the server would: the same transaction, role, claims and SQL.
  db::Connection catalog_conn(env.database_url);
  const auto catalog = query::load_catalog(catalog_conn);
  const std::string claims = auth::verify(token, env.jwt_secret, std::chrono::system_clock::now())->payload.dump();
  auto direct = [&](const std::function<query::Statement(std::size_t)>& statement, std::atomic<std::size_t>& counter) {
    return [&, statement](int) {
      auto conn = std::make_shared<db::Connection>(env.database_url);
      return [conn, statement, &counter, &claims]() {
        try {
          db::Transaction tx(*conn);
          db::become(*conn, "vorel_authenticated", claims, 5000);
          const auto st = statement(counter++);
          if (st.read_only) {
            tx.commit_with(st.sql, st.params);
          } else {
            conn->exec(st.sql, st.params);
            tx.commit();
          }
          return true;
        } catch (const std::exception&) {
          return false;
        }
      };
    };
  };
  auto over_http = [&](const std::function<std::pair<std::string, json>(std::size_t)>& request,
                       std::atomic<std::size_t>& counter, const std::string& bearer) {
    return [&, request](int) {
      auto client = std::make_shared<BlockingClient>(host, port);
      return [client, request, &counter, &bearer, &env]() {
        const auto [path, body] = request(counter++);
        try {
          return client->post(path, body.dump(), bearer, env.anon_key) == 200;
        } catch (const std::exception&) {
          return false;
        }
      };
    };
  };
  const query::Limits limits{10000};
  // Each side confirms its own half of the pending orders. Only the first call on an order changes it
  // (the row, its notification and the gateway's load of it); later calls find it confirmed. Cycling
  // over all of them, the side measured first made every change and the other side none.
  const std::size_t half = pending.size() / 2;
  auto status_args = [&](std::size_t i) {
    return json{{"p_order_id", pending[i]}, {"p_status", "CONFIRMED"}};
  };

  const auto answer = [&](const json& q) {
    return post(c, "/db/v1/query", q, token).body;
  };
  std::printf("\ncompressed answers (one thread, this client's clock; the server compresses only for clients on other hosts)\n");
  report_compression("(a) newest 30 orders with lines", answer(newest));
  json newest_five = newest;
  newest_five["limit"] = 5;
  report_compression("(a) at 5 orders", answer(newest_five));

  std::printf("\n%-34s %9s %9s %9s %7s | %9s %9s %9s | %6s\n", "16 connections, 8 s each", "http r/s", "p50 ms",
              "p99 ms", "errors", "libpq r/s", "p50 ms", "p99 ms", "ratio");
  if (runs_case('a')) {
    const auto a_http = measure(pid, over_http([&](std::size_t) { return std::pair{std::string("/db/v1/query"), newest}; }, next_http, token));
    const auto a_sql = measure(pid, direct([&](std::size_t) {
      return query::plan(query::parse_query(newest_text), catalog, query::Role::authenticated, limits); }, next_sql));
    print("(a) newest 30 orders with lines", a_http, a_sql);
    rows("(a) newest 30 orders with lines", a_http, a_sql, true);
  }
  if (runs_case('b')) {
    const auto b_http = measure(pid, over_http([&](std::size_t) { return std::pair{std::string("/db/v1/query"), open_today}; }, next_http, token));
    const auto b_sql = measure(pid, direct([&](std::size_t) {
      return query::plan(query::parse_query(open_today_text), catalog, query::Role::authenticated, limits); }, next_sql));
    print("(b) exact count of today's open", b_http, b_sql);
    rows("(b) exact count of today's open", b_http, b_sql, false);
  }
  if (grown && runs_case('b')) {
    // Short rounds in turn, so the machine's other load falls on both stores alike; before (c)
    // confirms orders of the first store, which would leave it dead rows the grown one lacks.
    json grown_today = open_today;
    grown_today["where"][0]["value"] = grown->merchant;
    std::vector<double> small_rps, grown_rps;
    for (int round = 0; round < kGrowthRounds; ++round) {
      small_rps.push_back(measure(pid, over_http([&](std::size_t) { return std::pair{std::string("/db/v1/query"), open_today}; },
                                                 next_http, token), kGrowthRound).rps);
      grown_rps.push_back(measure(pid, over_http([&](std::size_t) { return std::pair{std::string("/db/v1/query"), grown_today}; },
                                                 next_http, grown->token), kGrowthRound).rps);
    }
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    const double cost = sum(small_rps) / std::max(1.0, sum(grown_rps));
    std::printf("\n(b) at %d orders against %d, %d rounds of %lld s in turn: %.0f against %.0f requests/s, %.2fx the cost\n",
                grown_orders, kRecentOrders, kGrowthRounds, static_cast<long long>(kGrowthRound.count()),
                sum(grown_rps) / kGrowthRounds, sum(small_rps) / kGrowthRounds, cost);
    row(format("backend (b) at %.0f orders, cost against 10,000", grown_orders), format("%.2fx", cost), "<= 1.2x",
        cost <= 1.2);
  }

  if (runs_case('c')) {
    next_http = 0;
    next_sql = 0;
    const auto c_http = measure(pid, over_http([&](std::size_t i) {
      return std::pair{std::string("/db/v1/rpc/update_order_status_safe"), status_args(i % half)}; }, next_http, token));
    const auto c_sql = measure(pid, direct([&](std::size_t i) {
      return rpc::plan_call("update_order_status_safe", rpc::read_arguments(status_args(half + i % half).dump()), catalog, query::Role::authenticated); }, next_sql));
    print("(c) update_order_status_safe", c_http, c_sql);
    rows("(c) update_order_status_safe", c_http, c_sql, false);
  }

  std::printf("\nserver resident memory: %.1f MiB idle before the run, %.1f MiB after it (pid %s)\n",
              idle_rss / 1024.0, rss_kib(pid) / 1024.0, pid.c_str());
  return 0;
}
