// The closing report of a business day, the stamps of voids and cancelled lines it lists, and the
// kitchen screen's bump.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

const char* const kReport = "SELECT public.get_day_report($1::date)";
// $2 is the method, $3 the discount, $4 the tip and $5 the share to pay. A null $5 is what pay()
// sends when no share is given.
const char* const kPay = "SELECT public.process_order_payment($1::uuid, $2, NULL, $3::numeric, $4::numeric, $5::numeric)";

class SqlDayReport : public ::testing::Test {
 protected:
  // Each test gets a store of its own. The tax rule is set before any order or payment is made, so
  // it is in place for all of them.
  void SetUp() override {
    store_ = new_store();
    admin().rows("UPDATE public.merchants SET taxes = '[{\"name\":\"VAT\",\"type\":\"PERCENTAGE\",\"value\":10}]' WHERE id = $1",
                 {store_.merchant_id});
  }

  std::string order(const Store& store, const std::vector<std::pair<std::string, int>>& lines, int table_index = 0) {
    Json items = Json::array();
    for (const auto& [name, quantity] : lines) {
      items.push_back({{"item_id", admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2",
                                                {store.merchant_id, name})},
                       {"quantity", quantity}});
    }
    const std::string table = admin().text(
        "SELECT id FROM public.tables WHERE merchant_id = $1 ORDER BY table_number OFFSET $2 LIMIT 1",
        {store.merchant_id, std::to_string(table_index)});
    const Json answer = call(store.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {table, items.dump()});
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return answer.value("order_id", "");
  }
  void pay(const Store& store, const std::string& id, const std::string& method, const std::string& discount = "0",
           const std::string& tip = "0", const std::optional<std::string>& share = std::nullopt) {
    const Json answer = call(store.caller, kPay, {id, method, discount, tip, share});
    ASSERT_TRUE(answer.value("success", false)) << answer.dump();
  }
  std::string today(const Store& store) {
    return admin().text("SELECT (now() AT TIME ZONE timezone)::date::text FROM public.merchants WHERE id = $1", {store.merchant_id});
  }
  // The same figure summed straight from the payment rows, as text to the cent.
  std::string from_rows(const std::string& expression) {
    return admin().text("SELECT coalesce(sum(" + expression + "), 0)::numeric(12,2)::text FROM public.payments WHERE merchant_id = $1",
                        {store_.merchant_id});
  }
  static std::string cents(const Json& value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value.get<double>());
    return text;
  }

  Store store_;
};

TEST_F(SqlDayReport, TheDashboardCountsTheStoresBusinessDayAsTheReportDoes) {
  // Fourteen hours ahead of UTC, the store's day is another date than the server's for most hours.
  admin().rows("UPDATE public.merchants SET timezone = 'Pacific/Kiritimati' WHERE id = $1", {store_.merchant_id});
  const std::string done = order(store_, {{"Apple Pie", 1}});
  pay(store_, done, "CASH");
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'COMPLETED')", {done});
  const std::string confirmed = order(store_, {{"Hot Coffee", 1}}, 1);
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {confirmed});
  call(store_.caller, "SELECT public.cancel_order($1::uuid, NULL)", {order(store_, {{"French Fries", 1}}, 2)});
  order(store_, {{"Hot Coffee", 1}}, 3);
  const std::string yesterday = order(store_, {{"Apple Pie", 1}}, 4);
  admin().rows("UPDATE public.orders SET business_date = business_date - 1 WHERE id = $1", {yesterday});
  const Store other = new_store();
  order(other, {{"Classic Burger", 1}});

  const Json counts = call(store_.caller, "SELECT public.get_home_counts()", {});
  ASSERT_TRUE(counts.value("success", false)) << counts.dump();
  EXPECT_EQ(counts["business_date"], today(store_));
  const Json report = call(store_.caller, kReport, {today(store_)});
  for (const char* field : {"total", "completed", "cancelled"}) EXPECT_EQ(counts["today"][field], report["orders"][field]) << field;
  EXPECT_EQ(counts["today"]["total"], 4);
  EXPECT_EQ(counts["today"]["completed"], 1);
  EXPECT_EQ(counts["today"]["pending"], 1);
  EXPECT_EQ(counts["today"]["confirmed"], 1);
  EXPECT_EQ(counts["active_orders"], 3);  // yesterday's open order still waits
}

