// The table's shared cart: phones at one table add to one cart, and a send makes one round of it.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

#include <future>

namespace sqltest {
namespace {

constexpr const char* kPhoneA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kPhoneB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr const char* kChanged = "The table's cart changed meanwhile. Check it and send again.";

class SqlDinerCart : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = new_store("e1b10000-0000-4000-a000-000000000004");
    const auto rows = admin().rows(
        "SELECT id, qr_code_token FROM public.tables WHERE merchant_id = $1 AND table_number IN ('1', '2') "
        "ORDER BY table_number", {store_.merchant_id});
    table_ = *rows.at(0)[0];
    token_ = *rows.at(0)[1];
    other_token_ = *rows.at(1)[1];
  }
  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2", {store_.merchant_id, name});
  }
  std::string option(const std::string& group, const std::string& name) {
    return admin().text(
        "SELECT o.id FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id "
        "WHERE g.merchant_id = $1 AND g.name = $2 AND o.name = $3", {store_.merchant_id, group, name});
  }
  Json coffee(int quantity = 1, const std::string& note = "") {
    Json line = {{"item_id", item("Bottomless Coffee")}, {"quantity", quantity}};
    if (!note.empty()) line["special_instructions"] = note;
    return line;
  }
  // 10.99 + 1.50 + 0.75, in the order the store lists the options.
  Json breakfast() {
    return {{"item_id", item("Two-Egg Breakfast")}, {"quantity", 1},
            {"modifiers", Json::array({{{"option_ids", {option("Toast", "Biscuit"), option("Eggs", "Poached"),
                                                        option("Breakfast Meat", "Ham Steak")}}}})}};
  }
  Json add(const Json& line, const std::string& phone = kPhoneA, const std::optional<std::string>& session = std::nullopt,
           const Caller& caller = anonymous()) {
    return call(caller, "SELECT public.diner_cart_add($1, $2::jsonb, $3, $4::uuid)", {token_, line.dump(), phone, session});
  }
  Json set_quantity(const std::string& line, int quantity, const Caller& caller = anonymous()) {
    return call(caller, "SELECT public.diner_cart_set_quantity($1, $2::uuid, $3::integer)", {token_, line, std::to_string(quantity)});
  }
  Json send(const Json& cart, const std::string& leave_out = "{}") {
    return call(anonymous(), "SELECT public.diner_send_cart($1, $2::bigint, $3::uuid[])",
                {token_, cart["version"].dump(), leave_out});
  }
  std::string rounds() {
    return admin().text("SELECT count(DISTINCT (i.order_id, i.submission_round)) FROM public.order_items i "
                        "JOIN public.orders o ON o.id = i.order_id WHERE o.table_id = $1", {table_});
  }

  Store store_;
  std::string table_;
  std::string token_;
  std::string other_token_;
};

