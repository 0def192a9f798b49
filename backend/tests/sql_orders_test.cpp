// Staff orders: pricing from the catalogue, modifier rules, rounds, numbering, taxes, the status
// machine, payment, print rounds and the table reset.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

// Places and changes orders with the claims of a freshly made store, then compares the JSON
// answers with the rows left in the database. The fixture helpers find ids by the template's
// names, line() and combo() turn them into order lines, order() and status() make the calls, and
// field() reads the result back as superuser. What one call writes is there for the next, so the
// steps within a test depend on their order. The expected sums rest on template prices, such as
// 2.99 for French Fries, 1.99 for Apple Pie and 1.79 for Hot Coffee.
const char* const kCreate = "SELECT public.merchant_create_order($1::uuid, $2::jsonb, $3)";

class SqlOrders : public ::testing::Test {
 protected:
  // A new store for each test means that order counts and sequential numbers start from nothing,
  // and that changes to taxes, items or the time zone stay out of the other tests.
  void SetUp() override { store_ = new_store("e1b10000-0000-4000-a000-000000000001"); }

  // Does not filter on is_active or is_available, so a test can still get the id of an item it has
  // just switched off. A misspelt name fails the test in text().
  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2",
                          {store_.merchant_id, name});
  }
  // Options are reached through their group, which is what ties them to the store. The group name
  // is part of the key, and inactive options are found too.
  std::string option(const std::string& group, const std::string& name) {
    return admin().text(
        "SELECT o.id FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id "
        "WHERE g.merchant_id = $1 AND g.name = $2 AND o.name = $3",
        {store_.merchant_id, group, name});
  }
  // Table numbers are text, so "B1" is as valid as "1".
  std::string table(const std::string& number) {
    return admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 AND table_number = $2",
                          {store_.merchant_id, number});
  }
  // Leaves the modifiers key out when no options are given. Otherwise the ids go into a single
  // modifiers entry, even when they belong to different groups, as combo() does with size and
  // drink, so the server has to sort them by group itself.
  Json line(const std::string& name, int quantity, const std::vector<std::string>& options = {}) {
    Json entry = {{"item_id", item(name)}, {"quantity", quantity}};
    if (!options.empty()) entry["modifiers"] = Json::array({{{"option_ids", options}}});
    return entry;
  }
  // Returns the answer unchecked, because some tests expect a refusal. A second call for a table
  // whose order is still open and unpaid adds a round to that order, so tests that need separate
  // orders use separate tables or close the earlier order first.
  Json order(const std::string& table_id, const Json& lines, const std::string& notes = "") {
    return call(store_.caller, kCreate, {table_id, lines.dump(), notes});
  }
  // Size and drink are the choices the combo needs to be accepted. Extra options are added to the
  // same list and may come from another group, such as Burger Extras.
  Json combo(const std::vector<std::string>& extra_options = {}) {
    std::vector<std::string> options = {option("Combo Size", "Regular"), option("Combo Drink", "Cola")};
    options.insert(options.end(), extra_options.begin(), extra_options.end());
    return line("Classic Burger Combo", 1, options);
  }
  // The column text is pasted into the SELECT, so callers may pass a whole expression as well as a
  // name. The ::text cast binds tighter than ||, so in a concatenation it applies to the last
  // operand only, and the result is text either way. A null comes back as the word NULL, which
  // keeps comparisons simple.
  std::string field(const std::string& order_id, const std::string& column) {
    return admin().value("SELECT " + column + "::text FROM public.orders WHERE id = $1", {order_id}).value_or("NULL");
  }
  // Moves the order through the procedure, as staff do, because the status column cannot be
  // updated directly. The answer is returned unchecked.
  Json status(const std::string& order_id, const std::string& target) {
    return call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, $2)", {order_id, target});
  }

  Store store_;
};

TEST_F(SqlOrders, PricesAndNamesComeFromTheCatalogue) {
  // The forged line carries its own price, name and modifier adjustment on top of valid ids. If
  // any of them were believed, the stored name or the sums below would differ.
  Json forged = line("Classic Burger", 2, {option("Burger Extras", "Bacon"), option("Burger Extras", "Extra Cheese")});
  forged["unit_price"] = 0.01;
  forged["item_name"] = "Free burger";
  forged["modifiers"][0]["price_adjustment_total"] = -100;
  const Json answer = order(table("1"), Json::array({forged, line("French Fries", 1)}), "allergy: nuts");
  ASSERT_TRUE(answer["success"].get<bool>()) << answer.dump();
  const std::string id = answer["order_id"];
  EXPECT_EQ(answer["id"], id);

  // Sorting by item_name fixes the order of the two lines. string_agg over an empty list gives
  // null, which is why the fries have nullopt in the last column.
  const auto lines = admin().rows(
      "SELECT item_name, quantity::text, unit_price::text, line_total::text, "
      "(SELECT string_agg(m->>'name', ',') FROM jsonb_array_elements(selected_modifiers) m) "
      "FROM public.order_items WHERE order_id = $1 ORDER BY item_name", {id});
  ASSERT_EQ(lines.size(), 2u);
  // One burger with both extras costs 8.24, so two make 16.48. With the fries at 2.99 the subtotal
  // is 19.47, and the total is the same because no tax has been set up.
  EXPECT_EQ(lines[0], (Row{"Classic Burger", "2", "8.24", "16.48", "Bacon,Extra Cheese"}));
  EXPECT_EQ(lines[1], (Row{"French Fries", "1", "2.99", "2.99", std::nullopt}));
  EXPECT_EQ(field(id, "subtotal"), "19.47");
  EXPECT_EQ(field(id, "total_amount"), "19.47");
  EXPECT_EQ(field(id, "status"), "PENDING");
  EXPECT_EQ(field(id, "kitchen_notes"), "allergy: nuts");
  EXPECT_EQ(field(id, "table_number"), "1");
}

