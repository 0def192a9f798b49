// Two backend instances over one database: what one instance starts, the other must see and respect.
// Races are forced by holding a row lock from the test and releasing it once both requests wait.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct TwoInstances : ::testing::Test {
  static void SetUpTestSuite() {
    a = new BackendProcess();
    b = new BackendProcess();
  }
  static void TearDownTestSuite() {
    delete a;
    delete b;
  }
  static BackendProcess* a;
  static BackendProcess* b;
};
BackendProcess* TwoInstances::a = nullptr;
BackendProcess* TwoInstances::b = nullptr;

// Waits until `n` server sessions wait on a lock and `sql_like` matches what they run.
void wait_for_waiters(db::Connection& watcher, int n, const std::string& sql_like) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto r = watcher.exec(
        "SELECT count(*) FROM pg_stat_activity WHERE usename = 'vorel_app' AND wait_event_type = 'Lock' "
        "AND query LIKE $1",
        {sql_like});
    if (std::stoi(r.get(0, 0)) >= n) return;
    std::this_thread::sleep_for(20ms);
  }
  FAIL() << n << " requests never came to wait on " << sql_like;
}

TEST_F(TwoInstances, RefreshRaceAcrossInstancesIsCaughtAsReuse) {
  Api on_a(*a);
  const Account account = on_a.sign_up("race");
  const std::string token = account.session.at("refresh_token");

  db::Connection holder(stack_env().database_admin_url), watcher(stack_env().database_admin_url);
  holder.exec("BEGIN");
  holder.exec("SELECT 1 FROM auth.refresh_tokens WHERE user_id = $1::uuid FOR UPDATE", {account.user_id()});
  auto refresh_on = [&](BackendProcess* server) {
    return std::async(std::launch::async, [server, token] {
      return Api(*server).call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}});
    });
  };
  auto first = refresh_on(a);
  auto second = refresh_on(b);
  wait_for_waiters(watcher, 2, "%refresh_tokens%");
  holder.exec("COMMIT");
  const HttpAnswer answers[] = {first.get(), second.get()};

  const int won = (answers[0].status == 200) + (answers[1].status == 200);
  ASSERT_EQ(won, 1) << answers[0].body << " | " << answers[1].body;
  const HttpAnswer& winner = answers[0].status == 200 ? answers[0] : answers[1];
  const HttpAnswer& loser = answers[0].status == 200 ? answers[1] : answers[0];
  EXPECT_EQ(loser.status, 400);
  EXPECT_EQ(loser.json()["error"]["code"], "refresh_token_reused") << loser.body;
  // The reuse ended the family, so the winner's fresh token is dead too, on either instance.
  const auto after = Api(*b).call("POST", "/auth/v1/token?grant_type=refresh_token",
                                  {{"refresh_token", winner.json()["refresh_token"]}});
  EXPECT_EQ(after.status, 400) << after.body;
}

TEST_F(TwoInstances, IdempotencyKeyReplayedOnTheOtherInstanceWaitsForTheFirst) {
  Api on_a(*a), on_b(*b);
  const Account store = on_a.new_store("idem-two");
  const json tables = on_a.query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"];
  ASSERT_FALSE(tables.empty());
  const json args = {{"p_table_id", tables[0]["id"]},
                     {"p_items", {{{"item_id", on_a.plain_item(store.token())["id"]}, {"quantity", 2}}}},
                     {"p_kitchen_notes", ""}};
  const std::string key = "two-" + unique_email("idem");

  // Holding order lines back keeps the first call open inside its transaction, key claimed.
  db::Connection holder(stack_env().database_admin_url), watcher(stack_env().database_admin_url);
  holder.exec("BEGIN");
  holder.exec("LOCK TABLE public.order_items IN EXCLUSIVE MODE");
  auto first = std::async(std::launch::async, [&] {
    return Api(*a).rpc(store.token(), "merchant_create_order", args, {{"idempotency-key", key}});
  });
  wait_for_waiters(watcher, 1, "%merchant_create_order%");
  auto second = std::async(std::launch::async, [&] {
    return Api(*b).rpc(store.token(), "merchant_create_order", args, {{"idempotency-key", key}});
  });
  wait_for_waiters(watcher, 1, "%idempotency_keys%");
  holder.exec("COMMIT");

  const auto one = first.get(), two = second.get();
  ASSERT_EQ(one.status, 200) << one.body;
  ASSERT_TRUE(one.json().value("success", false)) << one.body;
  EXPECT_EQ(two.status, 200) << two.body;
  EXPECT_EQ(two.json(), one.json()) << "the replay answers the first call's stored result";
  const auto lines = on_b.query(store.token(), {{"op", "count"}, {"table", "order_items"},
                                                {"where", {{{"col", "order_id"}, {"op", "eq"}, {"value", one.json()["order_id"]}}}}});
  EXPECT_EQ(lines.json()["count"], 1) << "the call ran once";
}

