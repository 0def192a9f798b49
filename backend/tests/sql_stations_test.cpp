// Kitchen stations: the store's list, and the station each order line is routed to when it comes in.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

namespace sqltest {
namespace {

const char* const kStations = R"([{"id":"kitchen","name":"Kitchen"},{"id":"bar","name":"Bar\u001b"},{"id":"grill","name":"Grill"}])";

class SqlStations : public ::testing::Test {
 protected:
  void SetUp() override { store_ = new_store(); }

  std::string item(const std::string& name) {
    return admin().text("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = $2", {store_.merchant_id, name});
  }
  void category_of(const std::string& item_name, const std::optional<std::string>& station) {
    admin().rows("UPDATE public.categories SET station_id = $2 WHERE id = (SELECT category_id FROM public.items WHERE id = $1)",
                 {item(item_name), station});
  }
  // A staff order of one of each named item; answers "item:station" per line in the order given.
  std::string routed(const std::vector<std::string>& names) {
    Json items = Json::array();
    for (const auto& name : names) items.push_back({{"item_id", item(name)}, {"quantity", 1}});
    const std::string table = admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 ORDER BY table_number OFFSET $2 LIMIT 1",
                                           {store_.merchant_id, std::to_string(tables_used_++)});
    const Json answer = call(store_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')", {table, items.dump()});
    EXPECT_TRUE(answer.value("success", false)) << answer.dump();
    return admin().text(
        "SELECT string_agg(item_name || ':' || coalesce(station_id, '-') || '/' || coalesce(station_name, '-'), ',' ORDER BY created_at, item_name) "
        "FROM public.order_items WHERE order_id = $1", {answer.value("order_id", "")});
  }

  Store store_;
  int tables_used_ = 0;
};

TEST_F(SqlStations, TheStoresListIsKeptTidyAndBadEntriesAreRefused) {
  const Outcome saved = as(store_.caller, "UPDATE public.merchants SET stations = $1::jsonb WHERE id = $2 RETURNING stations::text",
                           {kStations, store_.merchant_id});
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(Json::parse(*saved.rows.at(0).at(0))[1]["name"], "Bar");
  for (const char* bad : {R"([{"id":"bar","name":"Bar"},{"id":"bar","name":"Bar 2"}])", R"([{"id":"","name":"Bar"}])",
                          R"([{"id":"bar","name":"  "}])", R"(["bar"])"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(as(store_.caller, "UPDATE public.merchants SET stations = $1::jsonb WHERE id = $2", {bad, store_.merchant_id}).ok());
  }
  EXPECT_EQ(Json::parse(admin().text("SELECT stations::text FROM public.merchants WHERE id = $1", {store_.merchant_id})).size(), 3u);
}

TEST_F(SqlStations, ALineGoesToItsItemsStationElseItsCategorysAndAStoreWithoutStationsToNone) {
  category_of("Classic Burger", "grill");
  category_of("Hot Coffee", "bar");
  // Without a list no station is known, whatever the menu names.
  EXPECT_EQ(routed({"Classic Burger", "Hot Coffee"}), "Classic Burger:-/-,Hot Coffee:-/-");

  admin().rows("UPDATE public.merchants SET stations = $1::jsonb WHERE id = $2", {kStations, store_.merchant_id});
  admin().rows("UPDATE public.items SET station_id = 'kitchen' WHERE id = $1", {item("Hot Coffee")});
  admin().rows("UPDATE public.items SET station_id = 'gone' WHERE id = $1", {item("French Fries")});
  category_of("French Fries", "grill");
  EXPECT_EQ(routed({"Classic Burger", "Hot Coffee", "French Fries"}),
            "Classic Burger:grill/Grill,French Fries:-/-,Hot Coffee:kitchen/Kitchen");

  // A renamed station: lines already ordered keep the name they were made under.
  const std::string before = routed({"Classic Burger"});
  admin().rows(R"(UPDATE public.merchants SET stations = '[{"id":"grill","name":"Charcoal"}]' WHERE id = $1)", {store_.merchant_id});
  EXPECT_EQ(before, "Classic Burger:grill/Grill");
  EXPECT_EQ(routed({"Classic Burger"}), "Classic Burger:grill/Charcoal");

  // The console may mark a line's state, never move it to another station.
  const std::string line = admin().text("SELECT i.id FROM public.order_items i JOIN public.orders o ON o.id = i.order_id "
                                        "WHERE o.merchant_id = $1 LIMIT 1", {store_.merchant_id});
  EXPECT_FALSE(as(store_.caller, "UPDATE public.order_items SET station_id = 'bar' WHERE id = $1", {line}).ok());
  EXPECT_TRUE(as(store_.caller, "UPDATE public.order_items SET preparation_status = 'READY' WHERE id = $1", {line}).ok());
}

TEST_F(SqlStations, AStationBumpsOnlyItsOwnPartOfARoundAndOnlyInItsOwnStore) {
  admin().rows("UPDATE public.merchants SET stations = $1::jsonb WHERE id = $2", {kStations, store_.merchant_id});
  category_of("Hot Coffee", "bar");
  routed({"Hot Coffee", "Classic Burger"});
  const std::string id = admin().text("SELECT id FROM public.orders WHERE merchant_id = $1", {store_.merchant_id});
  const char* bump = "SELECT public.bump_kitchen_station($1::uuid, 1, $2)";
  EXPECT_FALSE(call(store_.caller, bump, {id, "bar"}).value("success", true));  // still PENDING
  call(store_.caller, "SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {id});
  EXPECT_EQ(call(new_store().caller, bump, {id, "bar"}).value("message", ""), "Order not found");
  EXPECT_FALSE(call(store_.caller, bump, {id, "grill"}).value("success", true));

  const Json bumped = call(store_.caller, bump, {id, "bar"});
  ASSERT_TRUE(bumped.value("success", false)) << bumped.dump();
  const char* states = "SELECT string_agg(item_name || ':' || preparation_status, ',' ORDER BY item_name) FROM public.order_items WHERE order_id = $1";
  EXPECT_EQ(admin().text(states, {id}), "Classic Burger:PENDING,Hot Coffee:READY");
  EXPECT_TRUE(call(store_.caller, bump, {id, ""}).value("success", false));  // the part of no station
  EXPECT_EQ(admin().text(states, {id}), "Classic Burger:READY,Hot Coffee:READY");
}

}  // namespace
}  // namespace sqltest