TEST_F(SqlOrders, RefusesLinesThatBreakTheRules) {
  // The two flags lead to different refusals: an unavailable item is reported as sold out, while
  // an inactive one is reported as not found, just like an item of another store.
  admin().rows("UPDATE public.items SET is_available = false WHERE id = $1", {item("Onion Rings")});
  admin().rows("UPDATE public.items SET is_active = false WHERE id = $1", {item("Side Salad")});
  admin().rows("UPDATE public.modifier_options SET is_active = false WHERE id = $1", {option("Burger Extras", "Jalapeños")});
  // Required outweighs a minimum of 0: the console applies the same rule before sending.
  admin().rows("UPDATE public.modifier_groups SET min_selections = 0 WHERE merchant_id = $1 AND name = 'Combo Drink'",
               {store_.merchant_id});
  // Made from the same template, so its items look like this store's own and only the id gives
  // them away.
  const Store other = new_store();
  const std::string foreign_item =
      admin().text("SELECT id FROM public.items WHERE merchant_id = $1 LIMIT 1", {other.merchant_id});
  const std::string size = option("Combo Size", "Regular"), drink = option("Combo Drink", "Cola");
  const std::string extra = option("Burger Extras", "Bacon");

  struct Case {
    const char* what;
    Json lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no lines", Json::array(), "No items"},
      {"not a list", Json::object(), "No items"},
      {"zero quantity", Json::array({line("French Fries", 0)}), "Line 1: quantity must be a whole number from 1 to 999"},
      {"too many", Json::array({line("French Fries", 1000)}), "Line 1: quantity must be a whole number from 1 to 999"},
      {"fraction", Json::array({{{"item_id", item("French Fries")}, {"quantity", 1.5}}}),
       "Line 1: quantity must be a whole number from 1 to 999"},
      {"quantity as text", Json::array({{{"item_id", item("French Fries")}, {"quantity", "2"}}}),
       "Line 1: quantity must be a whole number from 1 to 999"},
      {"bad item id", Json::array({{{"item_id", "1; DROP TABLE orders"}, {"quantity", 1}}}),
       "Line 1: missing or invalid item_id"},
      {"another store's item", Json::array({{{"item_id", foreign_item}, {"quantity", 1}}}), "Line 1: item not found"},
      {"removed item", Json::array({line("French Fries", 1), line("Side Salad", 1)}), "Line 2: item not found"},
      {"sold out", Json::array({line("Onion Rings", 1)}), "\"Onion Rings\" is sold out"},
      {"required group with a minimum of 0 missing", Json::array({line("Classic Burger Combo", 1, {size})}),
       "Please select at least 1 option(s) for \"Combo Drink\"."},
      {"two in a single-choice group",
       Json::array({line("Classic Burger Combo", 1, {size, drink, option("Combo Drink", "Iced Tea")})}),
       "Please select no more than 1 option(s) for \"Combo Drink\"."},
      {"over a group's maximum",
       Json::array({line("Chicken Nuggets (8 pc)", 1, {option("Dipping Sauce", "Ketchup"), option("Dipping Sauce", "BBQ"),
                                                       option("Dipping Sauce", "Ranch")})}),
       "Please select no more than 2 option(s) for \"Dipping Sauce\"."},
      {"the same option twice", Json::array({line("French Fries", 1), line("Classic Burger", 1, {extra, extra})}),
       "Line 2: an option was chosen twice"},
      {"option of a group not linked to the item", Json::array({line("French Fries", 1, {extra})}),
       "Line 1: an option is not available for \"French Fries\""},
      {"inactive option", Json::array({line("Classic Burger", 1, {option("Burger Extras", "Jalapeños")})}),
       "Line 1: an option is not available for \"Classic Burger\""},
      {"malformed modifiers", Json::array({{{"item_id", item("Classic Burger")}, {"quantity", 1}, {"modifiers", "bacon"}}}),
       "Line 1: modifiers must be a list"},
  };
  for (const auto& c : cases) {
    // All the cases share table 2. That works only because each one is refused; an accepted order
    // would occupy the table and show up in the counts below.
    const Json answer = order(table("2"), c.lines);
    EXPECT_FALSE(answer.value("success", true)) << c.what;
    EXPECT_EQ(answer.value("message", ""), c.message) << c.what;
  }
  // A refusal must undo the whole call. In the "removed item" case the first line is valid, yet
  // neither an order nor a change to the table's status may remain.
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.orders WHERE merchant_id = $1", {store_.merchant_id}), "0");
  EXPECT_EQ(admin().text("SELECT status FROM public.tables WHERE id = $1", {table("2")}), "AVAILABLE");
}

