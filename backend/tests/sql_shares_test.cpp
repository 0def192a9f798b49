// Shares of an order paid through the payment procedure, case by case from the generated table the
// console's tests compute: every share's tax and amount must be the console's to the cent.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>
#include <vector>

namespace sqltest {
namespace {

std::string money(long long cents) {
  const std::string sign = cents < 0 ? "-" : "";
  const long long abs = cents < 0 ? -cents : cents;
  std::string fraction = std::to_string(abs % 100);
  return sign + std::to_string(abs / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

long long cents(const std::string& text) { return std::llround(std::stod(text) * 100); }

Json share_cases() {
  std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/backend/tests/data/share_cases.json");
  return Json::parse(in);
}

class SqlShares : public ::testing::Test {
 protected:
  void SetUp() override { store_ = new_store(kEmptyTemplate); }

  // An order with these lines, its totals computed by the server; answers its id and its lines' ids.
  std::pair<std::string, std::vector<std::string>> order_with(const Json& lines, int n) {
    const std::string id = admin().text(
        "INSERT INTO public.orders (merchant_id, order_number, business_date) VALUES ($1, $2, current_date) RETURNING id",
        {store_.merchant_id, "S" + std::to_string(n)});
    std::vector<std::string> ids;
    for (const Json& l : lines) {
      const double price = l["price"].get<double>();
      const int quantity = l["quantity"].get<int>();
      ids.push_back(admin().text(
          "INSERT INTO public.order_items (order_id, item_name, quantity, unit_price, line_total, submission_round, preparation_status) "
          "VALUES ($1, 'Dish', $2::integer, $3::numeric, $3::numeric * $2::integer, $4::integer, $5) RETURNING id",
          {id, std::to_string(quantity), money(std::llround(price * 100)), std::to_string(l["round"].get<int>()),
           l["cancelled"].get<bool>() ? "CANCELLED" : "PENDING"}));
    }
    admin().rows("SELECT private.recompute_order($1::uuid)", {id});
    return {id, ids};
  }

  Store store_;
};

TEST_F(SqlShares, EveryGeneratedShareIsChargedAsTheConsoleComputedIt) {
  const Json cases = share_cases();
  ASSERT_GT(cases.size(), 300u);
  const char* pay =
      "SELECT public.process_order_payment($1::uuid, 'CASH', $2::numeric, $3::numeric, $4::numeric, $5::numeric, $6::jsonb)";
  int n = 0;
  for (const Json& c : cases) {
    const std::string where = "case " + std::to_string(n) + ": " + c.dump();
    admin().rows("UPDATE public.merchants SET taxes = $2::jsonb WHERE id = $1", {store_.merchant_id, c["taxes"].dump()});
    const auto [id, line_ids] = order_with(c["lines"], n++);
    ASSERT_EQ(cents(admin().text("SELECT subtotal FROM public.orders WHERE id = $1", {id})), c["whole"]["base"].get<long long>()) << where;
    for (const Json& s : c["shares"]) {
      std::optional<std::string> covers;
      if (s["covers"].is_array()) {
        Json lines = Json::array();
        for (const Json& cover : s["covers"]) lines.push_back({{"id", line_ids.at(cover["line"].get<size_t>())}, {"quantity", cover["quantity"]}});
        covers = lines.dump();
      }
      const Json paid = call(store_.caller, pay,
                             {id, money(s["amount"]), money(s["discount"]), money(s["tip"]), money(s["base"]), covers});
      ASSERT_TRUE(paid["success"].get<bool>()) << paid.dump() << "\n" << where;
      EXPECT_EQ(std::llround(paid["payment"]["tax"].get<double>() * 100), s["tax"].get<long long>()) << where;
    }
    EXPECT_EQ(admin().text("SELECT paid FROM public.orders WHERE id = $1", {id}), "t") << where;
    const long long taken = cents(admin().text("SELECT sum(amount + discount) FROM public.payments WHERE order_id = $1", {id}));
    EXPECT_EQ(taken, c["whole"]["base"].get<long long>() + c["whole"]["tax"].get<long long>()) << where;
  }
}

}  // namespace
}  // namespace sqltest
