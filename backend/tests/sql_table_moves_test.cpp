// A party moving to a free table, two tables' open orders joined into one bill, and bumped food served.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

const char* const kMove = "SELECT public.move_table_order($1::uuid, $2::uuid)";
const char* const kMerge = "SELECT public.merge_table_orders($1::uuid, $2::uuid)";

class SqlTableMoves : public ::testing::Test {
 protected:
  void SetUp() override { store_ = new_store("e1b10000-0000-4000-a000-000000000001"); }

  std::string table(const std::string& number) {
    return admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 AND table_number = $2",
                        {store_.merchant_id, number});
  }
  std::string order(const std::string& table_id, const std::string& item, const std::string& notes = "") {
    const std::string item_id = admin().text(
        "SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2", {store_.merchant_id, item});
    const Json lines = Json::array({{{"item_id", item_id}, {"quantity", 1}}});
    const Json answer = call(store_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, $3)",
                             {table_id, lines.dump(), notes});
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return answer.value("order_id", "");
  }
  std::string text(const std::string& sql, const Params& params) { return admin().value(sql, params).value_or("NULL"); }
  std::string table_state(const std::string& id) {
    return text("SELECT status || ' ' || coalesce(current_session_id::text, '-') FROM public.tables WHERE id = $1", {id});
  }
  Json move(const std::string& from, const std::string& to, const Caller* caller = nullptr) {
    return call(caller ? *caller : store_.caller, kMove, {from, to});
  }
  Json merge(const std::string& keep, const std::string& other) { return call(store_.caller, kMerge, {keep, other}); }

  Store store_;
};

TEST_F(SqlTableMoves, AMoveTakesTheSessionOrdersAndOpenCallsToTheFreeTable) {
  const std::string one = table("1"), two = table("2");
  const std::string id = order(one, "Classic Burger");
  const std::string session = text("SELECT current_session_id::text FROM public.tables WHERE id = $1", {one});
  admin().rows("UPDATE public.tables SET status = 'BILL_REQUESTED' WHERE id = $1", {one});
  admin().rows("INSERT INTO public.service_requests (merchant_id, table_id, session_id, table_number, request_type_code) "
               "VALUES ($1, $2, $3, '1', 'REQUEST_BILL')", {store_.merchant_id, one, session});

  const Json moved = move(one, two);
  ASSERT_TRUE(moved.value("success", false)) << moved.dump();
  EXPECT_EQ(moved.value("session_id", ""), session);
  EXPECT_EQ(table_state(one), "AVAILABLE -");
  EXPECT_EQ(table_state(two), "BILL_REQUESTED " + session);
  EXPECT_EQ(text("SELECT table_id::text || ' ' || table_number FROM public.orders WHERE id = $1", {id}), two + " 2");
  EXPECT_EQ(text("SELECT table_id::text FROM public.table_sessions WHERE id = $1 AND ended_at IS NULL", {session}), two);
  EXPECT_EQ(text("SELECT table_id::text FROM public.service_requests WHERE session_id = $1", {session}), two);

  // The party's next round joins the moved order at its new table.
  EXPECT_EQ(order(two, "French Fries"), id);
}

TEST_F(SqlTableMoves, ADinerAtTheOldTableAddsNothingToTheMovedOrder) {
  const std::string one = table("1"), two = table("2");
  const std::string token = text("SELECT qr_code_token FROM public.tables WHERE id = $1", {one});
  const std::string item = admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = 'Side Salad'",
                                        {store_.merchant_id});
  const std::string lines = Json::array({{{"item_id", item}, {"quantity", 1}}}).dump();
  const char* submit = "SELECT public.diner_submit_round($1, $2::jsonb, '', $3::uuid)";
  const Json first = call(anonymous(), submit, {token, lines, std::nullopt});
  ASSERT_TRUE(first.value("success", false)) << first.dump();
  ASSERT_TRUE(move(one, two).value("success", false));

  const Json stale = call(anonymous(), submit, {token, lines, first.value("session_id", "")});
  EXPECT_FALSE(stale.value("success", true));
  EXPECT_EQ(stale.value("message", ""), text("SELECT private.session_ended_message()", {}));
  // A new scan of the old table's code is a new party there.
  const Json fresh = call(anonymous(), submit, {token, lines, std::nullopt});
  ASSERT_TRUE(fresh.value("success", false)) << fresh.dump();
  EXPECT_NE(fresh.value("order_id", ""), first.value("order_id", ""));
  EXPECT_EQ(text("SELECT count(*)::text FROM public.order_items WHERE order_id = $1", {first.value("order_id", "")}), "1");
}

