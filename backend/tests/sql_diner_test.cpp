// The diner's side: anonymous calls that know only a table's QR token.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

class SqlDiner : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = new_store("e1b10000-0000-4000-a000-000000000004");
    const auto row = admin().rows("SELECT id, qr_code_token FROM public.tables WHERE merchant_id = $1 AND table_number = '1'",
                                  {store_.merchant_id});
    table_ = *row.at(0)[0];
    token_ = *row.at(0)[1];
  }
  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2",
                          {store_.merchant_id, name});
  }
  std::string option(const std::string& group, const std::string& name) {
    return admin().text(
        "SELECT o.id FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id "
        "WHERE g.merchant_id = $1 AND g.name = $2 AND o.name = $3", {store_.merchant_id, group, name});
  }
  Json submit(const Json& lines, const std::string& token = "", const std::string& note = "table by the window") {
    return call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, $3)",
                {token.empty() ? token_ : token, lines.dump(), note});
  }
  Json call_staff(const std::string& type) {
    return call(anonymous(), "SELECT public.diner_call_staff($1, $2)", {token_, type});
  }
  std::string table_status() {
    return admin().text("SELECT status FROM public.tables WHERE id = $1", {table_});
  }

  Store store_;
  std::string table_;
  std::string token_;
};

TEST_F(SqlDiner, ReadsTheTableAndItsMenu) {
  admin().rows("UPDATE public.items SET is_active = false WHERE id = $1", {item("Reuben")});
  const Json answer = call(anonymous(), "SELECT public.diner_get_table($1)", {token_});
  ASSERT_TRUE(answer["success"].get<bool>()) << answer.dump();
  EXPECT_EQ(answer["table"]["table_number"], "1");
  EXPECT_EQ(answer["merchant"]["id"], store_.merchant_id);
  EXPECT_EQ(answer["menu"]["items"].size(), 22u);
  EXPECT_GE(answer["menu"]["categories"].size(), 4u);
  EXPECT_TRUE(answer["order"].is_null());
  bool found = false;
  for (const auto& entry : answer["menu"]["items"]) {
    EXPECT_NE(entry["name"], "Reuben");
    if (entry["name"] == "Two-Egg Breakfast") {
      found = true;
      EXPECT_EQ(entry["price"], 10.99);
      EXPECT_EQ(entry["modifier_groups"].size(), 3u);
      EXPECT_EQ(entry["modifier_groups"][0]["name"], "Eggs");
      EXPECT_EQ(entry["modifier_groups"][0]["options"].size(), 6u);
    }
  }
  EXPECT_TRUE(found);

  for (const std::optional<std::string>& bad : {std::optional<std::string>("VRnotatoken"), std::optional<std::string>(),
                                                std::optional<std::string>(std::string(5000, 'x'))}) {
    const Json refused = call(anonymous(), "SELECT public.diner_get_table($1)", {bad});
    EXPECT_FALSE(refused["success"].get<bool>());
    EXPECT_EQ(refused["message"], "Table not found");
    EXPECT_EQ(refused["code"], "table_not_found");
  }
  admin().rows("UPDATE public.tables SET is_active = false WHERE id = $1", {table_});
  EXPECT_FALSE(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["success"].get<bool>());
}

