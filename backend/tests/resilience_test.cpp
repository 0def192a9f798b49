// The server when its database connections are lost.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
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

}  // namespace
}  // namespace vorel::test