// A phone whose answer was lost sends its round again with the same key, here to the other instance
// while the first attempt still runs, then once more: the kitchen gets one round, every answer the same.
TEST_F(TwoInstances, DinerRoundReplayedOnTheOtherInstanceStoresOneRound) {
  Api on_a(*a), on_b(*b);
  const Account store = on_a.new_store("idem-diner");
  const json tables = on_a.query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"];
  ASSERT_FALSE(tables.empty());
  const json args = {{"p_token", tables[0]["qr_code_token"]},
                     {"p_items", {{{"item_id", on_a.plain_item(store.token())["id"]}, {"quantity", 1}}}},
                     {"p_session_id", nullptr}};
  const std::string key = "diner-" + unique_email("idem");
  const auto without_ticket = [](json answer) {
    answer.erase("live_ticket");  // issued afresh with each answer
    return answer;
  };

  db::Connection holder(stack_env().database_admin_url), watcher(stack_env().database_admin_url);
  holder.exec("BEGIN");
  holder.exec("LOCK TABLE public.order_items IN EXCLUSIVE MODE");
  auto first = std::async(std::launch::async, [&] {
    return Api(*a).rpc("", "diner_submit_round", args, {{"idempotency-key", key}});
  });
  wait_for_waiters(watcher, 1, "%diner_submit_round%");
  auto second = std::async(std::launch::async, [&] {
    return Api(*b).rpc("", "diner_submit_round", args, {{"idempotency-key", key}});
  });
  wait_for_waiters(watcher, 1, "%idempotency_keys%");
  holder.exec("COMMIT");

  const auto one = first.get(), two = second.get();
  ASSERT_EQ(one.status, 200) << one.body;
  ASSERT_TRUE(one.json().value("success", false)) << one.body;
  EXPECT_EQ(two.status, 200) << two.body;
  EXPECT_EQ(without_ticket(two.json()), without_ticket(one.json()));
  EXPECT_TRUE(two.json().contains("live_ticket")) << "a replay still admits the page to its session";
  const auto three = on_a.rpc("", "diner_submit_round", args, {{"idempotency-key", key}});
  EXPECT_EQ(without_ticket(three.json()), without_ticket(one.json())) << three.body;

  const auto rounds = on_b.query(store.token(), {{"op", "count"}, {"table", "order_items"},
                                                 {"where", {{{"col", "order_id"}, {"op", "eq"}, {"value", one.json()["order_id"]}}}}});
  EXPECT_EQ(rounds.json()["count"], 1) << "the round was stored once";
}

// Two phones at one table press send on the shared cart at the same moment, through the two instances,
// and each then sends again with its key as after a lost answer: the kitchen gets one round.
TEST_F(TwoInstances, TwoPhonesSendingTheSharedCartAtOnceMakeOneRound) {
  Api on_a(*a), on_b(*b);
  const Account store = on_a.new_store("cart-diner");
  const json tables = on_a.query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"];
  ASSERT_FALSE(tables.empty());
  const json code = tables[0]["qr_code_token"];
  const auto added = on_a.rpc("", "diner_cart_add", {{"p_token", code},
                                                     {"p_line", {{"item_id", on_a.plain_item(store.token())["id"]}, {"quantity", 2}}},
                                                     {"p_phone", std::string(32, 'a')}});
  ASSERT_TRUE(added.json().value("success", false)) << added.body;
  const json args = {{"p_token", code}, {"p_version", added.json()["cart"]["version"]},
                     {"p_session_id", added.json()["session_id"]}};
  const auto without_ticket = [](json answer) {
    answer.erase("live_ticket");
    return answer;
  };
  const std::string key_a = "cart-a-" + unique_email("idem"), key_b = "cart-b-" + unique_email("idem");

  db::Connection holder(stack_env().database_admin_url), watcher(stack_env().database_admin_url);
  holder.exec("BEGIN");
  holder.exec("LOCK TABLE public.order_items IN EXCLUSIVE MODE");
  auto first = std::async(std::launch::async, [&] { return Api(*a).rpc("", "diner_send_cart", args, {{"idempotency-key", key_a}}); });
  wait_for_waiters(watcher, 1, "%diner_send_cart%");
  auto second = std::async(std::launch::async, [&] { return Api(*b).rpc("", "diner_send_cart", args, {{"idempotency-key", key_b}}); });
  wait_for_waiters(watcher, 2, "%diner_send_cart%");
  holder.exec("COMMIT");

  const auto one = first.get(), two = second.get();
  ASSERT_TRUE(one.json().value("success", false)) << one.body;
  EXPECT_EQ(one.json()["cart"]["lines"].size(), 0u) << one.body;
  EXPECT_EQ(two.json().value("message", ""), "The table's cart changed meanwhile. Check it and send again.") << two.body;
  EXPECT_EQ(without_ticket(on_b.rpc("", "diner_send_cart", args, {{"idempotency-key", key_a}}).json()), without_ticket(one.json()));
  EXPECT_EQ(on_a.rpc("", "diner_send_cart", args, {{"idempotency-key", key_b}}).json(), two.json());

  const auto lines = on_b.query(store.token(), {{"op", "count"}, {"table", "order_items"},
                                                {"where", {{{"col", "order_id"}, {"op", "eq"}, {"value", one.json()["order_id"]}}}}});
  EXPECT_EQ(lines.json()["count"], 1) << "the cart became one round";
}