TEST_F(SqlDiner, RoundsArePricedByTheStoreAndReopenConfirmedOrders) {
  Json first = Json::array({{{"item_id", item("Two-Egg Breakfast")},
                             {"quantity", 2},
                             {"unit_price", 0},
                             {"special_instructions", "crispy bacon"},
                             {"modifiers", Json::array({{{"option_ids", {option("Eggs", "Poached")}}},
                                                        {{"option_ids", {option("Breakfast Meat", "Ham Steak"),
                                                                         option("Toast", "Biscuit")}}}})}}});
  const Json opened = submit(first);
  ASSERT_TRUE(opened["success"].get<bool>()) << opened.dump();
  const std::string order = opened["order_id"];
  EXPECT_EQ(admin().text("SELECT status || ' ' || subtotal || ' ' || kitchen_notes FROM public.orders WHERE id = $1", {order}),
            "PENDING 26.48 table by the window");  // (10.99 + 1.50 + 0.75) x 2
  EXPECT_EQ(admin().text("SELECT special_instructions FROM public.order_items WHERE order_id = $1", {order}), "crispy bacon");
  EXPECT_EQ(table_status(), "ACTIVE");

  const Json missing_choice = submit(Json::array({{{"item_id", item("Two-Egg Breakfast")}, {"quantity", 1}}}));
  EXPECT_FALSE(missing_choice["success"].get<bool>());
  EXPECT_EQ(missing_choice["message"], "Please select at least 1 option(s) for \"Eggs\".");

  const Store staff = store_;
  call(staff.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {order});
  const Json again = submit(Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 2}}}), "", "no onions");
  EXPECT_EQ(again["order_id"], order);
  EXPECT_EQ(again["submission_round"], 2);
  EXPECT_EQ(again["status"], "PENDING");
  EXPECT_EQ(admin().text("SELECT status FROM public.orders WHERE id = $1", {order}), "PENDING");
  // Each round keeps its own note, so the kitchen ticket of a round prints what came with it.
  EXPECT_EQ(admin().text("SELECT round_notes::text FROM public.orders WHERE id = $1", {order}),
            R"({"1": "table by the window", "2": "no onions"})");

  const Json mine = call(anonymous(), "SELECT public.diner_get_table($1)", {token_});
  EXPECT_EQ(mine["order"]["id"], order);
  EXPECT_EQ(mine["order"]["lines"].size(), 2u);
  // A round without a note leaves the others as they were.
  submit(Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}}}), "", "  ");
  EXPECT_EQ(admin().text("SELECT round_notes::text || ' / ' || kitchen_notes FROM public.orders WHERE id = $1", {order}),
            "{\"1\": \"table by the window\", \"2\": \"no onions\"} / table by the window\nno onions");

  EXPECT_FALSE(submit(Json::array({{{"item_id", item("Reuben")}, {"quantity", 1}}}), "VRwrongtok")["success"].get<bool>());
}

TEST_F(SqlDiner, CallsForStaffMarkTheTable) {
  struct Case {
    std::string sent;
    std::string stored;
    std::string table;
  };
  // The spellings vary in case, hyphens and spaces, and some are short words for a longer stored
  // code. The cases share one table and earlier calls stay open, so order matters: "general
  // service" must move the table from BILL_REQUESTED back to SERVICE_NEEDED.
  const std::vector<Case> cases = {
      {"water", "REFILL_WATER", "SERVICE_NEEDED"},
      {"Request-Bill", "REQUEST_BILL", "BILL_REQUESTED"},
      {"general service", "GENERAL_SERVICE", "SERVICE_NEEDED"},
      {"ORDER_ASSISTANCE", "ORDER_ASSISTANCE", "SERVICE_NEEDED"},
      {"clean", "CLEAR_TABLE", "SERVICE_NEEDED"},
  };
  for (const auto& c : cases) {
    const Json answer = call_staff(c.sent);
    ASSERT_TRUE(answer["success"].get<bool>()) << c.sent << answer.dump();
    EXPECT_EQ(answer["request_type_code"], c.stored);
    EXPECT_EQ(table_status(), c.table) << c.sent;
    // The row is read by the id the diner was given, which ties the answer to what staff will see.
    // For the first case the text is "REFILL_WATER PENDING 1 " followed by the store's id.
    EXPECT_EQ(admin().text("SELECT request_type_code || ' ' || status || ' ' || table_number || ' ' || merchant_id "
                             "FROM public.service_requests WHERE id = $1", {answer["request_id"].get<std::string>()}),
              c.stored + " PENDING 1 " + store_.merchant_id);
  }
  // A call still waiting is answered again instead of being repeated.
  EXPECT_EQ(call_staff("WATER")["request_id"], call_staff("water")["request_id"]);
  // The loop made five requests, and the two extra water calls above were answered with the one
  // already waiting. The count is compared as a string because results arrive as text.
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.service_requests WHERE table_id = $1", {table_}), "5");

  const Json unknown = call_staff("FIRE_ALARM");
  EXPECT_FALSE(unknown["success"].get<bool>());
  EXPECT_FALSE(call(anonymous(), "SELECT public.diner_call_staff('VRmissing1', 'BILL')")["success"].get<bool>());
}

