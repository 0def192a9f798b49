// Change events reach the sockets of their own store, once, after commit.
#include "gateway_harness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <regex>

namespace gwtest {
namespace {

// UTC with exactly six decimals and a closing Z, such as 2001-02-03T04:05:06.000007Z. The match
// covers the whole string, so an offset like +00:00 or a shorter fraction fails.
const std::regex kWireTimestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)");

// Checks that the next message on `client` is event `type` for record `id` of `store`.
Json expect_event(Client& client, const sqltest::Store& store, const std::string& type, const std::string& id,
                  const std::string& event_type = "") {
  // Takes exactly one message from the socket. An unexpected event is not skipped but fails the
  // check, which is how the tests notice extra messages.
  const Json message = client.next_json();
  EXPECT_EQ(message.value("type", ""), type) << message.dump();
  const Json record = message.value("record", Json::object());
  EXPECT_EQ(record.value("id", ""), id) << message.dump();
  EXPECT_EQ(record.value("merchant_id", ""), store.merchant_id);
  EXPECT_TRUE(std::regex_match(record.value("updated_at", ""), kWireTimestamp)) << record.dump();
  // An empty event_type means that the caller does not check the field, not that it must be
  // absent.
  if (!event_type.empty()) {
    EXPECT_EQ(message.value("event_type", ""), event_type);
  }
  return message;
}

// Store a is the one that changes and b the bystander. The stores are declared before the host, so
// they exist by the time the gateway starts.
class GatewayDelivery : public ::testing::Test {
 protected:
  sqltest::Store a = sqltest::new_store(sqltest::kEmptyTemplate);
  sqltest::Store b = sqltest::new_store(sqltest::kEmptyTemplate);
  Host host;

  void SetUp() override { ASSERT_TRUE(host.wait_listening()); }