TEST_F(SqlTableMoves, ADinerAtTheOldTableFollowsTheMovedOrderToEachTableItMovesTo) {
  const std::string one = table("1"), two = table("2"), three = table("3");
  auto token = [&](const std::string& id) { return text("SELECT qr_code_token FROM public.tables WHERE id = $1", {id}); };
  const std::string item = admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = 'Side Salad'",
                                        {store_.merchant_id});
  const Json first = call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, '', NULL)",
                          {token(one), Json::array({{{"item_id", item}, {"quantity", 1}}}).dump()});
  ASSERT_TRUE(first.value("success", false)) << first.dump();
  const std::string session = first.value("session_id", "");
  const char* read = "SELECT public.diner_get_order($1, $2::uuid)";

  ASSERT_TRUE(move(one, two).value("success", false));
  Json seen = call(anonymous(), read, {token(one), session});
  ASSERT_TRUE(seen.value("success", false)) << seen.dump();
  EXPECT_EQ(seen.value("table_id", ""), two);
  EXPECT_EQ(seen["moved_to"]["table_number"], "2");
  EXPECT_EQ(seen["order"]["id"], first["order_id"]);
  // Only a phone of a table the party sat at follows it.
  EXPECT_FALSE(call(anonymous(), read, {token(three), session}).value("success", true));

  ASSERT_TRUE(move(two, three).value("success", false));
  seen = call(anonymous(), read, {token(one), session});
  EXPECT_EQ(seen.value("table_id", ""), three);
  EXPECT_EQ(seen["moved_to"]["table_number"], "3");

  // Once the visit is over, the old table's phone reads how its order ended.
  admin().rows("UPDATE public.table_sessions SET ended_at = now() WHERE id = $1", {session});
  admin().rows("UPDATE public.tables SET current_session_id = NULL, status = 'AVAILABLE' WHERE id = $1", {three});
  seen = call(anonymous(), read, {token(one), session});
  EXPECT_TRUE(seen.value("ended", false)) << seen.dump();
  EXPECT_EQ(seen["order"]["id"], first["order_id"]);
}

TEST_F(SqlTableMoves, AMoveIsRefusedOntoATableThatIsNotFreeAndForAnotherStore) {
  const std::string one = table("1"), two = table("2"), three = table("3");
  order(one, "Classic Burger");
  order(two, "French Fries");
  admin().rows("UPDATE public.tables SET status = 'RESERVED' WHERE id = $1", {three});
  const Store other = new_store("e1b10000-0000-4000-a000-000000000001");

  struct Case { std::string from, to; const Caller* caller; std::string message; };
  const std::string four = table("4");
  const std::vector<Case> cases = {
      {one, two, nullptr, "Table 2 is not free"},
      {one, three, nullptr, "Table 3 is not free"},
      {one, one, nullptr, "Choose another table"},
      {four, three, nullptr, "Table 4 has no open order to move"},
      {one, four, &other.caller, "Table not found"},
  };
  for (const Case& c : cases) {
    const Json answer = move(c.from, c.to, c.caller);
    EXPECT_FALSE(answer.value("success", true)) << c.message;
    EXPECT_EQ(answer.value("message", ""), c.message);
  }
  EXPECT_EQ(table_state(four), "AVAILABLE -");
  EXPECT_NE(table_state(one), "AVAILABLE -");
}

TEST_F(SqlTableMoves, AMergeJoinsTheLinesKeepsPrintedRoundsAndFreesTheOtherTable) {
  const std::string one = table("1"), two = table("2");
  const std::string kept = order(one, "Classic Burger", "no salt");
  const std::string gone = order(two, "French Fries", "allergy: nuts");
  order(two, "Cheese Fries");  // round 2 of the other table, not yet in the kitchen
  // Both first rounds were printed; the kept order's second round was not.
  order(one, "Side Salad");
  admin().rows("UPDATE public.orders SET last_printed_round = 1, status = 'CONFIRMED' WHERE id IN ($1, $2)", {kept, gone});
  const std::string other_session = text("SELECT current_session_id::text FROM public.tables WHERE id = $1", {two});

  const Json merged = merge(one, two);
  ASSERT_TRUE(merged.value("success", false)) << merged.dump();
  EXPECT_EQ(merged["order"].value("id", ""), kept);
  const auto rounds = admin().rows(
      "SELECT item_name, submission_round::text FROM public.order_items WHERE order_id = $1 ORDER BY submission_round",
      {kept});
  EXPECT_EQ(rounds, (std::vector<Row>{{"Classic Burger", "1"}, {"French Fries", "2"}, {"Side Salad", "3"}, {"Cheese Fries", "4"}}));
  EXPECT_EQ(text("SELECT last_printed_round::text || ' ' || status || ' ' || subtotal::text FROM public.orders WHERE id = $1",
                 {kept}),
            "2 CONFIRMED 16.46");
  EXPECT_EQ(text("SELECT round_notes::text FROM public.orders WHERE id = $1", {kept}),
            R"({"1": "no salt", "2": "allergy: nuts"})");
  EXPECT_EQ(text("SELECT status || ' ' || total_amount::text || ' ' || cancel_reason FROM public.orders WHERE id = $1", {gone}),
            "CANCELLED 0.00 Merged into order #" + text("SELECT order_number FROM public.orders WHERE id = $1", {kept}) +
                " (Table 1)");
  EXPECT_EQ(table_state(two), "AVAILABLE -");
  EXPECT_NE(text("SELECT ended_at::text FROM public.table_sessions WHERE id = $1", {other_session}), "NULL");
  EXPECT_EQ(table_state(one).substr(0, 6), "ACTIVE");
}

