// A diner's socket hears of its own table session only, and learns at once when staff end it.
#include "gateway_harness.hpp"

#include "auth/diner_ticket.hpp"
#include "gateway/session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace gwtest {
namespace {

// The session and order stay empty until first_round fills them in. The code is what diners pass
// to the public procedures, the id what tickets and staff calls use.
struct DinerTable {
  std::string id, code, session, order;
};

class GatewayDiner : public ::testing::Test {
 protected:
  sqltest::Store a = sqltest::new_store(sqltest::kEmptyTemplate);
  sqltest::Store b = sqltest::new_store(sqltest::kEmptyTemplate);
  Host host;

  void SetUp() override { ASSERT_TRUE(host.wait_listening()); }

  // An item needs a category, so one statement creates both and returns the item's id.
  std::string new_item(const sqltest::Store& store) {
    return *sqltest::admin().value(
        "WITH c AS (INSERT INTO categories (merchant_id, default_name) VALUES ($1::uuid, 'Mains') RETURNING id) "
        "INSERT INTO items (merchant_id, category_id, default_name, base_price) SELECT $1::uuid, c.id, 'Stew', 11 "
        "FROM c RETURNING id",
        {store.merchant_id});
  }

  // A table without a session. The random code doubles as the table number, so repeated calls do
  // not clash within a store.
  DinerTable free_table(const sqltest::Store& store) {
    DinerTable t;
    t.code = "gw" + *sqltest::admin().value("SELECT substr(md5(random()::text), 1, 12)");
    t.id = *sqltest::admin().value(
        "INSERT INTO tables (merchant_id, table_number, qr_code_token) VALUES ($1::uuid, $2, $2) RETURNING id",
        {store.merchant_id, t.code});
    return t;
  }

  // The diners' first round at `t`, which opens its session and order.
  static void first_round(DinerTable& t, const std::string& item) {
    // Called without signing in, as a diner's page would. The session and order ids are taken from
    // the answer because the procedure creates them.
    const Json round = sqltest::call(sqltest::anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb)",
                                     {t.code, Json::array({{{"item_id", item}, {"quantity", 1}}}).dump()});
    EXPECT_TRUE(round.value("success", false)) << round.dump();
    t.session = round.value("session_id", "");
    t.order = round.value("order_id", "");
  }

  DinerTable ordered_table(const sqltest::Store& store, const std::string& item) {
    DinerTable t = free_table(store);
    first_round(t, item);
    return t;
  }

  // Sends the ticket but does not read the answer. The caller has to read CONNECTED first, or it
  // will turn up where an order event is expected.
  std::unique_ptr<Client> diner(const std::string& table, const std::string& session,
                                std::chrono::seconds life = 1h) {
    // A ticket's expiry is an absolute time in whole seconds since the epoch, not a duration.
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>(
                         (std::chrono::system_clock::now() + life).time_since_epoch()).count();
    auto client = std::make_unique<Client>(host.port());
    client->send(Json{{"type", "diner"}, {"ticket", vorel::auth::sign_diner_ticket({table, session, exp}, kSecret)}}.dump());
    return client;
  }

  // Orders the socket hears until `order` reaches `status`; the rounds' own events may come first.
  static Json order_reaching(Client& client, const std::string& order, const std::string& status) {
    // Earlier states of the same order are passed over, for instance the event of the round itself
    // before the confirmation.
    for (;;) {
      const Json seen = client.next_json();
      EXPECT_EQ(seen.value("type", ""), "DINER_ORDER") << seen.dump();
      EXPECT_EQ(seen["order"].value("id", ""), order) << seen.dump();
      // Also returns on a message of another type. The check above has then failed already, and
      // waiting on could go on without end.
      if (seen.value("type", "") != "DINER_ORDER" || seen["order"].value("status", "") == status) return seen;
    }
  }

  // Every order a socket hears within `quiet` (after which it stayed silent) is `order`.
  static void hears_only(Client& client, const std::string& order, std::chrono::milliseconds quiet) {
    // The quiet time starts again after each message, so the loop ends only once a full window has
    // passed in silence. A closed socket fails the test.
    for (Received got = client.next(quiet); got.kind != Received::timeout; got = client.next(quiet)) {
      ASSERT_EQ(got.kind, Received::message);
      EXPECT_EQ(Json::parse(got.text)["order"].value("id", ""), order) << got.text;
    }
  }