// Windows are whole minutes: start early in one so the attempts share it.
void wait_for_fresh_minute() {
  const auto second_of_minute = [] {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count() % 60;
  };
  while (second_of_minute() > 45) std::this_thread::sleep_for(200ms);
}

TEST(Instances, AuthRateLimitsHoldAcrossInstances) {
  const std::map<std::string, std::string> limits = {{"VOREL_AUTH_RATE_PER_ADDRESS", "4"},
                                                     {"VOREL_AUTH_RATE_PER_CLIENT", "3"},
                                                     {"VOREL_TRUSTED_PROXIES", "127.0.0.1"}};
  BackendProcess one(limits), two(limits);
  BackendProcess *a = &one, *b = &two;
  const std::string email = unique_email("limit");
  auto sign_in = [&](BackendProcess* server, const std::string& client) {
    return Api(*server)
        .call("POST", "/auth/v1/token?grant_type=password", {{"email", email}, {"password", "wrong-password"}}, {},
              {{"x-forwarded-for", "192.0.2.1, " + client}})
        .status;
  };
  const std::string stamp = std::to_string(getpid()) + "-" +
                            std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  const std::string client = "client-" + stamp, other = "other-" + stamp;
  wait_for_fresh_minute();
  // Three per client address (named by the trusted proxy), whichever instance answers.
  EXPECT_EQ(sign_in(a, client), 400);
  EXPECT_EQ(sign_in(b, client), 400);
  EXPECT_EQ(sign_in(a, client), 400);
  EXPECT_EQ(sign_in(b, client), 429);
  EXPECT_EQ(sign_in(a, client), 429);
  // Four per address: the other client's first attempt is the address's fourth, its second is over.
  EXPECT_EQ(sign_in(b, other), 400);
  EXPECT_EQ(sign_in(a, other), 429);
}

TEST(Instances, OutboxMailIsDeliveredByTheInstances) {
  BackendProcess one({{"VOREL_MAIL_MODE", "log"}, {"VOREL_INSTANCE", "mail-a"}});
  BackendProcess two({{"VOREL_MAIL_MODE", "log"}, {"VOREL_INSTANCE", "mail-b"}});
  const Account account = Api(one).sign_up("mail");
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(Api(i % 2 ? two : one).call("POST", "/auth/v1/recover", {{"email", account.email}}).status, 200);

  db::Connection admin(stack_env().database_admin_url);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  db::Result r = admin.exec("SELECT 1");
  do {
    std::this_thread::sleep_for(100ms);
    r = admin.exec("SELECT delivered_by FROM auth.mail_outbox WHERE recipient = $1 AND sent_at IS NOT NULL", {account.email});
  } while (r.rows() < 6 && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(r.rows(), 6) << "every message is delivered";
  // Any instance over this database may claim a message (a running stack's own too); one names itself.
  for (int i = 0; i < r.rows(); ++i) EXPECT_FALSE(r.is_null(i, 0) || r.get(i, 0).empty());
}

}  // namespace
}  // namespace vorel::test