// The merged-away table's phones follow the bill they joined, live at the kept table, and find their
// unsent picks in its cart; the old code adds nothing to that bill.
TEST_F(SqlTableMoves, APhoneAtAMergedAwayTableFollowsTheMergedBillAndAddsNothingToIt) {
  const std::string one = table("1"), two = table("2"), three = table("3");
  auto token = [&](const std::string& id) { return text("SELECT qr_code_token FROM public.tables WHERE id = $1", {id}); };
  auto line = [&](const std::string& name, int quantity) {
    return Json{{"item_id", admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2",
                                         {store_.merchant_id, name})}, {"quantity", quantity}};
  };
  const char* submit = "SELECT public.diner_submit_round($1, $2::jsonb, '', $3::uuid)";
  const char* add = "SELECT public.diner_cart_add($1, $2::jsonb, $3, $4::uuid)";
  const char* read = "SELECT public.diner_get_order($1, $2::uuid)";
  const std::string phone_a(32, 'a'), phone_b(32, 'b');
  const Json kept = call(anonymous(), submit, {token(one), Json::array({line("Classic Burger", 1)}).dump(), std::nullopt});
  const Json gone = call(anonymous(), submit, {token(two), Json::array({line("French Fries", 1)}).dump(), std::nullopt});
  ASSERT_TRUE(kept.value("success", false) && gone.value("success", false)) << kept.dump() << gone.dump();
  const std::string kept_session = kept["session_id"], session = gone["session_id"];
  // Phone A picked a salad at both tables; phone B, first at table 2, picked cheese fries there.
  ASSERT_TRUE(call(anonymous(), add, {token(one), line("Side Salad", 1).dump(), phone_a, kept_session}).value("success", false));
  ASSERT_TRUE(call(anonymous(), add, {token(two), line("Cheese Fries", 1).dump(), phone_b, session}).value("success", false));
  ASSERT_TRUE(call(anonymous(), add, {token(two), line("Side Salad", 2).dump(), phone_a, session}).value("success", false));

  ASSERT_TRUE(merge(one, two).value("success", false));
  Json seen = call(anonymous(), read, {token(two), session});
  ASSERT_TRUE(seen.value("success", false)) << seen.dump();
  EXPECT_EQ(seen.value("table_id", ""), one);
  EXPECT_EQ(seen.value("session_id", ""), kept_session) << "the live ticket follows the kept visit";
  EXPECT_EQ(seen["moved_to"], (Json{{"table_number", "1"}, {"display_name", nullptr}, {"merged", true}}));
  EXPECT_EQ(seen["order"]["id"], kept["order_id"]);
  EXPECT_EQ(seen["order"]["lines"].size(), 2u);
  EXPECT_FALSE(seen.contains("cart"));
  EXPECT_EQ(admin().rows("SELECT i.default_name, l.quantity::text, l.phone_number::text FROM private.cart_lines l "
                         "JOIN public.items i ON i.id = l.item_id WHERE l.session_id = $1 ORDER BY i.default_name",
                         {kept_session}),
            (std::vector<Row>{{"Cheese Fries", "1", "2"}, {"Side Salad", "3", "1"}}));

  // The old code's session is over: no round, no cart line reaches the merged bill.
  const std::string salad = Json::array({line("Side Salad", 1)}).dump();
  const Json stale = call(anonymous(), submit, {token(two), salad, session});
  EXPECT_EQ(stale.value("code", ""), "session_ended") << stale.dump();
  EXPECT_EQ(call(anonymous(), add, {token(two), line("Side Salad", 1).dump(), phone_a, session}).value("code", ""),
            "session_ended");
  // A fresh scan there is a new party at table 2; the old phone still follows its bill.
  const Json fresh = call(anonymous(), submit, {token(two), salad, std::nullopt});
  ASSERT_TRUE(fresh.value("success", false)) << fresh.dump();
  EXPECT_NE(fresh.value("order_id", ""), kept.value("order_id", ""));
  EXPECT_EQ(text("SELECT count(*)::text FROM public.order_items WHERE order_id = $1", {kept.value("order_id", "")}), "2");
  EXPECT_EQ(call(anonymous(), read, {token(two), session}).value("table_id", ""), one);

  // It follows the kept visit when that one moves, and reads how the bill ended once it is over.
  ASSERT_TRUE(move(one, three).value("success", false));
  EXPECT_EQ(call(anonymous(), read, {token(two), session})["moved_to"]["table_number"], "3");
  EXPECT_FALSE(call(anonymous(), read, {token(three), session}).value("success", true))
      << "only a phone of a table the merged party sat at follows it";
  ASSERT_TRUE(call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {three}).value("success", false));
  seen = call(anonymous(), read, {token(two), session});
  EXPECT_TRUE(seen.value("ended", false)) << seen.dump();
  EXPECT_EQ(seen["order"]["id"], kept["order_id"]);
}