TEST_F(SqlOrders, LaterCallsAddRoundsUntilTheOrderIsPaid) {
  const std::string t = table("3");
  const Json first = order(t, Json::array({combo({option("Burger Extras", "Bacon")})}));
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  EXPECT_EQ(admin().text("SELECT status || ' ' || (current_session_id = $2::uuid)::text FROM public.tables WHERE id = $1",
                           {t, first["session_id"].get<std::string>()}),
            "ACTIVE true");
  EXPECT_EQ(field(first["order_id"].get<std::string>(), "subtotal"), "10.99");

  ASSERT_TRUE(status(first["order_id"].get<std::string>(), "CONFIRMED")["success"].get<bool>());
  const Json second = order(t, Json::array({line("French Fries", 2)}), "second round");
  EXPECT_EQ(second["order_id"].get<std::string>(), first["order_id"].get<std::string>());
  EXPECT_EQ(second["order_number"].get<std::string>(), first["order_number"].get<std::string>());
  EXPECT_EQ(second["submission_round"], 2);
  EXPECT_EQ(field(first["order_id"].get<std::string>(), "status"), "CONFIRMED");  // staff rounds are printed by the staff console
  EXPECT_EQ(field(first["order_id"].get<std::string>(), "subtotal"), "16.97");
  EXPECT_EQ(admin().text("SELECT string_agg(submission_round::text || '=' || round_number::text, ',' ORDER BY submission_round) "
                           "FROM public.order_items WHERE order_id = $1", {first["order_id"].get<std::string>()}),
            "1=1,2=2");

  ASSERT_TRUE(call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {first["order_id"].get<std::string>()})["success"]
                  .get<bool>());
  // The paid order ended the visit: the next party's order opens a visit of its own.
  const Json third = order(t, Json::array({line("French Fries", 1)}));
  EXPECT_NE(third["order_id"].get<std::string>(), first["order_id"].get<std::string>());
  EXPECT_NE(third["session_id"].get<std::string>(), first["session_id"].get<std::string>());
  EXPECT_EQ(third["submission_round"], 1);
}

TEST_F(SqlOrders, NumbersFollowTheStoresTimeZoneAndStyle) {
  // This zone is 14 hours ahead of UTC, so for much of the day its date is already the next one.
  // At 12:00 UTC it is 02:00 the following day there, and a number built from the UTC date would
  // not match.
  admin().rows("UPDATE public.merchants SET timezone = 'Pacific/Kiritimati' WHERE id = $1", {store_.merchant_id});
  const std::string local_day = admin().text("SELECT to_char(now() AT TIME ZONE 'Pacific/Kiritimati', 'YYYYMMDD')");
  const Json stamped = order(table("1"), Json::array({line("French Fries", 1)}));
  const std::string number = stamped["order_number"].get<std::string>();
  // The first 12 characters are the four of "VRL-" and the eight digits of the store's local day.
  // The full length is 21, which leaves nine characters after the date.
  EXPECT_EQ(number.substr(0, 12), "VRL-" + local_day);
  EXPECT_EQ(number.size(), 4u + 17u);
  EXPECT_EQ(field(stamped["order_id"].get<std::string>(), "replace(business_date::text, '-', '')"), local_day);

  admin().rows("UPDATE public.merchants SET order_number_type = 'SEQUENTIAL' WHERE id = $1", {store_.merchant_id});
  std::vector<std::string> numbers;
  // Each order needs its own table, since a repeat call on one table would only add a round and
  // return the same number. Counting starts at 1 although an order in the other style was already
  // placed that day.
  for (const char* t : {"2", "3", "4"}) numbers.push_back(order(table(t), Json::array({line("French Fries", 1)}))["order_number"].get<std::string>());
  EXPECT_EQ(numbers, (std::vector<std::string>{"VRL-" + local_day + "-1", "VRL-" + local_day + "-2",
                                                "VRL-" + local_day + "-3"}));
}

TEST_F(SqlOrders, TaxesFollowTheStoreAndAreRecomputedOnEveryChange) {
  // The two percentages are written in different ways: 0.0825 stands for 8.25 % and 2 stands for 2
  // %. Both forms have to be understood, next to a fixed amount.
  admin().rows("UPDATE public.merchants SET taxes = '[{\"name\":\"State\",\"type\":\"PERCENTAGE\",\"value\":0.0825},"
               "{\"name\":\"City\",\"type\":\"PERCENTAGE\",\"value\":2},{\"name\":\"Bag fee\",\"type\":\"FIXED\",\"value\":0.5}]' "
               "WHERE id = $1", {store_.merchant_id});
  const Json created = order(table("5"), Json::array({line("Apple Pie", 3), line("Hot Coffee", 1)}));
  const std::string id = created["order_id"].get<std::string>();
  // 3 x 1.99 + 1.79 = 7.76; 8.25 % = 0.6402 -> 0.64; 2 % = 0.1552 -> 0.16; fixed 0.50
  EXPECT_EQ(field(id, "subtotal"), "7.76");
  // Each tax is rounded to cents by itself before adding: 0.64 + 0.16 + 0.50 = 1.30, and 7.76 +
  // 1.30 = 9.06.
  EXPECT_EQ(field(id, "tax_amount"), "1.30");
  EXPECT_EQ(field(id, "total_amount"), "9.06");
  EXPECT_EQ(field(id, "(SELECT string_agg(t->>'name' || '=' || (t->>'amount'), ',') FROM jsonb_array_elements(tax_details) t)"),
            "State=0.64,City=0.16,Bag fee=0.50");

  // Staff may set preparation_status on a line directly, with no procedure involved, so the
  // database itself has to recompute the order's sums when a line changes.
  ASSERT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'CANCELLED' "
                                "WHERE order_id = $1 AND item_name = 'Apple Pie'", {id}).ok());
  EXPECT_EQ(field(id, "subtotal"), "1.79");
  EXPECT_EQ(field(id, "total_amount"), "2.48");  // 0.15 + 0.04 + 0.50

  // With every line cancelled the fixed bag fee goes as well, so the total is 0.00 and not 0.50.
  ASSERT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'CANCELLED' WHERE order_id = $1", {id}).ok());
  EXPECT_EQ(field(id, "total_amount"), "0.00");
}