TEST_F(SqlDinerCart, PhonesShareOneCartAndASendMakesOneRoundOfIt) {
  const Json first = add(coffee(1, "black"));
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  const std::string session = first["session_id"];
  EXPECT_EQ(first["table_id"], table_);
  EXPECT_EQ(first["you"], 1);
  EXPECT_EQ(admin().text("SELECT status FROM public.tables WHERE id = $1", {table_}), "ACTIVE") << "the cart opened the session";

  // The same phone adding the same line adds to it; another phone's line stays its own.
  EXPECT_EQ(add(coffee(2, "black"), kPhoneA, session)["line_id"], first["line_id"]);
  const Json eggs = breakfast();
  const Json second = add(eggs, kPhoneB, session);
  ASSERT_TRUE(second["success"].get<bool>()) << second.dump();
  EXPECT_EQ(second["you"], 2);
  const Json third = add(coffee(1, "black"), kPhoneB, session);
  const Json cart = third["cart"];
  ASSERT_EQ(cart["lines"].size(), 3u) << cart.dump();
  EXPECT_EQ(cart["lines"][0]["quantity"], 3);
  EXPECT_EQ(cart["lines"][0]["phone"], 1);
  EXPECT_EQ(cart["lines"][1]["name"], "Two-Egg Breakfast");
  EXPECT_EQ(cart["lines"][1]["option_ids"].size(), 3u);
  EXPECT_EQ(cart["lines"][2]["phone"], 2);
  EXPECT_EQ(cart.dump().find(kPhoneA), std::string::npos) << "a phone's id never reaches the other phones";

  // Any phone changes or removes any line; removing a line already gone changes nothing.
  EXPECT_EQ(set_quantity(third["line_id"], 4)["cart"]["lines"][2]["quantity"], 4);
  const Json removed = set_quantity(third["line_id"], 0);
  EXPECT_EQ(removed["cart"]["lines"].size(), 2u);
  EXPECT_EQ(set_quantity(third["line_id"], 0)["cart"]["version"], removed["cart"]["version"]);
  EXPECT_EQ(set_quantity(third["line_id"], 2)["message"], "This line has left the cart: it was sent or removed.");
  EXPECT_EQ(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["cart"], removed["cart"]);

  const Json sent = send(removed["cart"]);
  ASSERT_TRUE(sent["success"].get<bool>()) << sent.dump();
  EXPECT_EQ(sent["cart"]["lines"].size(), 0u);
  EXPECT_EQ(admin().text("SELECT string_agg(item_name || ' x' || quantity || ' ' || coalesce(special_instructions, '-'), ', ' "
                         "ORDER BY created_at) FROM public.order_items WHERE order_id = $1", {sent["order_id"].get<std::string>()}),
            "Bottomless Coffee x3 black, Two-Egg Breakfast x1 -");
  EXPECT_EQ(admin().text("SELECT subtotal FROM public.orders WHERE id = $1", {sent["order_id"].get<std::string>()}), "21.61");

  // Sending the same cart again (a second phone's send of what it showed) sends nothing.
  EXPECT_EQ(send(removed["cart"])["message"], kChanged);
  EXPECT_EQ(send(sent["cart"])["message"], "The cart is empty.");
  EXPECT_EQ(rounds(), "1");
}

TEST_F(SqlDinerCart, ConcurrentSendsOfOneCartMakeOneRound) {
  const Json added = add(coffee(2));
  ASSERT_TRUE(added["success"].get<bool>()) << added.dump();
  const std::string version = added["cart"]["version"].dump();
  const auto send_on = [&](Connection& conn) {
    conn.run("BEGIN");
    conn.run("SET LOCAL ROLE vorel_anon");
    return conn.run("SELECT public.diner_send_cart($1, $2::bigint)", {token_, version});
  };
  Connection first = new_admin_connection(), second = new_admin_connection();
  const Outcome one = send_on(first);  // holds the table until it commits
  ASSERT_TRUE(one.ok()) << one.error;
  auto waiting = std::async(std::launch::async, [&] {
    Outcome two = send_on(second);
    second.run("COMMIT");
    return two;
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the second send waits";
  first.run("COMMIT");
  const Outcome two = waiting.get();
  ASSERT_TRUE(two.ok()) << two.error;
  EXPECT_TRUE(Json::parse(*one.rows[0][0])["success"].get<bool>()) << *one.rows[0][0];
  EXPECT_EQ(Json::parse(*two.rows[0][0])["message"], kChanged);
  EXPECT_EQ(rounds(), "1");
}

TEST_F(SqlDinerCart, EveryInputIsCheckedAndTheBoundsHold) {
  const Caller tight{"vorel_anon", {{"diner_limits", {{"lines_per_round", 2}, {"quantity_per_line", 5}, {"session_notes", 10}}}}};
  struct Case {
    const char* what;
    Json line;
    std::string phone;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown item", {{"item_id", "00000000-0000-4000-a000-000000000000"}, {"quantity", 1}}, kPhoneA, "Item not found"},
      {"no quantity", {{"item_id", item("Bottomless Coffee")}}, kPhoneA, "Quantity must be a whole number from 1 to 999"},
      {"required option", {{"item_id", item("Two-Egg Breakfast")}, {"quantity", 1}}, kPhoneA,
       "Please select at least 1 option(s) for \"Eggs\"."},
      {"control character", coffee(1, "hot\u202e"), kPhoneA,
       "The note may not contain control characters or text-direction marks"},
      {"bad phone", coffee(), "not-a-phone", "Invalid phone id"},
      {"over the quantity bound", coffee(6), kPhoneA, "A line may hold at most 5"},
      {"over the notes bound", coffee(1, "a very long note"), kPhoneA, "The notes of a table are limited to 10 characters"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add(c.line, c.phone, std::nullopt, tight)["message"], c.message) << c.what;
  }
  const std::string sold_out = item("Reuben");
  admin().rows("UPDATE public.items SET is_available = false WHERE id = $1", {sold_out});
  EXPECT_EQ(add({{"item_id", sold_out}, {"quantity", 1}})["message"], "\"Reuben\" is sold out");

  const Json one = add(coffee(), kPhoneA, std::nullopt, tight);
  EXPECT_EQ(add(coffee(5), kPhoneA, std::nullopt, tight)["cart"]["lines"][0]["quantity"], 5) << "a merged line stops at the bound";
  EXPECT_EQ(set_quantity(one["line_id"], 6, tight)["message"], "A line may hold at most 5");
  add(breakfast(), kPhoneA, std::nullopt, tight);
  EXPECT_EQ(add(coffee(1), kPhoneB, std::nullopt, tight)["message"], "The table's cart is limited to 2 lines");
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.service_requests WHERE table_id = $1 AND request_type_code = 'ORDER_ASSISTANCE'",
                         {table_}), "1") << "staff see the table that hit a bound";
}