  // The sign-in is finished before the client is returned, so a change made afterwards finds the
  // socket already linked to its store.
  std::unique_ptr<Client> signed_in(const sqltest::Store& store) {
    auto client = std::make_unique<Client>(host.port());
    client->sign_in(token(store.merchant_id));
    return client;
  }
};

TEST_F(GatewayDelivery, EveryKindReachesEachSocketOfItsStoreAndNoOther) {
  auto a1 = signed_in(a);
  auto a2 = signed_in(a);
  auto other = signed_in(b);

  struct Step {
    std::string what;
    std::function<std::string()> act;  // answers the record id
    std::string type;
    std::string event_type;
  };
  std::string order, service_request, table;
  const Step steps[] = {
      {"new order", [&] { return order = new_order(a, 2); }, "ORDER_NEW", ""},
      {"order status",
       [&] {
         run_as(a, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {order});
         return order;
       },
       "ORDER_UPDATED", ""},
      {"one line cancelled",
       [&] {
         run_as(a,
                "UPDATE order_items SET preparation_status = 'CANCELLED' WHERE id = "
                "(SELECT id FROM order_items WHERE order_id = $1::uuid LIMIT 1)",
                {order});
         return order;
       },
       "ORDER_UPDATED", ""},
      {"new service request", [&] { return service_request = new_service_request(a); }, "SERVICE_REQUEST", "INSERT"},
      {"service request acknowledged",
       [&] {
         run_as(a, "UPDATE service_requests SET status = 'ACKNOWLEDGED' WHERE id = $1::uuid", {service_request});
         return service_request;
       },
       "SERVICE_REQUEST", "UPDATE"},
      {"new table", [&] { return table = new_table(a); }, "TABLE_STATUS_CHANGED", ""},
      {"table status",
       [&] {
         run_as(a, "UPDATE tables SET status = 'RESERVED' WHERE id = $1::uuid", {table});
         return table;
       },
       "TABLE_STATUS_CHANGED", ""},
      {"store settings",
       [&] {
         run_as(a, "UPDATE merchants SET currency_code = 'EUR' WHERE id = $1::uuid", {a.merchant_id});
         return a.merchant_id;
       },
       "MERCHANT_UPDATED", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string id = step.act();
    const Json first = expect_event(*a1, a, step.type, id, step.event_type);
    const Json second = expect_event(*a2, a, step.type, id, step.event_type);
    EXPECT_EQ(first, second);
  }

  const Json order_message = [&] {
    run_as(a, "UPDATE orders SET kitchen_notes = 'No onions' WHERE id = $1::uuid", {order});
    return expect_event(*a1, a, "ORDER_UPDATED", order);
  }();
  const Json& record = order_message["record"];
  EXPECT_EQ(record.value("status", ""), "CONFIRMED");
  EXPECT_EQ(record.value("kitchen_notes", ""), "No onions");
  ASSERT_EQ(record["order_items"].size(), 2u);
  EXPECT_EQ(record["order_items"][0].value("order_id", ""), order);

  run_as(a, "UPDATE merchants SET taxes = '[{\"name\": \"VAT\", \"type\": \"PERCENTAGE\", \"value\": 10}]' WHERE id = $1::uuid",
         {a.merchant_id});
  const Json settings = expect_event(*a1, a, "MERCHANT_UPDATED", a.merchant_id)["record"];
  EXPECT_EQ(settings.value("currency_code", ""), "EUR");
  EXPECT_EQ(settings["taxes"][0].value("value", 0), 10);
  EXPECT_FALSE(settings.contains("owner_id"));

  // The other store's socket saw none of that: its first message is its own.
  const std::string own_table = new_table(b);
  expect_event(*other, b, "TABLE_STATUS_CHANGED", own_table);
}

TEST_F(GatewayDelivery, TransactionsAnnounceEachRecordOnceAndOnlyAfterCommit) {
  auto client = signed_in(a);
  auto& db = sqltest::admin();
  // Proves an absence without waiting for a timeout: a new table is announced, and its event has
  // to be the very next message. A duplicate or stray event sent earlier would be read in its
  // place.
  const auto marker = [&] { expect_event(*client, a, "TABLE_STATUS_CHANGED", new_table(a)); };

  // The transaction stays open over several calls on this one connection, so the steps up to
  // COMMIT have to use the same db.
  db.rows("BEGIN");
  const auto order = db.value(
      "INSERT INTO orders (merchant_id, order_number, business_date) "
      "VALUES ($1::uuid, gen_random_uuid()::text, current_date) RETURNING id",
      {a.merchant_id});
  ASSERT_TRUE(order);
  db.rows(
      "INSERT INTO order_items (order_id, item_name, quantity, unit_price, line_total) "
      "SELECT $1::uuid, 'Dish ' || n, 1, 4, 4 FROM generate_series(1, 3) n",
      {*order});
  // By now the transaction has inserted an order, added three lines and updated the order, which
  // must still add up to a single ORDER_NEW.
  db.rows("UPDATE orders SET subtotal = 12, total_amount = 12 WHERE id = $1::uuid", {*order});
  EXPECT_EQ(client->next(300ms).kind, Received::timeout) << "an event left before commit";
  db.rows("COMMIT");
  const Json created = expect_event(*client, a, "ORDER_NEW", *order);
  // The record shows the state at commit and not at the first insert, which had neither lines nor
  // a total.
  EXPECT_EQ(created["record"]["order_items"].size(), 3u);
  EXPECT_EQ(created["record"].value("total_amount", 0.0), 12.0);
  marker();

  db.rows("BEGIN");
  db.rows("UPDATE orders SET status = 'CONFIRMED' WHERE id = $1::uuid", {*order});
  // Three updates over three lines are nine row changes, plus the one to the order itself.
  // Together they give one ORDER_UPDATED.
  for (int i = 0; i < 3; ++i) {
    db.rows("UPDATE order_items SET quantity = quantity + 1 WHERE order_id = $1::uuid", {*order});
  }
  db.rows("COMMIT");
  const Json updated = expect_event(*client, a, "ORDER_UPDATED", *order);
  EXPECT_EQ(updated["record"].value("status", ""), "CONFIRMED");
  // The quantity started at 1 and was raised three times, so the event must show the final 4 and
  // no step between.
  EXPECT_EQ(updated["record"]["order_items"][0].value("quantity", 0), 4);
  marker();

  db.rows("BEGIN");
  db.rows(
      "INSERT INTO orders (merchant_id, order_number, business_date) "
      "VALUES ($1::uuid, gen_random_uuid()::text, current_date)",
      {a.merchant_id});
  // The rollback undoes both a new order and a change to one already announced, so neither may
  // reach the socket before the marker.
  db.rows("UPDATE orders SET status = 'CANCELLED' WHERE id = $1::uuid", {*order});
  db.rows("ROLLBACK");
  marker();
}

TEST(GatewayBackpressure, AReaderThatFallsBehindIsClosedAndOthersKeepReceiving) {
  const auto store = sqltest::new_store(sqltest::kEmptyTemplate);
  auto config = Host::config_for_tests();
  // A low limit lets the stalled socket pass it within the orders sent below.
  config.max_queued_messages = 8;
  Host host(config);
  ASSERT_TRUE(host.wait_listening());
  Client reader(host.port());
  reader.sign_in(token(store.merchant_id));
  Client stalled(host.port(), 4096);
  // After signing in this client never reads again, so whatever the gateway sends it piles up.
  stalled.sign_in(token(store.merchant_id));

  // Large orders, so that socket buffers fill and messages queue up in the gateway.
  constexpr int kOrders = 120;
  for (int i = 0; i < kOrders; ++i) {
    new_order(store, 150);
    // Reading each event before the next order is made keeps this client's queue short, so only
    // the stalled one falls behind.
    ASSERT_EQ(reader.next_json(10s).value("type", ""), "ORDER_NEW") << "event " << i;
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The gateway closes the stalled socket in its own time, so the count is polled for up to 10s
  // instead of being checked once.
  while (host.gateway().stats().sockets > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(host.gateway().stats().sockets, 1u);
}

// (type, record id) of every message up to a marker event, which shows that nothing else is queued.
std::multiset<std::pair<std::string, std::string>> events_until_marker(Client& client, const sqltest::Store& store) {
  const std::string marker = new_table(store);
  // A multiset keeps repeats: an event sent twice is counted twice, and a comparison with the
  // expected events then fails.
  std::multiset<std::pair<std::string, std::string>> seen;
  // The bound ends the loop even if the marker never comes. The marker's own event is not added to
  // the result.
  for (int i = 0; i < 20; ++i) {
    const Json message = client.next_json();
    const std::string id = message.value("record", Json::object()).value("id", "");
    if (id == marker || message.is_null()) break;
    std::string type = message.value("type", "");
    // Joins the two fields into one name, for example "SERVICE_REQUEST:INSERT", so that an insert
    // and an update are told apart.
    if (message.contains("event_type")) type += ":" + message.value("event_type", "");
    seen.emplace(type, id);
  }
  return seen;
}

TEST_F(GatewayDelivery, DinerProceduresAnnounceEachChangedRecordOnce) {
  auto client = signed_in(a);
  auto& db = sqltest::admin();
  // Twelve random hex digits keep the code apart from those of other tests and earlier runs.
  const std::string qr = "gw" + *db.value("SELECT substr(md5(random()::text), 1, 12)");
  const auto table = db.value("INSERT INTO tables (merchant_id, table_number, qr_code_token) VALUES ($1::uuid, 'D1', $2) "
                              "RETURNING id",
                              {a.merchant_id, qr});
  const auto item = db.value(
      "WITH c AS (INSERT INTO categories (merchant_id, default_name) VALUES ($1::uuid, 'Mains') RETURNING id) "
      "INSERT INTO items (merchant_id, category_id, default_name, base_price) SELECT $1::uuid, c.id, 'Stew', 11 FROM c "
      "RETURNING id",
      {a.merchant_id});
  ASSERT_TRUE(table && item);
  using Seen = std::multiset<std::pair<std::string, std::string>>;
  // Reads away the event of the table made above, so that it is not counted with the first round.
  // The new category and item are announced to nobody.
  EXPECT_EQ(events_until_marker(*client, a), (Seen{{"TABLE_STATUS_CHANGED", *table}}));
  const auto diner = [&](const std::string& sql, const sqltest::Params& params) {
    return sqltest::call(sqltest::anonymous(), sql, params);
  };
  const std::string lines = Json::array({{{"item_id", *item}, {"quantity", 2}}}).dump();

  const Json first = diner("SELECT public.diner_submit_round($1, $2::jsonb)", {qr, lines});
  ASSERT_EQ(first.value("success", false), true) << first.dump();
  const std::string order = first.value("order_id", "");
  // The first round opens an order and changes the table, and each of the two is announced once
  // although the procedure does both in one call.
  EXPECT_EQ(events_until_marker(*client, a), (Seen{{"ORDER_NEW", order}, {"TABLE_STATUS_CHANGED", *table}}));

  const Json second = diner("SELECT public.diner_submit_round($1, $2::jsonb)", {qr, lines});
  // The second round joins the open order instead of starting another, so what follows has to be
  // an update and not a new order.
  ASSERT_EQ(second.value("order_id", ""), order) << second.dump();
  const Seen after_second = events_until_marker(*client, a);
  // Counts are checked here and not the whole set, so this round may announce other records too.
  EXPECT_EQ(after_second.count({"ORDER_UPDATED", order}), 1u);
  EXPECT_EQ(after_second.count({"ORDER_NEW", order}), 0u);

  const Json call = diner("SELECT public.diner_call_staff($1, 'WATER')", {qr});
  ASSERT_EQ(call.value("success", false), true) << call.dump();
  const Seen after_call = events_until_marker(*client, a);
  ASSERT_EQ(after_call.size(), 2u);
  // The multiset is sorted by type and "SERVICE_REQUEST:INSERT" comes before
  // "TABLE_STATUS_CHANGED", so begin() is the request.
  EXPECT_EQ(after_call.begin()->first, "SERVICE_REQUEST:INSERT");
  EXPECT_EQ(after_call.count({"TABLE_STATUS_CHANGED", *table}), 1u);
}

TEST_F(GatewayDelivery, FiringACourseAndAStationsBumpEachAnnounceTheOrderOnce) {
  auto client = signed_in(a);
  auto& db = sqltest::admin();
  db.rows(R"(UPDATE merchants SET courses = '[{"id":"s","name":"Starters"},{"id":"m","name":"Mains"}]',
                                 stations = '[{"id":"k","name":"Kitchen"}]' WHERE id = $1::uuid)", {a.merchant_id});
  const std::string table = new_table(a);
  const auto item = [&](const char* category, const char* course, const char* name) {
    return *db.value("WITH c AS (INSERT INTO categories (merchant_id, default_name, course_id, station_id) "
                     "VALUES ($1::uuid, $2, $3, 'k') RETURNING id) "
                     "INSERT INTO items (merchant_id, category_id, default_name, base_price) SELECT $1::uuid, c.id, $4, 9 FROM c RETURNING id",
                     {a.merchant_id, category, course, name});
  };
  const Json lines = Json::array({{{"item_id", item("Soups", "s", "Broth")}, {"quantity", 1}},
                                  {{"item_id", item("Grill", "m", "Steak")}, {"quantity", 1}}});
  const Json created = sqltest::call(a.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {table, lines.dump()});
  ASSERT_TRUE(created.value("success", false)) << created.dump();
  const std::string order = created.value("order_id", "");
  sqltest::call(a.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {order});
  events_until_marker(*client, a);
  using Seen = std::multiset<std::pair<std::string, std::string>>;

  ASSERT_TRUE(sqltest::call(a.caller, "SELECT public.bump_kitchen_station($1::uuid, 1, 'k')", {order}).value("success", false));
  EXPECT_EQ(events_until_marker(*client, a), (Seen{{"ORDER_UPDATED", order}}));
  ASSERT_TRUE(sqltest::call(a.caller, "SELECT public.fire_course($1::uuid, 'm')", {order}).value("success", false));
  EXPECT_EQ(events_until_marker(*client, a), (Seen{{"ORDER_UPDATED", order}}));
}

TEST_F(GatewayDelivery, MovingAndMergingTablesAnnounceEachChangedRecordOnce) {
  auto client = signed_in(a);
  auto& db = sqltest::admin();
  const auto item = db.value(
      "WITH c AS (INSERT INTO categories (merchant_id, default_name) VALUES ($1::uuid, 'Mains') RETURNING id) "
      "INSERT INTO items (merchant_id, category_id, default_name, base_price) SELECT $1::uuid, c.id, 'Stew', 11 FROM c "
      "RETURNING id",
      {a.merchant_id});
  ASSERT_TRUE(item);
  const std::string one = new_table(a), two = new_table(a), three = new_table(a);
  const auto order_at = [&](const std::string& table) {
    const Json lines = Json::array({{{"item_id", *item}, {"quantity", 1}}});
    return sqltest::call(a.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {table, lines.dump()})
        .value("order_id", "");
  };
  const std::string moved = order_at(one), joined = order_at(three);
  using Seen = std::multiset<std::pair<std::string, std::string>>;
  events_until_marker(*client, a);

  const Json move = sqltest::call(a.caller, "SELECT public.move_table_order($1::uuid, $2::uuid)", {one, two});
  ASSERT_TRUE(move.value("success", false)) << move.dump();
  EXPECT_EQ(events_until_marker(*client, a),
            (Seen{{"ORDER_UPDATED", moved}, {"TABLE_STATUS_CHANGED", one}, {"TABLE_STATUS_CHANGED", two}}));

  const Json merge = sqltest::call(a.caller, "SELECT public.merge_table_orders($1::uuid, $2::uuid)", {two, three});
  ASSERT_TRUE(merge.value("success", false)) << merge.dump();
  EXPECT_EQ(events_until_marker(*client, a),
            (Seen{{"ORDER_UPDATED", moved}, {"ORDER_UPDATED", joined}, {"TABLE_STATUS_CHANGED", three}}));
}

// The second commit's notice reaches the gateway while it is still reading the rows of the first. With
// nothing committed after it, no later notice would come to carry it out.
TEST_F(GatewayDelivery, AnEventCommittedWhileTheLastIsLoadingArrivesWithoutAnotherAfterIt) {
  auto client = signed_in(a);
  // Whether the second commit falls into the first one's load is a matter of timing, so the pair
  // is repeated to make a hit likely.
  for (int round = 0; round < 20; ++round) {
    const std::set<std::string> sent = {new_service_request(a), new_service_request(a)};
    std::set<std::string> received;
    for (std::size_t n = 0; n < sent.size(); ++n) {
      received.insert(client->next_json(3s).value("record", Json::object()).value("id", ""));
    }
    // Sets are compared because the order of arrival does not matter. One request delivered twice
    // would leave a single id in received and fail.
    ASSERT_EQ(received, sent) << "round " << round;
  }
}

}  // namespace
}  // namespace gwtest
