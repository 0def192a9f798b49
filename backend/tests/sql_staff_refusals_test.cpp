// Each refusal staff can meet answers its English text together with a stable code and the code's
// parameters, so the console words it in the reader's language.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sqltest {
namespace {

const char* const kStatus = "SELECT public.update_order_status_safe($1::uuid, $2)";
const char* const kQuantities = "SELECT public.update_order_item_quantities($1::uuid, $2::jsonb)";
const char* const kPay = "SELECT public.process_order_payment($1::uuid, $2, $3::numeric, $4::numeric, $5::numeric, $6::numeric, $7::jsonb)";
const char* const kMove = "SELECT public.move_table_order($1::uuid, $2::uuid)";
const char* const kMerge = "SELECT public.merge_table_orders($1::uuid, $2::uuid)";
const char* const kReset = "SELECT public.reset_my_store($1::uuid, 'Restaurant', 'en-US', $2::jsonb)";
const char* const kNewStore = "SELECT public.apply_merchant_template($1::uuid, 'Restaurant', 'en-US', '[\"en-US\"]', $2, $3)";
const char* const kUnknown = "00000000-0000-4000-a000-00000000dead";

class SqlStaffRefusals;

struct Case {
  const char* what;
  std::function<Json(SqlStaffRefusals&)> run;
  std::string message;
  std::string code;
  Json params = Json::object();
};

// A store whose burger costs 10.00 and fries 4.00, without taxes, so every amount in a refusal is known.
class SqlStaffRefusals : public ::testing::Test {
 protected:
  void fresh_store() {
    store_ = new_store("e1b10000-0000-4000-a000-000000000001");
    admin().rows("UPDATE public.merchants SET taxes = '[]' WHERE id = $1", {store_.merchant_id});
    admin().rows("UPDATE public.items SET base_price = CASE default_name WHEN 'Classic Burger' THEN 10 ELSE 4 END "
                 "WHERE merchant_id = $1 AND default_name IN ('Classic Burger', 'French Fries')", {store_.merchant_id});
  }

  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      fresh_store();
      const Json answer = c.run(*this);
      EXPECT_FALSE(answer.value("success", true)) << c.what << ": " << answer.dump();
      EXPECT_EQ(answer.value("message", ""), c.message) << c.what;
      EXPECT_EQ(answer.value("code", ""), c.code) << c.what;
      EXPECT_EQ(answer.value("params", Json()), c.params) << c.what;
    }
  }

 public:
  std::string table(const std::string& number) {
    return admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 AND table_number = $2",
                        {store_.merchant_id, number});
  }
  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2",
                        {store_.merchant_id, name});
  }
  Json create(const std::string& table_id, const Json& lines, const std::string& notes = "") {
    return call(store_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, $3)", {table_id, lines.dump(), notes});
  }
  // An open order at the table: burgers, and fries when asked.
  std::string order(const std::string& number = "1", int burgers = 1, bool fries = false) {
    Json lines = Json::array({{{"item_id", item("Classic Burger")}, {"quantity", burgers}}});
    if (fries) lines.push_back({{"item_id", item("French Fries")}, {"quantity", 1}});
    const Json answer = create(table(number), lines);
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return answer.value("order_id", "");
  }
  std::string burger_line(const std::string& order_id) {
    return admin().text("SELECT id FROM public.order_items WHERE order_id = $1 AND item_name = 'Classic Burger'", {order_id});
  }
  Json staff(const char* sql, const Params& params) { return call(store_.caller, sql, params); }
  Json status(const std::string& order_id, const std::string& to) { return staff(kStatus, {order_id, to}); }
  Json quantities(const std::string& order_id, const Json& entries) { return staff(kQuantities, {order_id, entries.dump()}); }
  Json pay(const std::string& order_id, const Params& figures = {}, const std::string& method = "CASH") {
    Params params = {order_id, method};
    params.insert(params.end(), figures.begin(), figures.end());
    params.resize(7);
    return staff(kPay, params);
  }
  Json lines_of(const std::string& line_id, int quantity) { return Json::array({{{"id", line_id}, {"quantity", quantity}}}); }
  Json pay_lines(const std::string& order_id, const Json& lines) { return pay(order_id, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, lines.dump()}); }
  Json amount_due(const std::string& order_id, const std::string& discount) {
    return Json::parse(admin().text("SELECT private.square_amount_due($1::uuid, $2::uuid, $3::numeric, 0)::text",
                                    {store_.merchant_id, order_id, discount}));
  }
  void cancel_line(const std::string& line_id) {
    admin().rows("UPDATE public.order_items SET preparation_status = 'CANCELLED' WHERE id = $1", {line_id});
  }
  void terminal_waits(const std::string& order_id, const std::string& amount) {
    admin().rows("SELECT private.square_checkout_started($1::uuid, $2::uuid, 'checkout-' || $2, $3::numeric, $3::numeric)",
                 {store_.merchant_id, order_id, amount});
  }
  Caller owner_without_store() { return user(new_account("No Store Yet"), std::nullopt); }

  Store store_;
};