TEST_F(SqlDinerCart, ALineNoLongerServedIsNamedAndTheRestCanGo) {
  const Json coffee_line = add(coffee());
  const Json meatloaf = add({{"item_id", item("Meatloaf Dinner")}, {"quantity", 1}}, kPhoneB);
  ASSERT_TRUE(meatloaf["success"].get<bool>()) << meatloaf.dump();
  admin().rows("UPDATE public.items SET is_available = false WHERE id = $1", {item("Meatloaf Dinner")});
  EXPECT_EQ(send(meatloaf["cart"])["message"], "No longer available: \"Meatloaf Dinner\"");
  EXPECT_EQ(rounds(), "0");
  const Json sent = send(meatloaf["cart"], "{" + meatloaf["line_id"].get<std::string>() + "}");
  ASSERT_TRUE(sent["success"].get<bool>()) << sent.dump();
  EXPECT_EQ(sent["cart"]["lines"].size(), 0u) << "the line left out leaves the cart with the round";
  EXPECT_EQ(admin().text("SELECT string_agg(item_name, ',') FROM public.order_items WHERE order_id = $1",
                         {sent["order_id"].get<std::string>()}), "Bottomless Coffee");
}

// A page of one session, or another table's, touches no other cart; after a reset the old page's cart
// is closed and a fresh scan finds an empty one.
TEST_F(SqlDinerCart, AnotherTableOrAnEndedSessionIsRefused) {
  const Json mine = add(coffee());
  const std::string session = mine["session_id"];
  const Json elsewhere = call(anonymous(), "SELECT public.diner_cart_set_quantity($1, $2::uuid, 0)",
                              {other_token_, mine["line_id"].get<std::string>()});
  ASSERT_TRUE(elsewhere["success"].get<bool>()) << elsewhere.dump();
  EXPECT_EQ(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["cart"]["lines"].size(), 1u)
      << "another table's page cannot remove this table's line";
  EXPECT_EQ(call(anonymous(), "SELECT public.diner_send_cart($1, $2::bigint)", {other_token_, mine["cart"]["version"].dump()})["message"],
            kChanged);

  ASSERT_TRUE(call(store_.caller, "SELECT public.reset_table_full($1::uuid)", {table_})["success"].get<bool>());
  const std::string ended = "This table's order has been closed. Scan the code on the table again to start a new order.";
  EXPECT_EQ(add(coffee(), kPhoneA, session)["message"], ended);
  EXPECT_EQ(call(anonymous(), "SELECT public.diner_send_cart($1, $2::bigint, '{}', $3::uuid)",
                 {token_, mine["cart"]["version"].dump(), session})["message"], ended);
  EXPECT_TRUE(call(anonymous(), "SELECT public.diner_get_table($1)", {token_})["cart"].is_null());
  EXPECT_EQ(admin().text("SELECT count(*) FROM private.cart_lines WHERE session_id = $1", {session}), "0")
      << "the ended session's cart went with it";
  const Json fresh = add(coffee());
  EXPECT_NE(fresh["session_id"], session);
  EXPECT_EQ(fresh["cart"]["lines"].size(), 1u);
  EXPECT_EQ(fresh["you"], 1);
  EXPECT_EQ(rounds(), "0");
}

}  // namespace
}  // namespace sqltest