TEST_F(SqlOrders, ServerFieldsCannotBeWrittenDirectly) {
  const std::string id = order(table("6"), Json::array({line("French Fries", 1)}))["order_id"];
  for (const char* change : {"total_amount = 0", "status = 'COMPLETED'", "paid = true", "order_number = 'X'", "terminal_due = 1",
                             "round_notes = '{\"1\": \"forged\"}'"}) {
    EXPECT_FALSE(as(store_.caller, std::string("UPDATE public.orders SET ") + change + " WHERE id = $1", {id}).ok()) << change;
  }
  EXPECT_FALSE(as(store_.caller, "UPDATE public.order_items SET unit_price = 0 WHERE order_id = $1", {id}).ok());
  EXPECT_FALSE(as(store_.caller, "INSERT INTO public.orders (merchant_id, order_number, business_date) "
                                 "VALUES ($1, 'VRL-1', current_date)", {store_.merchant_id}).ok());
  EXPECT_FALSE(as(store_.caller, "DELETE FROM public.orders WHERE id = $1", {id}).ok());
  EXPECT_TRUE(as(store_.caller, "UPDATE public.orders SET table_number = '6A' WHERE id = $1", {id}).ok());
  EXPECT_EQ(field(id, "total_amount"), "2.99");
}

TEST_F(SqlOrders, StatusChangesFollowTheLifecycleAndReplaysAreHarmless) {
  struct Case {
    std::vector<std::string> path;  // how the order is brought to its starting status
    std::string target;
    bool success;
  };
  // Asking for the status an order already has succeeds, so a repeated request does no harm. An
  // order can skip CONFIRMED on its way to COMPLETED, but it cannot go back to PENDING, and the
  // cases show no way from COMPLETED or CANCELLED to another status. SERVED is not a status the
  // procedure accepts.
  const std::vector<Case> cases = {
      {{}, "CONFIRMED", true},
      {{}, "COMPLETED", true},
      {{}, "CANCELLED", true},
      {{}, "PENDING", true},
      {{"CONFIRMED"}, "COMPLETED", true},
      {{"CONFIRMED"}, "CANCELLED", true},
      {{"CONFIRMED"}, "CONFIRMED", true},
      {{"CONFIRMED"}, "PENDING", false},
      {{"COMPLETED"}, "CONFIRMED", false},
      {{"COMPLETED"}, "CANCELLED", false},
      {{"COMPLETED"}, "COMPLETED", true},
      {{"CANCELLED"}, "CONFIRMED", false},
      {{"CANCELLED"}, "COMPLETED", false},
      {{}, "SERVED", false},
  };
  const std::string t = table("B1");
  for (const auto& c : cases) {
    // The cases share one table, and some leave their order open. Without the reset, the next call
    // would add a round to that order instead of creating a new one in PENDING.
    call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {t});
    const std::string id = order(t, Json::array({line("French Fries", 1)}))["order_id"];
    for (const auto& step : c.path) ASSERT_TRUE(status(id, step)["success"].get<bool>());
    const std::string before = field(id, "status");
    // CONFIRMED is sent in lower case with spaces around it, so these cases also check that the
    // procedure trims and upper-cases its input.
    const Json answer = status(id, c.target == "CONFIRMED" ? " confirmed " : c.target);
    EXPECT_EQ(answer["success"].get<bool>(), c.success) << before << " -> " << c.target << ": " << answer.dump();
    // Read from the table and not from the answer: a refused change has to leave the old status in
    // place.
    EXPECT_EQ(field(id, "status"), c.success ? c.target : before);
    if (!c.success) {
      EXPECT_FALSE(answer["message"].get<std::string>().empty());
    }
  }
  // An unknown id is answered with a message. Had the procedure raised an error, call() would have
  // failed the test.
  EXPECT_EQ(status("00000000-0000-4000-8000-000000000000", "CONFIRMED")["message"], "Order not found");
}

TEST_F(SqlOrders, CancelKeepsTheReasonAndRefusesFinishedOrders) {
  const std::string t = table("B2");
  const std::string id = order(t, Json::array({line("French Fries", 1)}))["order_id"];
  const char* cancel = "SELECT public.cancel_order($1::uuid, $2)";
  EXPECT_TRUE(call(store_.caller, cancel, {id, "guest left"})["success"].get<bool>());
  EXPECT_EQ(field(id, "status || ' ' || cancel_reason || ' ' || (cancelled_at IS NOT NULL)"), "CANCELLED guest left true");
  // The repeated cancel carries no reason. It has to succeed without replacing the reason stored
  // the first time.
  EXPECT_TRUE(call(store_.caller, cancel, {id, std::nullopt})["success"].get<bool>());  // redelivered
  EXPECT_EQ(field(id, "cancel_reason"), "guest left");

  const std::string paid = order(t, Json::array({line("French Fries", 1)}))["order_id"];
  // The table was not reset, so a different id shows that a cancelled order takes no further
  // rounds. Without this check the payment below could be testing the cancelled order.
  ASSERT_NE(paid, id);
  call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {paid});
  EXPECT_FALSE(call(store_.caller, cancel, {paid, std::nullopt})["success"].get<bool>());
  EXPECT_EQ(field(paid, "status"), "COMPLETED");
}