TEST_F(SqlStaffRefusals, OrderStatusAndQuantityChanges) {
  check({
      {"an unknown status", [](auto& f) { return f.status(f.order(), "lost"); }, "Unknown order status \"LOST\"",
       "unknown_order_status", {{"status", "LOST"}}},
      {"an unknown order", [](auto& f) { return f.status(kUnknown, "CONFIRMED"); }, "Order not found", "order_not_found"},
      {"a cancelled order confirmed",
       [](auto& f) {
         const std::string id = f.order();
         f.staff("SELECT public.cancel_order($1::uuid)", {id});
         return f.status(id, "CONFIRMED");
       },
       "Cannot change an order from CANCELLED to CONFIRMED", "status_change_refused", {{"from", "CANCELLED"}, {"to", "CONFIRMED"}}},
      {"a completed order's quantities",
       [](auto& f) {
         const std::string id = f.order();
         f.status(id, "COMPLETED");
         return f.quantities(id, f.lines_of(f.burger_line(id), 2));
       },
       "Order completed or canceled, cannot edit.", "order_closed"},
      {"a partly paid order's quantities",
       [](auto& f) {
         const std::string id = f.order();
         f.pay(id, {std::nullopt, std::nullopt, std::nullopt, "5"});
         return f.quantities(id, f.lines_of(f.burger_line(id), 2));
       },
       "A paid order cannot be changed", "order_paid_locked"},
      {"no quantities", [](auto& f) { return f.quantities(f.order(), Json::array()); }, "No quantities", "no_quantities"},
      {"a line id that is none", [](auto& f) { return f.quantities(f.order(), f.lines_of("x", 1)); },
       "Line 1: missing, invalid or repeated line id", "line_id_invalid", {{"line", 1}}},
      {"a quantity of 0",
       [](auto& f) {
         const std::string id = f.order();
         return f.quantities(id, f.lines_of(f.burger_line(id), 0));
       },
       "Line 1: quantity must be a whole number from 1 to 999", "line_quantity_range", {{"line", 1}, {"n", 999}}},
      {"another order's line", [](auto& f) { return f.quantities(f.order(), f.lines_of(kUnknown, 1)); },
       "Line 1: not a line of this order", "line_not_in_order", {{"line", 1}}},
      {"a cancelled line",
       [](auto& f) {
         const std::string id = f.order("1", 1, true);
         f.cancel_line(f.burger_line(id));
         return f.quantities(id, f.lines_of(f.burger_line(id), 2));
       },
       "\"Classic Burger\" is cancelled and cannot be changed", "line_cancelled", {{"item", "Classic Burger"}}},
      {"a staff order for a removed table",
       [](auto& f) { return f.create(kUnknown, Json::array({{{"item_id", f.item("Classic Burger")}, {"quantity", 1}}})); },
       "Table not found", "table_not_found"},
      {"a staff order of 1000", [](auto& f) { return f.create(f.table("1"), Json::array({{{"item_id", f.item("Classic Burger")}, {"quantity", 1000}}})); },
       "Line 1: quantity must be a whole number from 1 to 999", "line_quantity_range", {{"line", 1}, {"n", 999}}},
      {"a course the store no longer has",
       [](auto& f) { return f.create(f.table("1"), Json::array({{{"item_id", f.item("Classic Burger")}, {"quantity", 1}, {"course_id", "nope"}}})); },
       "Line 1: \"nope\" is not one of this store's courses", "course_not_found", {{"line", 1}}},
      {"long kitchen notes",
       [](auto& f) { return f.create(f.table("1"), Json::array({{{"item_id", f.item("Classic Burger")}, {"quantity", 1}}}), std::string(1001, 'x')); },
       "Kitchen notes are limited to 1000 characters", "kitchen_notes_limit", {{"n", 1000}}},
  });
}

