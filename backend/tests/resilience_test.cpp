// The server under lost database connections and running short of descriptors or connection slots.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/http_client.hpp"
#include "support/raw_exchange.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const json kTablesQuery = {{"table", "tables"}, {"columns", {"id"}}, {"limit", 1}};

// A server whose database sessions carry a name of their own, so a test can end exactly those.
std::map<std::string, std::string> named_sessions(const std::string& name) {
  return {{"VOREL_DATABASE_URL", stack_env().database_url + "?application_name=" + name}, {"VOREL_DB_POOL", "8"}};
}

int end_sessions(const std::string& name) {
  db::Connection admin(stack_env().database_admin_url);
  const auto r = admin.exec("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) FROM pg_stat_activity "
                            "WHERE application_name = $1",
                            {name});
  return std::stoi(r.get(0, 0));
}

TEST(Resilience, NoRequestFailsOnceTheDatabaseIsBackAfterItsConnectionsWereLost) {
  const std::string name = "vorel-pool-test-" + std::to_string(getpid());
  BackendProcess server(named_sessions(name));
  const Account store = Api(server).new_store("pool");
  // Several connections in the pool: requests from several clients at once.
  std::vector<std::thread> clients;
  std::atomic<int> failures{0};
  for (int i = 0; i < 8; ++i) {
    clients.emplace_back([&] {
      Api api(server);
      for (int n = 0; n < 10; ++n) failures += api.query(store.token(), kTablesQuery).status != 200;
    });
  }
  for (auto& c : clients) c.join();
  ASSERT_EQ(failures, 0);

  ASSERT_GE(end_sessions(name), 2);  // what a database restart does to every pooled connection
  Api api(server);
  for (int n = 0; n < 12; ++n) {
    const auto r = api.query(store.token(), kTablesQuery);
    EXPECT_EQ(r.status, 200) << "request " << n << ": " << r.body;
  }
  const auto anon = api.call("POST", "/db/v1/rpc/diner_get_table", {{"p_token", "VR00000000"}});
  EXPECT_EQ(anon.status, 200) << anon.body;
}