TEST_F(SqlDayReport, SumsMatchThePaymentRowsAndNeverCountAnotherStore) {
  const std::string first = order(store_, {{"Apple Pie", 2}, {"Hot Coffee", 1}});
  pay(store_, first, "CASH", "0.50", "1.00");
  const std::string second = order(store_, {{"French Fries", 3}});
  pay(store_, second, "QR_PAY", "0", "0.35");
  const std::string split = order(store_, {{"Classic Burger", 1}, {"Hot Coffee", 2}});
  // The shares of a split count under the methods they were paid with.
  pay(store_, split, "CASH", "0", "0.20", "4.00");
  pay(store_, split, "CREDIT_CARD", "0.10", "0");
  const std::string voided = order(store_, {{"Apple Pie", 1}});
  call(store_.caller, "SELECT public.cancel_order($1::uuid, 'wrong table')", {voided});
  const std::string open = order(store_, {{"Hot Coffee", 1}, {"French Fries", 1}});
  const std::string line = admin().text("SELECT id FROM public.order_items WHERE order_id = $1 AND item_name = 'French Fries'", {open});
  ASSERT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'CANCELLED' WHERE id = $1", {line}).ok());

  // Another store's busy day on the same date.
  const Store other = new_store();
  pay(other, order(other, {{"Classic Burger", 5}}), "CASH", "0", "9.00");
  call(other.caller, "SELECT public.cancel_order($1::uuid, NULL)", {order(other, {{"Apple Pie", 1}})});

  const Json report = call(store_.caller, kReport, {today(store_)});
  ASSERT_TRUE(report.value("success", false)) << report.dump();
  const Json& totals = report["totals"];
  EXPECT_EQ(totals["payments"], 4);
  EXPECT_EQ(cents(totals["net_sales"]), from_rows("share_base"));
  EXPECT_EQ(cents(totals["discounts"]), from_rows("discount"));
  EXPECT_EQ(cents(totals["discounts"]), "0.60");
  EXPECT_EQ(cents(totals["taxes"]), from_rows("tax_amount"));
  EXPECT_EQ(cents(totals["tips"]), "1.55");
  EXPECT_EQ(cents(totals["settled"]), from_rows("amount"));
  EXPECT_EQ(cents(totals["collected"]), from_rows("amount + tip"));

  double by_method = 0, by_category = 0, by_hour = 0;
  for (const auto& m : report["payments"]) by_method += m["amount"].get<double>();
  for (const auto& c : report["categories"]) by_category += c["amount"].get<double>();
  for (const auto& h : report["hours"]) by_hour += h["amount"].get<double>();
  EXPECT_EQ(report["payments"].size(), 3u);
  for (const auto& m : report["payments"]) {
    EXPECT_EQ(cents(m["amount"]), admin().text("SELECT sum(amount)::text FROM public.payments WHERE merchant_id = $1 AND method = $2",
                                               {store_.merchant_id, m["method"].get<std::string>()})) << m.dump();
  }
  EXPECT_EQ(cents(by_method), from_rows("amount"));
  EXPECT_EQ(cents(by_hour), from_rows("amount"));
  EXPECT_EQ(cents(by_category), from_rows("share_base"));
  EXPECT_EQ(report["hours"].size(), 24u);

  EXPECT_EQ(report["orders"], Json({{"total", 5}, {"completed", 3}, {"open", 1}, {"cancelled", 1}}));
  EXPECT_EQ(report["covers"], 4);  // a paid or voided order ends its table visit: each order not voided had its own
  const std::string email = admin().text("SELECT email FROM auth.users WHERE id = $1", {store_.user_id});
  ASSERT_EQ(report["voids"].size(), 1u);
  EXPECT_EQ(report["voids"][0]["order_id"], voided);
  EXPECT_EQ(report["voids"][0]["reason"], "wrong table");
  EXPECT_EQ(report["voids"][0]["by"], email);
  EXPECT_FALSE(report["voids"][0]["at"].is_null());
  ASSERT_EQ(report["cancelled_lines"].size(), 1u);
  EXPECT_EQ(report["cancelled_lines"][0]["item_name"], "French Fries");
  EXPECT_EQ(report["cancelled_lines"][0]["by"], email);
  EXPECT_FALSE(report["cancelled_lines"][0]["at"].is_null());

  const Json none = call(user(new_account(), std::nullopt), kReport, {today(store_)});
  EXPECT_FALSE(none.value("success", true));
}

// Cancelling a line by its status alone is accepted in the test above, so what is refused here is
// writing the name along with it.
TEST_F(SqlDayReport, StaffCannotForgeWhoCancelled) {
  const std::string id = order(store_, {{"Hot Coffee", 1}});
  const std::string line = admin().text("SELECT id FROM public.order_items WHERE order_id = $1", {id});
  const Outcome forged = as(store_.caller,
                            "UPDATE public.order_items SET preparation_status = 'CANCELLED', cancelled_by_name = 'someone else' "
                            "WHERE id = $1", {line});
  EXPECT_FALSE(forged.ok());
  EXPECT_FALSE(as(store_.caller, "UPDATE public.orders SET cancelled_by_name = 'someone else' WHERE id = $1", {id}).ok());
}