TEST_F(SqlStaffRefusals, Payments) {
  const auto none = std::nullopt;
  check({
      {"an unknown method", [](auto& f) { return f.pay(f.order(), {}, "BITCOIN"); }, "Unknown payment method \"BITCOIN\"",
       "unknown_payment_method", {{"method", "BITCOIN"}}},
      {"an unknown order", [](auto& f) { return f.pay(kUnknown); }, "Order not found", "order_not_found"},
      {"a cancelled order",
       [](auto& f) {
         const std::string id = f.order();
         f.staff("SELECT public.cancel_order($1::uuid)", {id});
         return f.pay(id);
       },
       "A cancelled order cannot be paid", "order_cancelled_unpaid"},
      {"a paid order",
       [](auto& f) {
         const std::string id = f.order();
         f.pay(id);
         return f.pay(id);
       },
       "This order is already paid", "order_already_paid"},
      {"a card waiting on the terminal",
       [](auto& f) {
         const std::string id = f.order();
         f.terminal_waits(id, "10");
         return f.pay(id);
       },
       "A terminal checkout is waiting for the card: cancel it before taking payment another way", "terminal_checkout_waiting"},
      {"a negative discount", [none](auto& f) { return f.pay(f.order(), {none, "-1"}); },
       "The discount must be an amount of at least 0 with at most two decimals", "discount_invalid"},
      {"a tip of a tenth of a cent", [none](auto& f) { return f.pay(f.order(), {none, none, "0.001"}); },
       "The tip must be an amount of at least 0 with at most two decimals", "tip_invalid"},
      {"a share of no lines", [](auto& f) { return f.pay_lines(f.order(), Json::array()); },
       "A share by lines names at least one line", "share_lines_empty"},
      {"a share's line id that is none", [](auto& f) { return f.pay_lines(f.order(), f.lines_of("x", 1)); },
       "Line 1: missing, invalid or repeated line id", "line_id_invalid", {{"line", 1}}},
      {"a share of another order's line", [](auto& f) { return f.pay_lines(f.order(), f.lines_of(kUnknown, 1)); },
       "Line 1: not a line of this order", "line_not_in_order", {{"line", 1}}},
      {"a share of a cancelled line",
       [](auto& f) {
         const std::string id = f.order("1", 1, true);
         f.cancel_line(f.burger_line(id));
         return f.pay_lines(id, f.lines_of(f.burger_line(id), 1));
       },
       "\"Classic Burger\" is cancelled and cannot be paid", "line_cancelled_unpaid", {{"item", "Classic Burger"}}},
      {"a share of 0 of a line",
       [](auto& f) {
         const std::string id = f.order();
         return f.pay_lines(id, f.lines_of(f.burger_line(id), 0));
       },
       "Line 1: quantity must be a whole number of at least 1", "line_quantity_invalid", {{"line", 1}}},
      {"a line paid twice",
       [](auto& f) {
         const std::string id = f.order("1", 1, true);
         f.pay_lines(id, f.lines_of(f.burger_line(id), 1));
         return f.pay_lines(id, f.lines_of(f.burger_line(id), 1));
       },
       "\"Classic Burger\" is already paid", "line_already_paid", {{"item", "Classic Burger"}}},
      {"more of a line than is left",
       [](auto& f) {
         const std::string id = f.order("1", 2, true);
         return f.pay_lines(id, f.lines_of(f.burger_line(id), 3));
       },
       "Only 2 of \"Classic Burger\" are left to pay", "line_quantity_left", {{"n", 2}, {"item", "Classic Burger"}}},
      {"a share that is not its lines' cost",
       [none](auto& f) {
         const std::string id = f.order("1", 1, true);
         return f.pay(id, {none, none, none, "1", f.lines_of(f.burger_line(id), 1).dump()});
       },
       "The share 1.00 is not the 10.00 its lines cost", "share_lines_mismatch", {{"amount", "1.00"}, {"due", "10.00"}}},
      {"a share above what remains", [none](auto& f) { return f.pay(f.order(), {none, none, none, "20"}); },
       "A share must be more than 0 and at most the 10.00 that remains", "share_out_of_range", {{"due", "10.00"}}},
      {"a discount above the amount due", [none](auto& f) { return f.pay(f.order(), {none, "11"}); },
       "The discount is more than the 10.00 due", "discount_over_due", {{"due", "10.00"}}},
      {"an amount the console got wrong", [](auto& f) { return f.pay(f.order(), {"9.99"}); },
       "The amount 9.99 does not match the 10.00 due", "amount_mismatch", {{"amount", "9.99"}, {"due", "10.00"}}},
      {"a second terminal amount",
       [](auto& f) {
         const std::string id = f.order();
         f.terminal_waits(id, "5");
         return f.amount_due(id, "0");
       },
       "A terminal checkout is already waiting for the card on this order", "terminal_checkout_pending"},
      {"a terminal discount above the amount due", [](auto& f) { return f.amount_due(f.order(), "11"); },
       "The discount is more than the 10.00 due", "discount_over_due", {{"due", "10.00"}}},
      {"a terminal push for a paid order",
       [](auto& f) {
         const std::string id = f.order();
         f.pay(id);
         return f.amount_due(id, "0");
       },
       "This order is already paid", "order_already_paid"},
      {"a drawer on a printer without one", [](auto& f) { return f.staff("SELECT public.record_no_sale($1::uuid)", {kUnknown}); },
       "Printer does not open a cash drawer", "printer_no_drawer"},
  });
}