bool health_answers(unsigned short port) {
  try {
    return raw_exchange(port, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status == 200;
  } catch (const std::exception&) {
    return false;
  }
}

// Waits for the server to answer /health again, within `limit`.
bool recovers(unsigned short port, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (health_answers(port)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

int open_descriptors(pid_t pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

// A blocking client connection that only connects and then waits, as an idle or hostile client does.
struct IdleConnection {
  explicit IdleConnection(unsigned short port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~IdleConnection() { close(fd); }
  int fd;
  bool connected;
};

// Phones send rounds to one of two instances; that one is killed (SIGKILL) in the middle of the burst,
// and each phone sends what went unanswered again, with its key, to the other. Every acknowledged
// round is stored, and no round is stored twice.
TEST(Resilience, DinerRoundsThroughAKilledInstanceAreStoredOnceAndNoneIsLost) {
  const std::map<std::string, std::string> roomy = {{"VOREL_DINER_ROUNDS_PER_MINUTE", "100000"}};
  BackendProcess doomed(roomy), survivor(roomy);
  const Account store = Api(survivor).new_store("kill-rounds");
  const std::string item = Api(survivor).plain_item(store.token())["id"];
  db::Connection admin(stack_env().database_admin_url);
  constexpr int kPhones = 8, kRounds = 40;
  std::vector<std::string> codes;
  for (int p = 0; p < kPhones; ++p) {
    codes.push_back(admin.exec("INSERT INTO tables (merchant_id, table_number, qr_code_token) "
                               "VALUES ($1::uuid, 'K' || $2, 'kill' || substr(md5(random()::text), 1, 12)) "
                               "RETURNING qr_code_token",
                               {store.merchant_id(), std::to_string(p)})
                        .get(0, 0));
  }
  std::atomic<int> acknowledged{0}, resent{0};
  std::vector<std::vector<std::string>> keys(kPhones);
  const auto phone = [&](int p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string key = "kill-" + codes[p] + "-" + std::to_string(r);
      const json args = {{"p_token", codes[p]},
                         {"p_items", {{{"item_id", item}, {"quantity", 1}, {"special_instructions", key}}}}};
      for (int attempt = 0; attempt < 50; ++attempt) {
        if (attempt > 0) resent.fetch_add(1);
        try {
          const auto answer = Api(attempt == 0 && r % 2 == 0 ? doomed : survivor)
                                  .rpc("", "diner_submit_round", args, {{"idempotency-key", key}});
          if (answer.status == 200 && answer.json().value("success", false)) {
            keys[p].push_back(key);
            acknowledged.fetch_add(1);
            break;
          }
        } catch (const std::exception&) {
          // No answer: the outcome is unknown, so the same request goes again.
        }
        std::this_thread::sleep_for(20ms);
      }
    }
  };
  std::vector<std::thread> phones;
  for (int p = 0; p < kPhones; ++p) phones.emplace_back(phone, p);
  while (acknowledged.load() < kPhones * kRounds / 4) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(kill(doomed.pid(), SIGKILL), 0);
  for (auto& t : phones) t.join();

  const auto stored = admin.exec(
      "SELECT count(*), count(DISTINCT i.special_instructions) FROM order_items i JOIN orders o ON o.id = i.order_id "
      "WHERE o.merchant_id = $1::uuid AND i.special_instructions LIKE 'kill-%'",
      {store.merchant_id()});
  int acked = 0;
  for (const auto& k : keys) acked += static_cast<int>(k.size());
  std::cout << "[fault] " << acked << " rounds acknowledged, " << resent.load() << " sent again after a lost answer, "
            << stored.get(0, 0) << " stored (" << stored.get(0, 1) << " distinct)\n";
  EXPECT_EQ(acked, kPhones * kRounds) << "every phone got each round through in the end";
  EXPECT_EQ(stored.get(0, 0), stored.get(0, 1)) << "no round was stored twice";
  EXPECT_EQ(std::stoi(stored.get(0, 1)), acked) << "no acknowledged round was lost";
  EXPECT_GT(resent.load(), 0) << "the kill left some rounds without an answer";
}

TEST(Resilience, RunningOutOfDescriptorsPausesAcceptingAndServingResumes) {
  BackendProcess server;
  ASSERT_TRUE(health_answers(server.port()));
  // Room for a handful of connections only.
  // One count for both limits: the server may open a descriptor between two counts, and a soft limit
  // above the hard one is refused.
  const auto room = static_cast<rlim_t>(open_descriptors(server.pid()) + 8);
  const rlimit tight{room, room};
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  std::vector<std::unique_ptr<IdleConnection>> flood;
  for (int i = 0; i < 200; ++i) flood.push_back(std::make_unique<IdleConnection>(server.port()));
  // Idle connections are shed under pressure, so the server answers again while the flood stays open.
  EXPECT_TRUE(recovers(server.port(), 30s));
  flood.clear();
  EXPECT_TRUE(recovers(server.port(), 30s));
}

TEST(Resilience, ConnectionsPerAddressAreCapped) {
  BackendProcess server(std::map<std::string, std::string>{{"VOREL_MAX_CONNECTIONS_PER_ADDRESS", "4"}});
  std::vector<std::unique_ptr<IdleConnection>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<IdleConnection>(server.port()));
  const auto refused = raw_exchange(server.port(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(refused.status, 503) << refused.text;
  EXPECT_NE(refused.text.find("too_many_connections"), std::string::npos);
  held.clear();
  EXPECT_TRUE(recovers(server.port(), 10s));
}

TEST(Resilience, StoppingEndsOpenKeepAliveConnections) {
  BackendProcess server;
  HttpClient client("127.0.0.1", server.port());
  ASSERT_EQ(client.request("GET", "/health").status, 200);
  EXPECT_TRUE(server.stop()) << "the server waited for its idle keep-alive connection";
}

}  // namespace
}  // namespace vorel::test