TEST_F(SqlOrders, PaymentRecordsTheMethodAndCompletesTheOrderOnce) {
  const std::string id = order(table("B3"), Json::array({line("Apple Pie", 2), line("Hot Coffee", 1)}))["order_id"];
  const char* pay = "SELECT public.process_order_payment($1::uuid, $2)";
  // An unknown method is turned away before anything is recorded, which leaves the order open for
  // the valid payment that follows.
  EXPECT_EQ(call(store_.caller, pay, {id, "BITCOIN"})["success"], false);
  EXPECT_EQ(field(id, "paid"), "false");

  // The method is sent in lower case and stored as QR_PAY. Two pies and a coffee make 2 x 1.99 +
  // 1.79 = 5.77.
  const Json paid = call(store_.caller, pay, {id, "qr_pay"});
  ASSERT_TRUE(paid["success"].get<bool>()) << paid.dump();
  EXPECT_EQ(paid["order"]["id"], id);
  EXPECT_EQ(paid["order"]["status"], "COMPLETED");
  EXPECT_EQ(paid["order"]["paid"], true);
  EXPECT_EQ(paid["order"]["order_items"].size(), 2u);
  // Compared as a number: the amount has to be a JSON number, since the string "5.77" would not be
  // equal to it.
  EXPECT_EQ(paid["order"]["total_amount"], 5.77);
  EXPECT_EQ(admin().text("SELECT method || ' ' || amount FROM public.payments WHERE order_id = $1", {id}), "QR_PAY 5.77");
  // total_sold goes up by the quantity on the line, here 2, and not by one per order.
  EXPECT_EQ(admin().text("SELECT total_sold FROM public.items WHERE id = $1", {item("Apple Pie")}), "2");

  // Trying again with another method must neither succeed nor add a second payment row.
  const Json again = call(store_.caller, pay, {id, "CASH"});
  EXPECT_FALSE(again["success"].get<bool>());
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.payments WHERE order_id = $1", {id}), "1");

  const std::string cancelled = order(table("B4"), Json::array({line("French Fries", 1)}))["order_id"];
  call(store_.caller, "SELECT public.cancel_order($1::uuid, NULL)", {cancelled});
  EXPECT_FALSE(call(store_.caller, pay, {cancelled, "CASH"})["success"].get<bool>());
}

TEST_F(SqlOrders, SharesSettleTheOrderOnceTheyCoverItsSubtotal) {
  admin().rows("UPDATE public.merchants SET taxes = '[{\"name\":\"VAT\",\"type\":\"PERCENTAGE\",\"value\":10}]' WHERE id = $1",
               {store_.merchant_id});
  const std::string id = order(table("B1"), Json::array({line("Apple Pie", 2), line("Hot Coffee", 1)}))["order_id"];
  ASSERT_EQ(field(id, "subtotal || '/' || total_amount"), "5.77/6.35");  // 3.98 + 1.79; 10 % of 5.77 -> 0.58
  const char* pay = "SELECT public.process_order_payment($1::uuid, 'SPLIT_BILL', $2::numeric, $3::numeric, $4::numeric, $5::numeric)";
  const char* payments = "SELECT count(*) || ':' || coalesce(sum(amount), 0) FROM public.payments WHERE order_id = $1";

  // share 2.88 carries floor(0.58 x 2.88 / 5.77) = 0.28 of the tax, tip on top
  const Json first = call(store_.caller, pay, {id, "3.16", "0", "0.50", "2.88"});
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  EXPECT_EQ(first["paid"], false);
  EXPECT_EQ(first["remaining"], 2.89);
  EXPECT_EQ(field(id, "status || ' ' || paid || ' ' || paid_base || ' ' || amount_paid"), "PENDING false 2.88 3.16");
  EXPECT_EQ(admin().text("SELECT concat_ws(' ', method, amount, share_base, tax_amount, discount, tip) FROM public.payments "
                         "WHERE order_id = $1", {id}), "SPLIT_BILL 3.16 2.88 0.28 0.00 0.50");

  struct Refused {
    const char* why;
    Params args;
  };
  for (const auto& c : std::vector<Refused>{
           {"amount differs from share + tax - discount", {id, "3.00", "0", "0", "2.89"}},
           {"share above what remains", {id, "5.50", "0", "0", "5.00"}},
           {"discount above what is due", {id, "0", "3.20", "0", "2.89"}},
           {"negative tip", {id, "3.18", "0", "-1", "2.89"}},
           {"a share in fractions of a cent", {id, "3.18", "0", "0", "2.885"}},
       }) {
    const Json refused = call(store_.caller, pay, c.args);
    EXPECT_FALSE(refused["success"].get<bool>()) << c.why;
    EXPECT_EQ(admin().text(payments, {id}), "1:3.16") << c.why;
    EXPECT_EQ(field(id, "paid_base"), "2.88") << c.why;
  }

  // the last share takes the tax the first left: 0.30
  const Json second = call(store_.caller, pay, {id, "3.01", "0.18", "0", "2.89"});
  ASSERT_TRUE(second["success"].get<bool>()) << second.dump();
  EXPECT_EQ(second["paid"], true);
  EXPECT_EQ(second["order"]["status"], "COMPLETED");
  EXPECT_EQ(field(id, "paid || ' ' || paid_base || ' ' || amount_paid"), "true 5.77 6.17");
  EXPECT_EQ(admin().text("SELECT total_sold FROM public.items WHERE id = $1", {item("Apple Pie")}), "2");

  const Json third = call(store_.caller, pay, {id, "0.11", "0", "0", "0.10"});
  EXPECT_FALSE(third["success"].get<bool>());
  EXPECT_EQ(admin().text(payments, {id}), "2:6.17");

  // The two-argument call still settles everything that remains.
  const std::string whole = order(table("B2"), Json::array({line("Hot Coffee", 1)}))["order_id"];
  ASSERT_TRUE(call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {whole})["success"].get<bool>());
  EXPECT_EQ(admin().text("SELECT concat_ws(' ', amount, share_base, tax_amount, discount, tip) FROM public.payments "
                         "WHERE order_id = $1", {whole}), "1.97 1.79 0.18 0.00 0.00");
}