TEST_F(SqlStaffRefusals, TableResetsMovesAndMerges) {
  check({
      {"a reset of an unknown table", [](auto& f) { return f.staff("SELECT public.reset_table_full($1::uuid)", {kUnknown}); },
       "Table not found", "table_not_found"},
      {"a move onto the same table", [](auto& f) { return f.staff(kMove, {f.table("1"), f.table("1")}); },
       "Choose another table", "choose_another_table"},
      {"a move from an unknown table", [](auto& f) { return f.staff(kMove, {kUnknown, f.table("2")}); },
       "Table not found", "table_not_found"},
      {"a move of an empty table", [](auto& f) { return f.staff(kMove, {f.table("1"), f.table("2")}); },
       "Table 1 has no open order to move", "table_nothing_to_move", {{"table", "1"}}},
      {"a move onto a seated table",
       [](auto& f) {
         f.order("1");
         f.order("2");
         return f.staff(kMove, {f.table("1"), f.table("2")});
       },
       "Table 2 is not free", "table_not_free", {{"table", "2"}}},
      {"a merge with the same table", [](auto& f) { return f.staff(kMerge, {f.table("1"), f.table("1")}); },
       "Choose another table", "choose_another_table"},
      {"a merge with an empty table",
       [](auto& f) {
         f.order("1");
         return f.staff(kMerge, {f.table("1"), f.table("2")});
       },
       "Table 2 has no open order", "table_no_open_order", {{"table", "2"}}},
      {"a merge with a partly paid order",
       [](auto& f) {
         f.order("1");
         f.pay(f.order("2", 1, true), {std::nullopt, std::nullopt, std::nullopt, "4"});
         return f.staff(kMerge, {f.table("1"), f.table("2")});
       },
       "Table 2 has a payment on its order; settle it before merging", "table_has_payment", {{"table", "2"}}},
  });
}