  // Waits until every change committed so far has reached the store's consoles: a change made now is
  // read by a load of its own.
  void settle(Client& console, const std::string& table) {
    // The mark is unique, so the loop below cannot take an older event of the same table for the
    // one it waits for.
    const std::string mark = "mark " + *sqltest::admin().value("SELECT gen_random_uuid()::text");
    sqltest::admin().run("UPDATE tables SET display_name = $2 WHERE id = $1::uuid", {table, mark});
    for (;;) {
      const Received got = console.next();
      ASSERT_EQ(got.kind, Received::message) << "the mark never reached the console";
      // Events queued ahead of the mark are read and dropped, which leaves the console up to date
      // for the next call.
      if (Json::parse(got.text).value("record", Json::object()).value("display_name", Json()) == mark) return;
    }
  }

  static void wait_for_blocked_load() {
    // 750 tries 20ms apart give the gateway at least 15 seconds to reach the lock.
    for (int tries = 0; tries < 750; ++tries) {
      // The database itself is asked: a session that waits for a lock while running the
      // event_messages query is the gateway's load, begun and stuck.
      const auto waiting = sqltest::admin().value(
          "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
          "AND wait_event_type = 'Lock' AND query LIKE '%event_messages%'");
      if (waiting != "0") return;
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the gateway never came to wait for the locked table";
  }

  // Made as the store's own caller, so the change takes the same route as one by staff.
  void confirm(const sqltest::Store& store, const std::string& order) {
    const Json answer = sqltest::call(store.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {order});
    ASSERT_TRUE(answer.value("success", false)) << answer.dump();
  }
};

TEST_F(GatewayDiner, EachSocketHearsOnlyItsOwnTableSession) {
  const std::string item = new_item(a);
  const DinerTable one = ordered_table(a, item);
  const DinerTable two = ordered_table(a, item);
  const DinerTable other_store = ordered_table(b, new_item(b));

  auto first = diner(one.id, one.session);
  auto second = diner(two.id, two.session);
  // A ticket with an empty session is valid and gets connected, but it belongs to no party.
  auto unseated = diner(one.id, "");
  auto elsewhere = diner(other_store.id, other_store.session);
  // Reading every CONNECTED first makes sure that the sockets have joined before anything changes,
  // so later silence cannot come from a late join.
  for (auto* client : {first.get(), second.get(), unseated.get(), elsewhere.get()})
    EXPECT_EQ(client->next_json().value("type", ""), "CONNECTED");

  confirm(a, one.order);
  const Json seen = order_reaching(*first, one.order, "CONFIRMED");
  // What a diner may see of an order, and nothing of the store's own fields.
  EXPECT_FALSE(seen["order"].contains("merchant_id")) << seen.dump();
  EXPECT_FALSE(seen["order"].contains("session_id")) << seen.dump();

  // The other table's socket hears its own order, never the first table's; a page that joined no
  // session hears none.
  confirm(a, two.order);
  order_reaching(*second, two.order, "CONFIRMED");
  // The first table's confirmation was committed earlier. Had it been sent to this socket, its
  // other order id would fail one of these two checks.
  hears_only(*second, two.order, 1000ms);
  EXPECT_EQ(unseated->next(1000ms).kind, Received::timeout);
  // This table has an order of its own in store b, so events about that order are allowed and
  // those of store a are not.
  hears_only(*elsewhere, other_store.order, 1000ms);
}

// Two phones scan a free table; the first one's round opens the session, and the other phone's socket
// joins it at once and follows the order from then on.
TEST_F(GatewayDiner, APageThatJoinedAFreeTableFollowsTheSessionAnotherPhoneOpens) {
  const std::string item = new_item(a);
  DinerTable t = free_table(a);
  auto watching = diner(t.id, "");
  ASSERT_EQ(watching->next_json().value("type", ""), "CONNECTED");

  first_round(t, item);
  // The round's order, and the menu notice of the item made for this test if it lands after the page
  // connected, may come first.
  Json seen = watching->next_json();
  while (seen.value("type", "") == "DINER_ORDER" || seen.value("type", "") == "DINER_MENU") seen = watching->next_json();
  EXPECT_EQ(seen.value("type", ""), "DINER_TABLE") << seen.dump();
  EXPECT_EQ(seen.value("session_id", ""), t.session) << seen.dump();
  confirm(a, t.order);
  order_reaching(*watching, t.order, "CONFIRMED");
}

// An item sold out: every page at the store's tables, seated or not, is told to read its menu again;
// the other store's pages and the consoles hear nothing of it.
TEST_F(GatewayDiner, AMenuChangeReachesEveryPageOfTheStore) {
  const std::string item = new_item(a);
  const DinerTable seated = ordered_table(a, item);
  const DinerTable free = free_table(a);
  const DinerTable other_store = free_table(b);
  Client console(host.port());
  console.sign_in(token(a.merchant_id));
  settle(console, free.id);
  auto at_seated = diner(seated.id, seated.session);
  auto at_free = diner(free.id, "");
  auto elsewhere = diner(other_store.id, "");
  for (auto* client : {at_seated.get(), at_free.get(), elsewhere.get()})
    ASSERT_EQ(client->next_json().value("type", ""), "CONNECTED");

  sqltest::admin().run("UPDATE items SET is_available = false WHERE id = $1::uuid", {item});
  for (auto* client : {at_seated.get(), at_free.get()}) EXPECT_EQ(client->next_json().value("type", ""), "DINER_MENU");
  EXPECT_EQ(elsewhere->next(1000ms).kind, Received::timeout);
  EXPECT_EQ(console.next(500ms).kind, Received::timeout) << "consoles read the menu from their own copy";
}

// The table's shared cart: each change reaches every page of that session with the whole cart, and
// no page of another table, nor the store's consoles.
TEST_F(GatewayDiner, ACartChangeReachesThePagesOfItsSessionOnly) {
  const std::string item = new_item(a);
  const DinerTable one = ordered_table(a, item);
  const DinerTable two = ordered_table(a, item);
  Client console(host.port());
  console.sign_in(token(a.merchant_id));
  settle(console, two.id);
  auto phone_a = diner(one.id, one.session);
  auto phone_b = diner(one.id, one.session);
  auto other_table = diner(two.id, two.session);
  for (auto* client : {phone_a.get(), phone_b.get(), other_table.get()})
    ASSERT_EQ(client->next_json().value("type", ""), "CONNECTED");

  const Json added = sqltest::call(sqltest::anonymous(), "SELECT public.diner_cart_add($1, $2::jsonb, $3, $4::uuid)",
                                   {one.code, Json{{"item_id", item}, {"quantity", 2}}.dump(),
                                    std::string(32, 'a'), one.session});
  ASSERT_TRUE(added.value("success", false)) << added.dump();
  for (auto* client : {phone_a.get(), phone_b.get()}) {
    const Json seen = client->next_json();
    EXPECT_EQ(seen.value("type", ""), "DINER_CART") << seen.dump();
    EXPECT_EQ(seen["cart"], added["cart"]) << seen.dump();
  }
  EXPECT_EQ(other_table->next(1000ms).kind, Received::timeout);
  EXPECT_EQ(console.next(500ms).kind, Received::timeout) << "the cart is the diners' until it is sent";
}

TEST_F(GatewayDiner, AResetEndsTheSessionsSocketsAndLeavesOthersOpen) {
  const std::string item = new_item(a);
  const DinerTable one = ordered_table(a, item);
  const DinerTable two = ordered_table(a, item);
  auto first = diner(one.id, one.session);
  auto second = diner(two.id, two.session);
  EXPECT_EQ(first->next_json().value("type", ""), "CONNECTED");
  EXPECT_EQ(second->next_json().value("type", ""), "CONNECTED");

  const Json reset = sqltest::call(a.caller, "SELECT public.reset_table_full($1::uuid)", {one.id});
  ASSERT_TRUE(reset.value("success", false)) << reset.dump();
  Received got;
  // Events from the round or the reset may still be queued ahead of the end. The loop stops at
  // SESSION_ENDED, or at a close or timeout, which the next check reports.
  do {
    got = first->next();
  } while (got.kind == Received::message && Json::parse(got.text).value("type", "") != "SESSION_ENDED");
  ASSERT_EQ(got.kind, Received::message) << got.text;
  // The message comes before the close, and the close has a code of its own, so a page can tell an
  // ended session from a refused ticket.
  EXPECT_EQ(first->next().close_code, vorel::gateway::kCloseSessionEnded);

  // The neighbouring table's order still gets through, so the reset ended one session's sockets
  // and not the whole store's.
  confirm(a, two.order);
  order_reaching(*second, two.order, "CONFIRMED");
}

// A load that began before a socket joined may have read the table before the socket's session opened.
// The table is read again, and only that fresh read may end the session.
TEST_F(GatewayDiner, OnlyAFreshReadOfTheTableEndsASocketThatJoinedDuringALoad) {
  const std::string item = new_item(a);
  Client console(host.port());
  console.sign_in(token(a.merchant_id));
  // The two steps differ in when they run: change sets off the load that gets stuck, and
  // before_joining runs while it is stuck. Both take the table by reference because a first round
  // writes the session and order into it.
  struct Case {
    std::string what;
    DinerTable table;
    std::function<void(DinerTable&)> change;  // committed while the gateway cannot read it
    std::function<void(DinerTable&)> before_joining;
    bool ends;
  };
  Case cases[] = {
      {"a new party orders at a table the load read as free", free_table(a),
       [](DinerTable& t) { sqltest::admin().run("UPDATE tables SET display_name = 'Window' WHERE id = $1::uuid", {t.id}); },
       [&item](DinerTable& t) { first_round(t, item); },
       false},
      {"staff reset the table before the party's socket joined", ordered_table(a, item),
       [this](DinerTable& t) {
         const Json reset = sqltest::call(a.caller, "SELECT public.reset_table_full($1::uuid)", {t.id});
         EXPECT_TRUE(reset.value("success", false)) << reset.dump();
       },
       [](DinerTable&) {}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a load still running for an earlier change could be the one that gets stuck,
    // and the case would test the wrong read.
    settle(console, c.table.id);
    // The lock lasts as long as its transaction, so it needs a connection of its own while the
    // changes commit on others.
    sqltest::Connection holder = sqltest::new_admin_connection();
    holder.run("BEGIN");
    // This lock mode blocks even plain reads, so the load stops at service_requests. The steps
    // below must not touch that table: they would wait for a ROLLBACK that comes only after them.
    holder.run("LOCK TABLE public.service_requests IN ACCESS EXCLUSIVE MODE");
    c.change(c.table);
    // Has to come before the join. Otherwise the load might start after it, and there would be no
    // old read left to test.
    wait_for_blocked_load();
    c.before_joining(c.table);
    auto socket = diner(c.table.id, c.table.session);
    EXPECT_EQ(socket->next_json().value("type", ""), "CONNECTED");
    // Lets the stuck load finish now that the socket has joined. What it read is too old to decide
    // about this socket.
    holder.run("ROLLBACK");

    if (c.ends) {
      EXPECT_EQ(socket->next_json().value("type", ""), "SESSION_ENDED");
      EXPECT_EQ(socket->next().close_code, vorel::gateway::kCloseSessionEnded);
    } else {
      // The socket must outlive the old read, in which the table was still free. A SESSION_ENDED
      // arriving here would fail the type check in order_reaching.
      confirm(a, c.table.order);
      order_reaching(*socket, c.table.order, "CONFIRMED");
    }
  }
}

TEST_F(GatewayDiner, TicketsAndConsoleTokensAreNotInterchangeable) {
  const DinerTable one = ordered_table(a, new_item(a));
  struct Case {
    std::string what, message;
  };
  // One hour ahead. The expired case takes off 7200 seconds, which puts its expiry one hour in the
  // past.
  const auto exp = std::chrono::duration_cast<std::chrono::seconds>(
                       (std::chrono::system_clock::now() + 1h).time_since_epoch()).count();
  const std::string ticket = vorel::auth::sign_diner_ticket({one.id, one.session, exp}, kSecret);
  // Each case has one thing wrong: the first two send a properly signed credential under the wrong
  // message type, the others a ticket with a foreign signature or a past expiry.
  const Case cases[] = {
      {"console token as a ticket", Json{{"type", "diner"}, {"ticket", token(a.merchant_id)}}.dump()},
      {"ticket as a console token", Json{{"type", "auth"}, {"token", ticket}}.dump()},
      {"ticket signed with another key",
       Json{{"type", "diner"}, {"ticket", vorel::auth::sign_diner_ticket({one.id, one.session, exp}, "another-secret-0123456789abcdefghij")}}.dump()},
      {"expired ticket",
       Json{{"type", "diner"}, {"ticket", vorel::auth::sign_diner_ticket({one.id, one.session, exp - 7200}, kSecret)}}.dump()},
  };
  for (const auto& c : cases) {
    Client client(host.port());
    client.send(c.message);
    // Only the type and close code are compared, so the cases do not depend on the wording of the
    // refusal.
    EXPECT_EQ(client.next_json().value("type", ""), "AUTH_ERROR") << c.what;
    EXPECT_EQ(client.next().close_code, vorel::gateway::kCloseAuthRejected) << c.what;
  }
}

}  // namespace
}  // namespace gwtest