TEST_F(SqlOrders, ALineCoveredByAPaymentCannotBePaidAgain) {
  const std::string id = order(table("6"), Json::array({line("Apple Pie", 2), line("Hot Coffee", 1)}))["order_id"];
  auto line_id = [&](const std::string& name) {
    return admin().text("SELECT id FROM public.order_items WHERE order_id = $1 AND item_name = $2", {id, name});
  };
  const std::string pie = line_id("Apple Pie");
  const std::string coffee = line_id("Hot Coffee");
  const char* pay = "SELECT public.process_order_payment($1::uuid, 'CASH', NULL, 0, 0, $2::numeric, $3::jsonb)";
  auto lines = [](const std::string& line, int quantity) { return Json::array({{{"id", line}, {"quantity", quantity}}}).dump(); };
  const char* marks = "SELECT string_agg(item_name || ':' || paid_quantity, ',' ORDER BY item_name) FROM public.order_items WHERE order_id = $1";

  // One of the two pies: its cost is the share.
  const Json first = call(store_.caller, pay, {id, std::nullopt, lines(pie, 1)});
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  EXPECT_EQ(first["payment"]["share"], 1.99);
  EXPECT_EQ(admin().text("SELECT lines->0->>'quantity' FROM public.payments WHERE order_id = $1", {id}), "1");

  struct Refused {
    const char* why;
    Params args;
  };
  for (const auto& c : std::vector<Refused>{
           {"more pies than are left", {id, std::nullopt, lines(pie, 2)}},
           {"a share other than what the lines cost", {id, "1.00", lines(coffee, 1)}},
           {"no lines", {id, std::nullopt, "[]"}},
           {"a line of another order", {id, std::nullopt, lines("00000000-0000-4000-8000-000000000000", 1)}},
       }) {
    const Json refused = call(store_.caller, pay, c.args);
    EXPECT_FALSE(refused["success"].get<bool>()) << c.why;
    EXPECT_EQ(admin().text(marks, {id}), "Apple Pie:1,Hot Coffee:0") << c.why;
  }

  ASSERT_TRUE(call(store_.caller, pay, {id, std::nullopt, lines(pie, 1)})["success"].get<bool>());
  const Json twice = call(store_.caller, pay, {id, std::nullopt, lines(pie, 1)});
  EXPECT_FALSE(twice["success"].get<bool>());
  EXPECT_EQ(twice["message"], "\"Apple Pie\" is already paid");
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.payments WHERE order_id = $1", {id}), "2");

  const Json last = call(store_.caller, pay, {id, std::nullopt, lines(coffee, 1)});
  ASSERT_TRUE(last["success"].get<bool>()) << last.dump();
  EXPECT_EQ(last["paid"], true);
  EXPECT_EQ(admin().text(marks, {id}), "Apple Pie:2,Hot Coffee:1");
  // Paid quantities are the server's alone.
  EXPECT_FALSE(as(store_.caller, "UPDATE public.order_items SET paid_quantity = 0 WHERE id = $1", {pie}).ok());
}

TEST_F(SqlOrders, APaidOrCancelledOrderEndsItsVisitAndFreesTheTable) {
  auto table_state = [&](const std::string& table_id) {
    return admin().text("SELECT status || ' ' || coalesce(current_session_id::text, 'none') FROM public.tables WHERE id = $1", {table_id});
  };
  auto session_of = [&](const std::string& order_id) { return field(order_id, "session_id"); };
  auto session_ended = [&](const std::string& session) {
    return admin().text("SELECT (ended_at IS NOT NULL)::text FROM public.table_sessions WHERE id = $1", {session});
  };
  const std::string paid_table = table("1");
  const std::string paid = order(paid_table, Json::array({line("Apple Pie", 1)}))["order_id"];
  ASSERT_EQ(table_state(paid_table), "ACTIVE " + session_of(paid));
  ASSERT_TRUE(call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {paid})["success"].get<bool>());
  EXPECT_EQ(table_state(paid_table), "AVAILABLE none");
  EXPECT_EQ(session_ended(session_of(paid)), "true");
  // The next party opens a visit of its own.
  const std::string next = order(paid_table, Json::array({line("Hot Coffee", 1)}))["order_id"];
  EXPECT_NE(session_of(next), session_of(paid));

  const std::string cancelled_table = table("2");
  const std::string cancelled = order(cancelled_table, Json::array({line("Apple Pie", 1)}))["order_id"];
  call(store_.caller, "SELECT public.cancel_order($1::uuid, NULL)", {cancelled});
  EXPECT_EQ(table_state(cancelled_table), "AVAILABLE none");

  // A share leaves the table to its guests until the order is paid.
  const std::string shared_table = table("3");
  const std::string shared = order(shared_table, Json::array({line("Apple Pie", 2)}))["order_id"];
  call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH', NULL, 0, 0, 1.99)", {shared});
  EXPECT_EQ(table_state(shared_table), "ACTIVE " + session_of(shared));
  call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {shared});
  EXPECT_EQ(table_state(shared_table), "AVAILABLE none");
}