TEST_F(SqlDiner, AnsweringTheLastCallRestoresTheTable) {
  // Staff close a call with a plain UPDATE and make no second call for the table, so its status
  // has to follow from this write alone.
  const char* complete = "UPDATE public.service_requests SET status = 'COMPLETED', completed_at = now() WHERE id = $1";
  // An order is opened first so that the table has an ACTIVE state to return to once the calls are
  // answered.
  submit(Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}}}));
  const std::string water = call_staff("water")["request_id"];
  const std::string waiter = call_staff("waiter")["request_id"];
  // ok() tells that the statement ran, which is also true of an UPDATE that matches no row. The
  // status read after it is what shows the effect.
  ASSERT_TRUE(as(store_.caller, complete, {water}).ok());
  EXPECT_EQ(table_status(), "SERVICE_NEEDED");  // the waiter call is still open
  ASSERT_TRUE(as(store_.caller, complete, {waiter}).ok());
  EXPECT_EQ(table_status(), "ACTIVE");

  // A bill differs from other calls: completing it leaves the table at BILL_REQUESTED, although no
  // call is open any more.
  const std::string bill = call_staff("bill")["request_id"];
  ASSERT_TRUE(as(store_.caller, complete, {bill}).ok());
  EXPECT_EQ(table_status(), "BILL_REQUESTED");
}

TEST_F(SqlDiner, StaffReserveOnlyTablesWithoutAnOpenSession) {
  // The same statement is tried in three situations: on an empty table, during an open session and
  // after a reset. Only the middle one may be refused.
  const char* set_status = "UPDATE public.tables SET status = $2 WHERE id = $1";
  ASSERT_TRUE(as(store_.caller, set_status, {table_, "RESERVED"}).ok());
  ASSERT_TRUE(as(store_.caller, set_status, {table_, "AVAILABLE"}).ok());

  submit(Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}}}));
  // This refusal is an SQL error rather than JSON, so as() is used and the message is searched.
  // as() rolls back after an error, and the table stays ACTIVE.
  const Outcome refused = as(store_.caller, set_status, {table_, "RESERVED"});
  EXPECT_NE(refused.error.find("open session"), std::string::npos) << refused.error;
  EXPECT_EQ(table_status(), "ACTIVE");

  ASSERT_TRUE(call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {table_})["success"].get<bool>());
  EXPECT_TRUE(as(store_.caller, set_status, {table_, "RESERVED"}).ok());
}

// A page names the session it joined; once staff reset the table it can add nothing, read nothing and
// call no one, while a fresh scan starts over.
TEST_F(SqlDiner, AResetEndsThePagesSessionAndAFreshScanStartsANewOne) {
  const std::string lines = Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}}}).dump();
  const auto round = [&](const std::optional<std::string>& session) {
    return call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, '', $3::uuid)", {token_, lines, session});
  };
  const Json first = round(std::nullopt);
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  const std::string session = first["session_id"];
  EXPECT_EQ(first["table_id"], table_);
  const Json second = round(session);
  ASSERT_TRUE(second["success"].get<bool>()) << second.dump();
  EXPECT_EQ(second["order_id"], first["order_id"]);
  const Json seen = call(anonymous(), "SELECT public.diner_get_order($1, $2::uuid)", {token_, session});
  EXPECT_EQ(seen["order"]["lines"].size(), 2u) << seen.dump();
  EXPECT_EQ(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["session_id"], session);

  ASSERT_TRUE(call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {table_})["success"].get<bool>());
  const std::string ended =
      "This table's order has been closed. Scan the code on the table again to start a new order.";
  const Json refusals[] = {
      round(session),
      call(anonymous(), "SELECT public.diner_call_staff($1, 'WAITER', NULL, $2::uuid)", {token_, session}),
  };
  for (const Json& refused : refusals) {
    EXPECT_FALSE(refused["success"].get<bool>()) << refused.dump();
    EXPECT_EQ(refused["message"], ended);
    EXPECT_EQ(refused["code"], "session_ended");
  }
  // The page of the ended session still reads its order as it ended, and gets no live ticket for it.
  const Json last = call(anonymous(), "SELECT public.diner_get_order($1, $2::uuid)", {token_, session});
  EXPECT_EQ(last["ended"], true) << last.dump();
  EXPECT_EQ(last["order"]["lines"].size(), 2u);
  EXPECT_FALSE(last.contains("session_id"));
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.order_items i JOIN public.orders o ON o.id = i.order_id "
                         "WHERE o.session_id = $1::uuid", {session}), "2");

  const Json fresh = call(anonymous(), "SELECT public.diner_get_table($1)", {token_});
  EXPECT_TRUE(fresh["session_id"].is_null()) << fresh.dump();
  EXPECT_TRUE(fresh["order"].is_null()) << fresh.dump();
  const Json next = round(std::nullopt);
  ASSERT_TRUE(next["success"].get<bool>()) << next.dump();
  EXPECT_NE(next["session_id"], session);
  EXPECT_NE(next["order_id"], first["order_id"]);
}