TEST_F(SqlStaffRefusals, KitchenBumpsFiresAndServes) {
  const char* bump = "SELECT public.bump_kitchen_round($1::uuid, $2)";
  const char* station = "SELECT public.bump_kitchen_station($1::uuid, $2, '')";
  const char* fire = "SELECT public.fire_course($1::uuid, 'mains')";
  const auto confirmed = [](SqlStaffRefusals& f) {
    const std::string id = f.order();
    f.status(id, "CONFIRMED");
    return id;
  };
  check({
      {"a bump of an unknown order", [bump](auto& f) { return f.staff(bump, {kUnknown, "1"}); }, "Order not found", "order_not_found"},
      {"a bump of a pending order", [bump](auto& f) { return f.staff(bump, {f.order(), "1"}); },
       "A pending order has nothing in the kitchen", "order_not_in_kitchen", {{"status", "PENDING"}}},
      {"a bump of a round the order lacks", [bump, confirmed](auto& f) { return f.staff(bump, {confirmed(f), "9"}); },
       "Round 9 is not part of this order", "round_not_in_order", {{"n", 9}}},
      {"a station's bump of a round it lacks", [station, confirmed](auto& f) { return f.staff(station, {confirmed(f), "9"}); },
       "Round 9 has nothing for this station", "round_not_for_station", {{"n", 9}}},
      {"a course fired on a pending order", [fire](auto& f) { return f.staff(fire, {f.order()}); },
       "A pending order cannot fire a course", "course_fire_status", {{"status", "PENDING"}}},
      {"a course with nothing held", [fire, confirmed](auto& f) { return f.staff(fire, {confirmed(f)}); },
       "Nothing of this course is held", "course_not_held"},
      {"serving an unknown order", [](auto& f) { return f.staff("SELECT public.serve_ready_lines($1::uuid)", {kUnknown}); },
       "Order not found", "order_not_found"},
      {"a printed round below 0", [](auto& f) { return f.staff("SELECT public.update_order_last_printed_round($1::uuid, -1)", {f.order()}); },
       "Invalid round", "invalid_round"},
  });
}

TEST_F(SqlStaffRefusals, StoreResetAndCreation) {
  check({
      {"a reset after the first week",
       [](auto& f) {
         admin().rows("UPDATE public.merchants SET created_at = now() - interval '8 days' WHERE id = $1", {f.store_.merchant_id});
         return f.staff(kReset, {kEmptyTemplate, "[\"en-US\"]"});
       },
       "This store was created more than 7 days ago and can no longer be reset. Please contact dantro support.",
       "store_reset_expired", {{"n", 7}}},
      {"a reset to an unknown template", [](auto& f) { return f.staff(kReset, {kUnknown, "[\"en-US\"]"}); },
       "Template not found", "template_not_found"},
      {"a reset without a template", [](auto& f) { return f.staff(kReset, {std::nullopt, "[\"en-US\"]"}); },
       "Missing templateId", "template_missing"},
      {"a reset to languages that are none", [](auto& f) { return f.staff(kReset, {kEmptyTemplate, "[\"not a code\"]"}); },
       "Supported languages must be a list of language codes", "languages_invalid"},
      {"a reset without a store", [](auto& f) { return call(f.owner_without_store(), kReset, {kEmptyTemplate, "[\"en-US\"]"}); },
       "No store to reset", "no_store_to_reset"},
      {"a second store", [](auto& f) { return f.staff(kNewStore, {kEmptyTemplate, "USD", "UTC"}); },
       "This account already has a store", "account_has_store"},
      {"an unknown currency", [](auto& f) { return call(f.owner_without_store(), kNewStore, {kEmptyTemplate, "EURO", "UTC"}); },
       "Unknown currency", "unknown_currency"},
      {"an unknown time zone", [](auto& f) { return call(f.owner_without_store(), kNewStore, {kEmptyTemplate, "EUR", "Mars/Base"}); },
       "Unknown time zone", "unknown_time_zone"},
  });
}

}  // namespace
}  // namespace sqltest