TEST_F(SqlOrders, QuantitiesChangeOnlyOnOpenUnpaidOrders) {
  admin().rows("UPDATE public.merchants SET taxes = '[{\"name\":\"VAT\",\"type\":\"PERCENTAGE\",\"value\":10}]' WHERE id = $1",
               {store_.merchant_id});
  const char* set = "SELECT public.update_order_item_quantities($1::uuid, $2::jsonb)";
  const std::string id = order(table("1"), Json::array({line("Apple Pie", 2), line("Hot Coffee", 1)}))["order_id"];
  // Finds a line by its item name within one order, so it suits orders in which a name appears
  // once.
  auto line_id = [&](const std::string& order_id, const std::string& name) {
    return admin().text("SELECT id FROM public.order_items WHERE order_id = $1 AND item_name = $2", {order_id, name});
  };
  const std::string pie = line_id(id, "Apple Pie");
  const std::string coffee = line_id(id, "Hot Coffee");

  // Both lines change in one call. The line totals, the order's sums and the order in the answer
  // all have to follow the new quantities.
  const Json changed = call(store_.caller, set, {id, Json::array({{{"id", pie}, {"quantity", 3}}, {{"id", coffee}, {"quantity", 2}}}).dump()});
  ASSERT_TRUE(changed["success"].get<bool>()) << changed.dump();
  // 3 x 1.99 + 2 x 1.79 = 9.55; 10 % -> 0.96 (0.955)
  EXPECT_EQ(field(id, "subtotal || '/' || tax_amount || '/' || total_amount"), "9.55/0.96/10.51");
  EXPECT_EQ(changed["order"]["total_amount"], 10.51);
  EXPECT_EQ(admin().text("SELECT line_total FROM public.order_items WHERE id = $1", {pie}), "5.97");

  const Store other = new_store("e1b10000-0000-4000-a000-000000000001");
  // An order of the same store on another table. Its line is one the caller may change, so naming
  // it together with the first order's id tests only whether the line belongs to that order.
  const std::string elsewhere = order(table("2"), Json::array({line("Apple Pie", 1)}))["order_id"];
  const std::string foreign_line = line_id(elsewhere, "Apple Pie");
  const std::string with_cancelled = order(table("3"), Json::array({line("Apple Pie", 1), line("Hot Coffee", 1)}))["order_id"];
  ASSERT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'CANCELLED' "
                                "WHERE order_id = $1 AND item_name = 'Hot Coffee'", {with_cancelled}).ok());
  const std::string completed = order(table("4"), Json::array({line("Apple Pie", 1)}))["order_id"];
  status(completed, "COMPLETED");
  const std::string part_paid = order(table("5"), Json::array({line("Apple Pie", 2)}))["order_id"];
  // Pays a share of 1.99 out of a subtotal of 3.98. The order is still open, but money has been
  // taken against it, and that alone must block a change of quantities.
  call(store_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH', NULL, 0, 0, 1.99)", {part_paid});

  struct Refused {
    const char* why;
    Caller caller;
    std::string order_id;
    Json quantities;
  };
  // The quantity is a Json value, so 0, 1.5 and the text "2" reach the procedure with the type
  // they were written in.
  auto one = [](const std::string& line, const Json& quantity) { return Json::array({{{"id", line}, {"quantity", quantity}}}); };
  // A quantity of 0 is not a way to remove a line, and an empty list is refused as well. Naming a
  // line twice is refused instead of letting one of the two quantities win. The case with the
  // other store's caller uses a valid line and quantity, so the owner is the only thing wrong.
  for (const auto& c : std::vector<Refused>{
           {"quantity 0", store_.caller, id, one(pie, 0)},
           {"fractional quantity", store_.caller, id, one(pie, 1.5)},
           {"quantity as text", store_.caller, id, one(pie, "2")},
           {"a line of another order", store_.caller, id, one(foreign_line, 2)},
           {"the same line twice", store_.caller, id, Json::array({{{"id", pie}, {"quantity", 2}}, {{"id", pie}, {"quantity", 4}}})},
           {"a cancelled line", store_.caller, with_cancelled, one(line_id(with_cancelled, "Hot Coffee"), 2)},
           {"a completed order", store_.caller, completed, one(line_id(completed, "Apple Pie"), 2)},
           {"an order partly paid", store_.caller, part_paid, one(line_id(part_paid, "Apple Pie"), 3)},
           {"another store's order", other.caller, id, one(pie, 1)},
           {"no lines", store_.caller, id, Json::array()},
       }) {
    const Json refused = call(c.caller, set, {c.order_id, c.quantities.dump()});
    EXPECT_FALSE(refused["success"].get<bool>()) << c.why;
  }
  // After ten refusals the order still has the sums and quantities of the one accepted change.
  // "3,2" is pie then coffee, because the lines are sorted by name.
  EXPECT_EQ(field(id, "total_amount"), "10.51");
  EXPECT_EQ(admin().text("SELECT string_agg(quantity::text, ',' ORDER BY item_name) FROM public.order_items WHERE order_id = $1", {id}), "3,2");
  // One pie at 1.99 plus 0.20 tax, the rounded 0.199.
  EXPECT_EQ(field(completed, "total_amount"), "2.19");
  EXPECT_EQ(field(part_paid, "subtotal"), "3.98");
}

TEST_F(SqlOrders, PrintedRoundNeverGoesBack) {
  const std::string id = order(table("1"), Json::array({line("French Fries", 1)}))["order_id"];
  const char* printed = "SELECT public.update_order_last_printed_round($1::uuid, $2::integer)";
  EXPECT_EQ(call(store_.caller, printed, {id, "2"})["last_printed_round"], 2);
  // Reporting an older round is not an error: the answer keeps the higher value, so reports that
  // arrive late or out of order do no harm. A negative round, however, is refused.
  EXPECT_EQ(call(store_.caller, printed, {id, "1"})["last_printed_round"], 2);
  EXPECT_FALSE(call(store_.caller, printed, {id, "-1"})["success"].get<bool>());
  EXPECT_EQ(field(id, "last_printed_round"), "2");
}