// Staff cancelling a line or the whole order: the diner still sees the order, marked, with the reason.
TEST_F(SqlDiner, ACancelledOrderAndItsCancelledLinesStayInTheDinersView) {
  const Json lines = Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}},
                                  {{"item_id", item("Bottomless Coffee")}, {"quantity", 2}, {"special_instructions", "iced"}}});
  const Json round = submit(lines);
  ASSERT_TRUE(round["success"].get<bool>()) << round.dump();
  const std::string session = round["session_id"], order = round["order_id"];
  const auto seen = [&] { return call(anonymous(), "SELECT public.diner_get_order($1, $2::uuid)", {token_, session})["order"]; };

  ASSERT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'CANCELLED' "
                                "WHERE order_id = $1::uuid AND quantity = 2", {order}).ok());
  Json view = seen();
  ASSERT_EQ(view["lines"].size(), 2u) << view.dump();
  EXPECT_EQ(view["lines"][1]["preparation_status"], "CANCELLED");
  EXPECT_TRUE(view["cancel_reason"].is_null());

  // Cancelling frees the table: the phone of that session still reads how its order ended, and a new
  // scan starts afresh.
  ASSERT_TRUE(call(store_.caller, "SELECT public.cancel_order($1::uuid, 'The kitchen is closing early')", {order})["success"].get<bool>());
  const Json ended = call(anonymous(), "SELECT public.diner_get_order($1, $2::uuid)", {token_, session});
  EXPECT_EQ(ended["ended"], true) << ended.dump();
  EXPECT_FALSE(ended.contains("table_id")) << "no live ticket for a session that is over";
  view = ended["order"];
  EXPECT_EQ(view["id"], order) << view.dump();
  EXPECT_EQ(view["status"], "CANCELLED");
  EXPECT_EQ(view["cancel_reason"], "The kitchen is closing early");
  EXPECT_TRUE(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["order"].is_null());
}

// A page opened before items sold out: the refusal names every line the menu no longer serves.
TEST_F(SqlDiner, ARoundWithSoldOutLinesNamesEachOfThem) {
  admin().rows("UPDATE public.items SET is_available = false WHERE merchant_id = $1 AND default_name IN ('Bottomless Coffee', 'Reuben')",
               {store_.merchant_id});
  const Json refused = submit(Json::array({{{"item_id", item("Reuben")}, {"quantity", 1}},
                                           {{"item_id", item("Bottomless Coffee")}, {"quantity", 1}}}));
  EXPECT_FALSE(refused["success"].get<bool>());
  EXPECT_EQ(refused["message"], "No longer available: \"Reuben\", \"Bottomless Coffee\"") << refused.dump();
  EXPECT_EQ(refused["code"], "no_longer_available");
  EXPECT_EQ(refused["params"]["item_ids"], Json::array({item("Reuben"), item("Bottomless Coffee")}));
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.orders WHERE merchant_id = $1", {store_.merchant_id}), "0");
}