TEST_F(SqlTableMoves, AMergeIsRefusedWhenMoneyWasTakenOrThereIsNothingToJoin) {
  const std::string one = table("1"), two = table("2"), three = table("3"), four = table("4");
  order(one, "Classic Burger");
  const std::string part = order(two, "French Fries");
  order(two, "Cheese Fries");
  // One guest pays for the fries alone: a share of the bill.
  const std::string fries = text("SELECT id::text FROM public.order_items WHERE order_id = $1 AND item_name = 'French Fries'", {part});
  const Json paid = call(store_.caller,
                         "SELECT public.process_order_payment($1::uuid, 'CASH', 2.99, 0, 0, 2.99, $2::jsonb)",
                         {part, Json::array({{{"id", fries}, {"quantity", 1}}}).dump()});
  ASSERT_TRUE(paid.value("success", false)) << paid.dump();
  const std::string whole = order(three, "Side Salad");
  const Json settled = call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {whole});
  ASSERT_TRUE(settled.value("success", false)) << settled.dump();
  const Store other = new_store("e1b10000-0000-4000-a000-000000000001");

  struct Case { std::string keep, other; std::string message; };
  const std::vector<Case> cases = {
      {one, two, "Table 2 has a payment on its order; settle it before merging"},
      {two, one, "Table 2 has a payment on its order; settle it before merging"},
      {one, three, "Table 3 has no open order"},  // paid in full: the table was freed
      {one, four, "Table 4 has no open order"},
      {one, one, "Choose another table"},
  };
  for (const Case& c : cases) {
    const Json answer = merge(c.keep, c.other);
    EXPECT_FALSE(answer.value("success", true)) << c.message;
    EXPECT_EQ(answer.value("message", ""), c.message);
  }
  const Json foreign = call(other.caller, kMerge, {one, two});
  EXPECT_EQ(foreign.value("message", ""), "Table not found");
  EXPECT_EQ(text("SELECT count(*)::text FROM public.order_items WHERE order_id = $1", {part}), "2");
}

TEST_F(SqlTableMoves, ServingClearsTheBumpedLinesOnlyAndOnlyForItsOwnStore) {
  const std::string id = order(table("1"), "Classic Burger");
  order(table("1"), "French Fries");
  ASSERT_TRUE(call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {id}).value("success", false));
  ASSERT_TRUE(call(store_.caller, "SELECT public.bump_kitchen_round($1::uuid, 1)", {id}).value("success", false));
  const char* serve = "SELECT public.serve_ready_lines($1::uuid)";
  const Store other = new_store("e1b10000-0000-4000-a000-000000000001");
  EXPECT_EQ(call(other.caller, serve, {id}).value("message", ""), "Order not found");

  const Json served = call(store_.caller, serve, {id});
  ASSERT_TRUE(served.value("success", false)) << served.dump();
  EXPECT_EQ(served.value("served", 0), 1);
  const auto states = admin().rows(
      "SELECT item_name, preparation_status FROM public.order_items WHERE order_id = $1 ORDER BY submission_round", {id});
  EXPECT_EQ(states, (std::vector<Row>{{"Classic Burger", "SERVED"}, {"French Fries", "PENDING"}}));
  EXPECT_EQ(call(store_.caller, serve, {id}).value("served", -1), 0);
}

}  // namespace
}  // namespace sqltest