TEST_F(SqlOrders, NoSaleIsLoggedOnlyForAnActiveDrawerPrinter) {
  const std::string& m = store_.merchant_id;
  // The flags are passed as text and cast in the SQL, because parameters are strings. The row is
  // inserted as superuser and its id returned.
  const auto printer = [&](const char* name, const char* drawer, const char* active) {
    return admin().text("INSERT INTO public.printers (merchant_id, name, opens_cash_drawer, is_active) "
                        "VALUES ($1, $2, $3::boolean, $4::boolean) RETURNING id", {m, name, drawer, active});
  };
  const std::string drawer = printer("Front", "true", "true");
  const char* no_sale = "SELECT public.record_no_sale($1::uuid)";
  // Each of these printers has exactly one flag wrong: the first is active but opens no drawer,
  // the second opens one but is inactive. Both get the same message.
  for (const std::string& refused : {printer("Kitchen", "false", "true"), printer("Old front", "true", "false")}) {
    const Json answer = call(store_.caller, no_sale, {refused});
    EXPECT_FALSE(answer["success"].get<bool>());
    EXPECT_EQ(answer["message"], "Printer does not open a cash drawer");
  }
  const Json logged = call(store_.caller, no_sale, {drawer});
  ASSERT_TRUE(logged["success"].get<bool>()) << logged.dump();
  // Only the printer id was sent, so the store and the user in the log row have to come from the
  // caller's claims.
  EXPECT_EQ(admin().text("SELECT merchant_id || ' ' || printer_id || ' ' || opened_by FROM public.no_sale_openings WHERE id = $1",
                         {logged["id"].get<std::string>()}),
            m + " " + drawer + " " + store_.user_id);
  // The log is the procedure's alone: staff can read it, never write or erase it.
  EXPECT_FALSE(as(store_.caller, "DELETE FROM public.no_sale_openings").ok());
  // A count of 1 also shows that the two refused printers left no entry behind.
  EXPECT_EQ(*as(store_.caller, "SELECT count(*) FROM public.no_sale_openings").rows.at(0)[0], "1");
}

TEST_F(SqlOrders, OnlyOneConsoleWinsAResumedRound) {
  const std::string id = order(table("1"), Json::array({line("French Fries", 1)}))["order_id"];
  const char* claim = "SELECT public.claim_printed_round($1::uuid, $2::integer, $3::uuid)";
  // Two fixed claim ids stand for two consoles. Both call with the same store's claims, so the
  // claim id is all that tells them apart.
  const std::string a = "a0000000-0000-4000-a000-00000000000a", b = "b0000000-0000-4000-a000-00000000000b";
  struct Step {
    const char* who;
    std::string claim_id;
    const char* round;
    bool won;
    int printed;
  };
  // The steps run in this order against one order, and each depends on those before it. A round
  // goes to the first claim id that asks for it. The same id wins it again, so a console can
  // resume after a crash, while another id loses. In the last step the first console still holds
  // round 1, yet last_printed_round stays at 2.
  const std::vector<Step> steps = {
      {"first console", a, "1", true, 1},
      {"second console, same round", b, "1", false, 1},
      {"first console again after its own crash", a, "1", true, 1},
      {"second console, a new round", b, "2", true, 2},
      {"first console, that round", a, "2", false, 2},
      {"first console, an older round", a, "1", true, 2},
  };
  for (const Step& step : steps) {
    const Json answer = call(store_.caller, claim, {id, step.round, step.claim_id});
    // Losing a round is a normal answer: success is true and won is false. Only invalid calls,
    // like those after the loop, give success false.
    ASSERT_TRUE(answer["success"].get<bool>()) << step.who << ": " << answer.dump();
    EXPECT_EQ(answer["won"].get<bool>(), step.won) << step.who;
    EXPECT_EQ(answer["last_printed_round"], step.printed) << step.who;
  }
  EXPECT_EQ(field(id, "last_printed_round"), "2");

  // A round recorded the ordinary way belongs to nobody's claim.
  call(store_.caller, "SELECT public.update_order_last_printed_round($1::uuid, 3)", {id});
  EXPECT_FALSE(call(store_.caller, claim, {id, "3", a})["won"].get<bool>());
  // Round 0 cannot be claimed, and neither can a round on another store's order. The final value
  // of 3 shows that the refused claim on round 4 did not move the counter.
  EXPECT_FALSE(call(store_.caller, claim, {id, "0", a})["success"].get<bool>());
  EXPECT_FALSE(call(new_store().caller, claim, {id, "4", b})["success"].get<bool>());
  EXPECT_EQ(field(id, "last_printed_round"), "3");
}

TEST_F(SqlOrders, TableResetEndsTheSessionAndFreesTheTable) {
  const std::string t = table("4");
  const Json created = order(t, Json::array({line("French Fries", 1)}));
  // The lock is set as superuser so that the reset has something to clear. The order is left
  // unpaid on purpose of the setup: the reset has to work while it is still open.
  admin().rows("UPDATE public.tables SET locked_at = now(), locked_by = $2 WHERE id = $1", {t, store_.user_id});
  const Json answer = call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {t});
  ASSERT_TRUE(answer["success"].get<bool>());
  EXPECT_EQ(admin().text("SELECT status || ' ' || (current_session_id IS NULL) || ' ' || (locked_at IS NULL) "
                           "|| ' ' || (locked_by IS NULL) FROM public.tables WHERE id = $1", {t}),
            "AVAILABLE true true true");
  // A bare boolean comes back from the server as "t", whereas the query above joins booleans into
  // text and gets "true".
  EXPECT_EQ(admin().text("SELECT ended_at IS NOT NULL FROM public.table_sessions WHERE id = $1",
                           {created["session_id"].get<std::string>()}),
            "t");
  // The reset ended the session, so the next order starts a new one. After a payment alone, the
  // table keeps its session.
  EXPECT_NE(order(t, Json::array({line("French Fries", 1)}))["session_id"].get<std::string>(), created["session_id"].get<std::string>());
}

}  // namespace
}  // namespace sqltest