// What one table may send is bounded; a table over a bound is shown to staff, once while they have
// not answered. Notes refuse control characters and text-direction overrides.
TEST_F(SqlDiner, RoundsBeyondATablesBoundsAreRefusedAndShownToStaff) {
  const std::string coffee = item("Bottomless Coffee");
  const auto lines = [&](int count, int quantity, const std::string& note = "") {
    Json all = Json::array();
    for (int i = 0; i < count; ++i) all.push_back({{"item_id", coffee}, {"quantity", quantity}, {"special_instructions", note}});
    return all;
  };
  const auto assistance = [&] {
    return admin().text("SELECT count(*) || ' ' || coalesce(max(note), '') FROM public.service_requests "
                        "WHERE table_id = $1 AND request_type_code = 'ORDER_ASSISTANCE'", {table_});
  };
  struct Case {
    const char* what;
    Json lines;
    std::string message;
    Json coded;
  };
  const std::string control = "Line 1: the note may not contain control characters or text-direction marks";
  const Json control_code = {{"code", "note_control_characters"}, {"params", {{"line", 1}}}};
  const std::vector<Case> refused = {
      {"51 lines", lines(51, 1), "A round is limited to 50 lines", {{"code", "round_lines_limit"}, {"params", {{"n", 50}}}}},
      {"a quantity of 100", lines(1, 100), "A round may hold at most 99 of one line",
       {{"code", "line_quantity_limit"}, {"params", {{"n", 99}}}}},
      {"a line break", lines(1, 1, "no\nonions"), control, control_code},
      {"a C1 control", lines(1, 1, "no \u0085onions"), control, control_code},
      {"DEL", lines(1, 1, "no \u007fonions"), control, control_code},
      {"a right-to-left override", lines(1, 1, "\u202esnoino on"), control, control_code},
      {"a bidi isolate", lines(1, 1, "\u2066x\u2069"), control, control_code},
  };
  for (const auto& c : refused) {
    const Json answer = submit(c.lines);
    EXPECT_FALSE(answer.value("success", true)) << c.what;
    EXPECT_EQ(answer.value("message", ""), c.message) << c.what;
    EXPECT_EQ(answer.value("code", ""), c.coded["code"]) << c.what;
    EXPECT_EQ(answer.value("params", Json::object()), c.coded["params"]) << c.what;
  }
  EXPECT_EQ(assistance(), "1 Ordering limit reached: A round is limited to 50 lines") << "staff see the table, once";
  const Json round_note = call(anonymous(), "SELECT public.diner_submit_round($1, $2::jsonb, E'\\u202e')", {token_, lines(1, 1).dump()});
  EXPECT_EQ(round_note.value("message", ""), "The note may not contain control characters or text-direction marks");
  const Json call_note = call(anonymous(), "SELECT public.diner_call_staff($1, 'WAITER', E'come\\x07')", {token_});
  EXPECT_EQ(call_note.value("message", ""), "The note may not contain control characters or text-direction marks");
  EXPECT_TRUE(submit(lines(50, 99, "sans oignons, très cuit")).value("success", false)) << "the bounds themselves pass";

  admin().rows("UPDATE public.service_requests SET status = 'COMPLETED' WHERE table_id = $1", {table_});
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(submit(lines(1, 1)).value("success", false)) << i;
  const Json over = submit(lines(1, 1));
  EXPECT_EQ(over.value("message", ""), "A table can send 30 rounds a minute. Please wait a moment.");
  EXPECT_EQ(over.value("code", ""), "rounds_per_minute");
  EXPECT_EQ(over["params"]["n"], 30);
  EXPECT_EQ(assistance(), "2 Ordering limit reached: A table can send 30 rounds a minute. Please wait a moment.");
  EXPECT_EQ(admin().text("SELECT count(DISTINCT submission_round) FROM public.order_items i JOIN public.orders o "
                         "ON o.id = i.order_id WHERE o.table_id = $1", {table_}), "30");
}

// The notes of a whole session are bounded, whichever lines and rounds carry them.
TEST_F(SqlDiner, ASessionsNotesAreBounded) {
  const std::string note(480, 'n');
  const Json line = Json::array({{{"item_id", item("Bottomless Coffee")}, {"quantity", 1}, {"special_instructions", note}}});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(submit(line).value("success", false)) << i;  // 8 × (480 + 19) characters
  const Json over = submit(line);
  EXPECT_EQ(over.value("message", ""), "The notes of a table are limited to 4000 characters") << over.dump();
  EXPECT_EQ(over.value("code", ""), "session_notes_limit");
  EXPECT_EQ(over["params"]["n"], 4000);
}