// A payment belongs to the day of its local date in the store's zone, daylight-saving changes included.
TEST_F(SqlDayReport, PaymentsCountOnTheirLocalBusinessDay) {
  // Times lie a minute or so either side of local midnight, where a wrong zone or offset moves the
  // payment to the neighbouring day.
  struct Case {
    const char* zone;
    const char* local_time;  // when the payment was taken, on the store's clock
    const char* day;         // the business day it counts on
    const char* other_day;   // the neighbouring day that must not count it
    int hour;
  };
  // Both Tokyo payments fall on 10 June in UTC (14:59 and 15:01), so grouping by UTC date would
  // merge them. On 1 November New York's day lasts 25 hours: midnight is 04:00 UTC, and 24 hours
  // later it is only 23:00 local time, so a day of fixed length would lose the 23:59 payment.
  const std::vector<Case> cases = {
      {"Asia/Tokyo", "2026-06-10 23:59", "2026-06-10", "2026-06-11", 23},
      {"Asia/Tokyo", "2026-06-11 00:01", "2026-06-11", "2026-06-10", 0},
      {"America/New_York", "2026-06-10 23:59", "2026-06-10", "2026-06-11", 23},
      {"America/New_York", "2026-06-11 00:01", "2026-06-11", "2026-06-10", 0},
      // clocks go forward at 02:00 on 8 March 2026 and back at 02:00 on 1 November 2026
      {"America/New_York", "2026-03-08 00:01", "2026-03-08", "2026-03-07", 0},
      {"America/New_York", "2026-03-08 23:59", "2026-03-08", "2026-03-09", 23},
      {"America/New_York", "2026-11-01 00:01", "2026-11-01", "2026-10-31", 0},
      {"America/New_York", "2026-11-01 23:59", "2026-11-01", "2026-11-02", 23},
  };
  const std::string id = order(store_, {{"Hot Coffee", 1}});
  for (const auto& c : cases) {
    const std::string label = std::string(c.zone) + " " + c.local_time;
    admin().rows("UPDATE public.merchants SET timezone = $2 WHERE id = $1", {store_.merchant_id, c.zone});
    // Clears the previous case's payment, so the expected count is exactly 1 and nothing is left
    // over on the neighbouring day.
    admin().rows("DELETE FROM public.payments WHERE merchant_id = $1", {store_.merchant_id});
    // AT TIME ZONE on a timestamp without zone reads it as that zone's wall clock and yields the
    // instant. The row is inserted directly because the test has to choose paid_at.
    admin().rows("INSERT INTO public.payments (merchant_id, order_id, method, amount, share_base, paid_at) "
                 "VALUES ($1, $2, 'CASH', 1.79, 1.79, $3::timestamp AT TIME ZONE $4)",
                 {store_.merchant_id, id, c.local_time, c.zone});
    const Json counted = call(store_.caller, kReport, {c.day});
    EXPECT_EQ(counted["totals"]["payments"], 1) << label;
    // Checks the hour as well as the day: 23:59 belongs at index 23 and 00:01 at index 0, also on
    // the days when the clocks change.
    EXPECT_EQ(cents(counted["hours"][c.hour]["amount"]), "1.79") << label;
    EXPECT_EQ(call(store_.caller, kReport, {c.other_day})["totals"]["payments"], 0) << label;
  }
}

TEST_F(SqlDayReport, BumpMarksOneRoundReadyForEveryConsole) {
  const std::string id = order(store_, {{"Hot Coffee", 1}});
  const char* bump = "SELECT public.bump_kitchen_round($1::uuid, $2::integer)";
  EXPECT_FALSE(call(store_.caller, bump, {id, "1"}).value("success", true));  // still PENDING
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {id});
  // The first order is still unpaid, so the same id comes back and the pies become round 2.
  ASSERT_EQ(order(store_, {{"Apple Pie", 2}}), id);  // a second round of the same table's order
  // Read after the second round was added, so that adding it cannot account for the change checked
  // below.
  const std::string before = admin().text("SELECT updated_at::text FROM public.orders WHERE id = $1", {id});

  const Store other = new_store();
  // Another store's caller is told the order does not exist, which does not reveal that the id is
  // real.
  EXPECT_EQ(call(other.caller, bump, {id, "1"}).value("message", ""), "Order not found");
  EXPECT_FALSE(call(store_.caller, bump, {id, "7"}).value("success", true));

  const Json bumped = call(store_.caller, bump, {id, "1"});
  ASSERT_TRUE(bumped.value("success", false)) << bumped.dump();
  // Gives one "round:status" entry per order line. Two pies are a single line with quantity 2, so
  // two entries are expected, and round 2 must stay PENDING.
  const char* states = "SELECT string_agg(submission_round || ':' || preparation_status, ',' ORDER BY submission_round) "
                       "FROM public.order_items WHERE order_id = $1";
  EXPECT_EQ(admin().text(states, {id}), "1:READY,2:PENDING");
  // The bump changes order lines, yet the order's own stamp must move as well, so a console that
  // watches orders can notice it.
  EXPECT_NE(admin().text("SELECT updated_at::text FROM public.orders WHERE id = $1", {id}), before);
  EXPECT_TRUE(call(store_.caller, bump, {id, "1"}).value("success", false));  // a repeated bump is harmless
}

}  // namespace
}  // namespace sqltest
