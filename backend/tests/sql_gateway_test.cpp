// The gateway's read of a batch of notifications: every record in its event's order, only within the
// store the event names.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

// One row returned for an event. The diner text is empty when the database returns NULL for it.
struct Message {
  std::string merchant;
  Json body;
  std::optional<std::string> diner;
};

// The whole batch goes in as one JSON array. The query has no ORDER BY, so the rows come in the
// order the function returns them, which is what the test checks. Merchant and message must not be
// NULL, since both are read without a check.
std::vector<Message> read_batch(const Json& events) {
  std::vector<Message> out;
  for (const auto& row : admin().rows("SELECT merchant_id, message, diner_message FROM gateway.event_messages($1::jsonb)",
                                      {events.dump()})) {
    out.push_back({*row.at(0), Json::parse(*row.at(1)), row.at(2)});
  }
  return out;
}

TEST(SqlGateway, ABatchOfMixedKindsKeepsItsOrderAndItsStores) {
  const Store ours = new_store("e1b10000-0000-4000-a000-000000000004");
  const Store theirs = new_store("e1b10000-0000-4000-a000-000000000004");
  // auto copies the row here; a reference would dangle once the temporary result is destroyed.
  const auto table = admin().rows("SELECT id, qr_code_token FROM public.tables WHERE merchant_id = $1 AND table_number = '1'",
                                  {ours.merchant_id}).at(0);
  const std::string item = admin().text(
      "SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = 'Bottomless Coffee'", {ours.merchant_id});
  const Json round = call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, 'by the window')",
                          {*table[1], Json::array({{{"item_id", item}, {"quantity", 2}}}).dump()});
  ASSERT_TRUE(round["success"].get<bool>()) << round.dump();
  const std::string order = round["order_id"];
  const Json call_staff = call(anonymous(), "SELECT public.diner_call_staff($1, 'WATER')", {*table[1]});
  const std::string request = call_staff["request_id"];

  // Six events should give four messages. The third names our order under the other store and the
  // fifth an id with no order; both must vanish without an error or a gap. Events 1, 2, 4 and 6
  // become messages 0 to 3.
  const auto messages = read_batch(Json::array({
      {{"k", "ORDER_NEW"}, {"m", ours.merchant_id}, {"id", order}},
      {{"k", "SERVICE_REQUEST_INSERT"}, {"m", ours.merchant_id}, {"id", request}},
      {{"k", "ORDER_UPDATED"}, {"m", theirs.merchant_id}, {"id", order}},
      {{"k", "TABLE_STATUS_CHANGED"}, {"m", ours.merchant_id}, {"id", *table[0]}},
      {{"k", "ORDER_UPDATED"}, {"m", ours.merchant_id}, {"id", "00000000-0000-4000-a000-000000000000"}},
      {{"k", "ORDER_UPDATED"}, {"m", ours.merchant_id}, {"id", order}},
  }));

  // Stops here on a wrong count, because the checks below index up to messages[3].
  ASSERT_EQ(messages.size(), 4u);
  for (const auto& m : messages) EXPECT_EQ(m.merchant, ours.merchant_id) << m.body.dump();
  EXPECT_EQ(messages[0].body["type"], "ORDER_NEW");
  EXPECT_EQ(messages[0].body["record"]["id"], order);
  EXPECT_EQ(messages[0].body["record"]["order_items"].size(), 1u);
  EXPECT_EQ(messages[0].body["record"]["order_items"][0]["quantity"], 2);
  EXPECT_TRUE(messages[0].diner.has_value());
  // The kind SERVICE_REQUEST_INSERT is split into a type and a separate event_type.
  EXPECT_EQ(messages[1].body["type"], "SERVICE_REQUEST");
  EXPECT_EQ(messages[1].body["event_type"], "INSERT");
  EXPECT_EQ(messages[1].body["record"]["id"], request);
  EXPECT_EQ(messages[2].body["type"], "TABLE_STATUS_CHANGED");
  EXPECT_EQ(messages[2].body["record"]["id"], *table[0]);
  EXPECT_EQ(messages[3].body["type"], "ORDER_UPDATED");
  // Events carry just a kind, a store and an id, so the record is looked up when the batch is
  // read. Two events for one unchanged order therefore hold the same record.
  EXPECT_EQ(messages[3].body["record"], messages[0].body["record"]);
}

}  // namespace
}  // namespace sqltest