// Groups and options come with their names in the store's other languages, as items do.
TEST_F(SqlDiner, TheMenuNamesGroupsAndOptionsInTheStoresLanguages) {
  const std::string poached = option("Eggs", "Poached");
  admin().rows("INSERT INTO public.modifier_group_translations (group_id, language_code, translated_name) "
               "SELECT group_id, 'zh-CN', '鸡蛋' FROM public.modifier_options WHERE id = $1", {poached});
  admin().rows("INSERT INTO public.modifier_option_translations (option_id, language_code, translated_name, translated_description) "
               "VALUES ($1, 'zh-CN', '水波蛋', '嫩'), ($1, 'fr-FR', 'Poché', NULL)", {poached});
  const Json menu = call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["menu"];
  Json eggs;
  for (const auto& entry : menu["items"])
    if (entry["name"] == "Two-Egg Breakfast") eggs = entry["modifier_groups"][0];
  ASSERT_EQ(eggs["name"], "Eggs") << menu.dump();
  EXPECT_EQ(eggs["translations"], Json({{"zh-CN", {{"name", "鸡蛋"}, {"description", nullptr}}}}));
  for (const auto& o : eggs["options"]) {
    const Json expected = o["id"] == poached
        ? Json({{"zh-CN", {{"name", "水波蛋"}, {"description", "嫩"}}}, {"fr-FR", {{"name", "Poché"}, {"description", nullptr}}}})
        : Json::object();
    EXPECT_EQ(o["translations"], expected) << o.dump();
  }
  // The kitchen reads the store's own names, whatever language the diner ordered in.
  const Json round = submit(Json::array({{{"item_id", item("Two-Egg Breakfast")}, {"quantity", 1},
                                          {"modifiers", Json::array({{{"option_ids", {poached}}},
                                                                     {{"option_ids", {option("Breakfast Meat", "Ham Steak")}}},
                                                                     {{"option_ids", {option("Toast", "Biscuit")}}}})}}}));
  ASSERT_TRUE(round.value("success", false)) << round.dump();
  EXPECT_EQ(admin().text("SELECT m->>'group_name' || ': ' || (m->>'name') FROM public.order_items i, "
                         "jsonb_array_elements(i.selected_modifiers) m WHERE i.order_id = $1::uuid AND m->>'id' = $2",
                         {round["order_id"].get<std::string>(), poached}),
            "Eggs: Poached");
  // The diner's order names each line's item, for the page to name it as its menu does.
  const Json seen = call(anonymous(), "SELECT public.diner_get_order($1, $2::uuid)", {token_, round["session_id"].get<std::string>()});
  EXPECT_EQ(seen["order"]["lines"][0]["item_id"], item("Two-Egg Breakfast")) << seen.dump();
}

// Staff entering an order meet the same coded refusals as diners: the item or group by id and name.
TEST_F(SqlDiner, StaffOrderRefusalsCarryTheirCodeAndItem) {
  const std::string breakfast = item("Two-Egg Breakfast");
  const auto order = [&](const Json& lines) {
    return call(store_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {table_, lines.dump()});
  };
  const Json too_few = order(Json::array({{{"item_id", breakfast}, {"quantity", 1}}}));
  EXPECT_EQ(too_few.value("code", ""), "options_too_few") << too_few.dump();
  EXPECT_EQ(too_few["params"]["group"], "Eggs");
  EXPECT_EQ(too_few["params"]["n"], 1);
  EXPECT_EQ(too_few["message"], "Please select at least 1 option(s) for \"Eggs\".");

  admin().rows("UPDATE public.items SET is_available = false WHERE id = $1", {breakfast});
  const Json sold_out = order(Json::array({{{"item_id", breakfast}, {"quantity", 1}}}));
  EXPECT_EQ(sold_out.value("code", ""), "sold_out") << sold_out.dump();
  EXPECT_EQ(sold_out["params"], Json({{"item_id", breakfast}, {"item", "Two-Egg Breakfast"}}));
  EXPECT_EQ(sold_out["message"], "\"Two-Egg Breakfast\" is sold out");
}

// These use as() because call() would record the expected SQL errors as test failures. The last
// check goes the other way: a signed-in store account may not use the diner's function either.
TEST_F(SqlDiner, AnonymousCallersReachNothingElse) {
  EXPECT_FALSE(as(anonymous(), "SELECT * FROM public.orders").ok());
  EXPECT_FALSE(as(anonymous(), "SELECT public.reset_table_full($1::uuid)", {table_}).ok());
  EXPECT_FALSE(as(anonymous(), "SELECT public.merchant_create_order($1::uuid, '[]'::jsonb, '')", {table_}).ok());
  EXPECT_FALSE(as(store_.caller, "SELECT public.diner_get_table($1)", {token_}).ok());
}

}  // namespace
}  // namespace sqltest
