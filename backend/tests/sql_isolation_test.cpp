// Two stores side by side: nothing one store's token can read, write or call reaches the other.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

#include <map>

namespace sqltest {
namespace {

class SqlIsolation : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = new_store("e1b10000-0000-4000-a000-000000000001");
    b_ = new_store("e1b10000-0000-4000-a000-000000000002");
    const std::string& m = a_.merchant_id;
    auto first = [&](const std::string& sql) { return admin().text(sql, {m}); };
    rows_["merchants"] = m;
    rows_["categories"] = first("SELECT id FROM public.categories WHERE merchant_id = $1 LIMIT 1");
    rows_["items"] = first("SELECT id FROM public.items WHERE merchant_id = $1 AND default_name = 'French Fries'");
    rows_["modifier_groups"] = first("SELECT id FROM public.modifier_groups WHERE merchant_id = $1 LIMIT 1");
    rows_["modifier_options"] = first("SELECT o.id FROM public.modifier_options o JOIN public.modifier_groups g "
                                      "ON g.id = o.group_id WHERE g.merchant_id = $1 LIMIT 1");
    rows_["item_modifier_groups"] = first("SELECT l.id FROM public.item_modifier_groups l JOIN public.items i "
                                          "ON i.id = l.item_id WHERE i.merchant_id = $1 LIMIT 1");
    rows_["tables"] = first("SELECT id FROM public.tables WHERE merchant_id = $1 LIMIT 1");
    rows_["item_translations"] = first("INSERT INTO public.item_translations (item_id, language_code, translated_name) "
                                       "SELECT id, 'fr-FR', 'Frites' FROM public.items WHERE merchant_id = $1 LIMIT 1 RETURNING id");
    rows_["category_translations"] = first("INSERT INTO public.category_translations (category_id, language_code, translated_name) "
                                           "SELECT id, 'fr-FR', 'Menus' FROM public.categories WHERE merchant_id = $1 LIMIT 1 RETURNING id");
    rows_["printers"] = first("INSERT INTO public.printers (merchant_id, name, opens_cash_drawer) VALUES ($1, 'Front', true) RETURNING id");
    rows_["merchant_pos_integrations"] = first("INSERT INTO public.merchant_pos_integrations (merchant_id, provider, device_id) "
                                               "VALUES ($1, 'SQUARE', 'a-device') RETURNING id");
    const Json created = call(a_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')",
                              {rows_["tables"], Json::array({{{"item_id", rows_["items"]}, {"quantity", 1}}}).dump()});
    rows_["orders"] = created["order_id"].get<std::string>();
    rows_["table_sessions"] = created["session_id"].get<std::string>();
    rows_["order_items"] = first("SELECT i.id FROM public.order_items i JOIN public.orders o ON o.id = i.order_id "
                                 "WHERE o.merchant_id = $1 LIMIT 1");
    const std::string paid_table = first("SELECT id FROM public.tables WHERE merchant_id = $1 OFFSET 1 LIMIT 1");
    const Json paid = call(a_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')",
                           {paid_table, Json::array({{{"item_id", rows_["items"]}, {"quantity", 1}}}).dump()});
    call(a_.caller, "SELECT public.process_order_payment($1::uuid, 'CASH')", {paid["order_id"].get<std::string>()});
    rows_["payments"] = first("SELECT id FROM public.payments WHERE merchant_id = $1");
    rows_["overpayments"] = admin().text(
        "INSERT INTO public.overpayments (merchant_id, order_id, checkout_id, amount, reason) VALUES ($1, $2, 'ck-a', 1, 'late card') RETURNING id",
        {a_.merchant_id, paid["order_id"].get<std::string>()});
    rows_["no_sale_openings"] = call(a_.caller, "SELECT public.record_no_sale($1::uuid)", {rows_["printers"]})["id"].get<std::string>();
    const std::string token = first("SELECT qr_code_token FROM public.tables WHERE merchant_id = $1 LIMIT 1");
    rows_["service_requests"] = call(anonymous(), "SELECT public.diner_call_staff($1, 'WATER')", {token})["request_id"].get<std::string>();
  }

  // The table name is joined into the SQL because an identifier cannot be a bound parameter. Pass
  // only keys of rows_, since operator[] would add an empty entry for an unknown name. A deleted
  // row fails the test here, because text() needs a row.
  std::string stamp(const std::string& table) {
    return admin().text("SELECT updated_at::text FROM public." + table + " WHERE id = $1", {rows_[table]});
  }

  // a_ owns the rows under test and b_ is the outsider that tries to reach them.
  Store a_, b_;
  std::map<std::string, std::string> rows_;  // one row of store A in every merchant-owned table
};

// Compares the live catalogue with rows_, so a new ordinary table in the public schema fails here
// until SetUp records a row for it or the query excludes it by name. Relkind 'r' leaves out views
// and partitioned parent tables.
TEST_F(SqlIsolation, EveryMerchantTableIsCovered) {
  const auto tables = admin().rows(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = 'public' AND c.relkind = 'r' AND c.relname NOT IN ('merchant_templates', 'languages')");
  for (const auto& t : tables) EXPECT_EQ(rows_.count(*t[0]), 1u) << *t[0] << " has no isolation case";
}

// Each table gets the same query from four sides: the superuser and store A must count 1, store B
// and a user without a store must count 0. The counts of 1 give the zeros their meaning, since a
// missing row or a role that can read nothing at all could also lead to 0.
TEST_F(SqlIsolation, OtherStoresAndStorelessUsersSeeNoRows) {
  const Caller storeless = user(new_account(), std::nullopt);
  for (const auto& [table, id] : rows_) {
    EXPECT_EQ(admin().text("SELECT count(*) FROM public." + table + " WHERE id = $1", {id}), "1") << table;
    for (const Caller* caller : std::vector<const Caller*>{&b_.caller, &storeless}) {
      const Outcome seen = as(*caller, "SELECT count(*) FROM public." + table + " WHERE id = $1", {id});
      // Rows of another store must be filtered out silently, so the statement itself has to
      // succeed. Stopping here also keeps the next line from indexing the rows of a failed result.
      ASSERT_TRUE(seen.ok()) << table << ": " << seen.error;
      EXPECT_EQ(*seen.rows[0][0], "0") << table;
    }
    const Outcome own = as(a_.caller, "SELECT count(*) FROM public." + table + " WHERE id = $1", {id});
    EXPECT_EQ(*own.rows.at(0)[0], "1") << table;
  }
  // There is no id filter here. The sum is 0 only when all four counts are 0, so a visible row of
  // any store would show, not just the ones kept in rows_.
  const Outcome everything = as(storeless, "SELECT (SELECT count(*) FROM public.items) + (SELECT count(*) FROM public.orders) "
                                           "+ (SELECT count(*) FROM public.tables) + (SELECT count(*) FROM public.merchants)");
  EXPECT_EQ(*everything.rows.at(0)[0], "0");
}

TEST_F(SqlIsolation, OtherStoresCannotChangeOrDeleteRows) {
  for (const auto& [table, id] : rows_) {
    const std::string before = stamp(table);
    // The change sits in a CTE with RETURNING, so the outer count is the number of rows it
    // touched. An error and a count of 0 are both accepted as a refusal; a count of 1 means that B
    // reached A's row.
    for (const std::string& change :
         {"WITH c AS (UPDATE public." + table + " SET updated_at = now() WHERE id = $1 RETURNING 1) SELECT count(*) FROM c",
          "WITH c AS (DELETE FROM public." + table + " WHERE id = $1 RETURNING 1) SELECT count(*) FROM c"}) {
      const Outcome outcome = as(b_.caller, change, {id});
      if (outcome.ok()) {
        EXPECT_EQ(*outcome.rows[0][0], "0") << table << ": " << change;
      }
    }
    // Read as superuser after both attempts. An UPDATE that got through would have moved
    // updated_at to now(), and a DELETE would have left stamp() without a row.
    EXPECT_EQ(stamp(table), before) << table;
  }
}

// An error is the only accepted outcome here; touching no row is not enough. The statements fall
// into three kinds: rows written under A's store id, rows of B that refer to A's records, and
// existing rows of B moved to A or to A's category.
TEST_F(SqlIsolation, OtherStoresCannotWriteIntoOrPointAtAnotherStore) {
  const std::string& a = a_.merchant_id;
  // B's own item and group are paired with A's records below, so each link is tried with the
  // foreign end on either side. The lookup also shows that B has items, which gives the two UPDATE
  // statements at the end of the list rows to act on.
  const std::string b_item = admin().text("SELECT id FROM public.items WHERE merchant_id = $1 LIMIT 1", {b_.merchant_id});
  const std::string b_group = admin().text("SELECT id FROM public.modifier_groups WHERE merchant_id = $1 LIMIT 1", {b_.merchant_id});
  const std::vector<std::pair<std::string, Params>> writes = {
      {"INSERT INTO public.categories (merchant_id, default_name) VALUES ($1, 'x')", {a}},
      {"INSERT INTO public.items (merchant_id, default_name) VALUES ($1, 'x')", {a}},
      {"INSERT INTO public.items (merchant_id, default_name, category_id) VALUES ($1, 'x', $2)", {b_.merchant_id, rows_["categories"]}},
      {"INSERT INTO public.modifier_groups (merchant_id, name) VALUES ($1, 'x')", {a}},
      {"INSERT INTO public.modifier_options (group_id, name) VALUES ($1, 'x')", {rows_["modifier_groups"]}},
      {"INSERT INTO public.item_modifier_groups (item_id, modifier_group_id) VALUES ($1, $2)", {rows_["items"], b_group}},
      {"INSERT INTO public.item_modifier_groups (item_id, modifier_group_id) VALUES ($1, $2)", {b_item, rows_["modifier_groups"]}},
      {"INSERT INTO public.item_translations (item_id, language_code, translated_name) VALUES ($1, 'de-DE', 'x')", {rows_["items"]}},
      {"INSERT INTO public.category_translations (category_id, language_code, translated_name) VALUES ($1, 'de-DE', 'x')",
       {rows_["categories"]}},
      {"INSERT INTO public.tables (merchant_id, table_number) VALUES ($1, '99')", {a}},
      {"INSERT INTO public.printers (merchant_id, name) VALUES ($1, 'x')", {a}},
      {"INSERT INTO public.service_requests (merchant_id, request_type_code) VALUES ($1, 'REFILL_WATER')", {a}},
      {"INSERT INTO public.service_requests (merchant_id, table_id, request_type_code) VALUES ($1, $2, 'REFILL_WATER')",
       {b_.merchant_id, rows_["tables"]}},
      {"INSERT INTO public.merchant_pos_integrations (merchant_id, provider) VALUES ($1, 'SQUARE')", {a}},
      {"INSERT INTO public.no_sale_openings (merchant_id, opened_by) VALUES ($1, $2)", {a, a_.user_id}},
      {"UPDATE public.items SET merchant_id = $1 WHERE merchant_id = $2", {a, b_.merchant_id}},
      {"UPDATE public.items SET category_id = $1 WHERE merchant_id = $2", {rows_["categories"], b_.merchant_id}},
  };
  for (const auto& [sql, params] : writes) {
    EXPECT_FALSE(as(b_.caller, sql, params).ok()) << sql;
  }
}

TEST_F(SqlIsolation, ProceduresRefuseAnotherStoresRecords) {
  const std::string order = rows_["orders"];
  const std::string table = rows_["tables"];
  const std::vector<std::pair<std::string, Params>> calls = {
      {"SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')",
       {table, Json::array({{{"item_id", rows_["items"]}, {"quantity", 1}}}).dump()}},
      {"SELECT public.update_order_status_safe($1::uuid, 'CONFIRMED')", {order}},
      {"SELECT public.cancel_order($1::uuid, 'not yours')", {order}},
      {"SELECT public.process_order_payment($1::uuid, 'CASH')", {order}},
      {"SELECT public.update_order_last_printed_round($1::uuid, 5)", {order}},
      {"SELECT public.reset_table_full($1::uuid)", {table}},
      {"SELECT public.get_merchant_init_data($1::uuid)", {a_.user_id}},
      {"SELECT public.record_no_sale($1::uuid)", {rows_["printers"]}},
  };
  // One string captures the state of A's order and its table. It includes updated_at, so a write
  // that moves only the timestamp shows too. A null in any part would make the whole string null,
  // which text() does not accept.
  const std::string before = admin().text(
      "SELECT o.status || o.paid || o.last_printed_round || t.status || o.updated_at FROM public.orders o "
      "JOIN public.tables t ON t.id = o.table_id WHERE o.id = $1", {order});
  for (const auto& [sql, params] : calls) {
    // Refusals have to arrive as JSON, because call() fails the test when the procedure raises. An
    // answer without a success key is read as true and so fails the check as well.
    const Json answer = call(b_.caller, sql, params);
    EXPECT_FALSE(answer.value("success", true)) << sql << " -> " << answer.dump();
  }
  // B's own store item in A's table, and A's item at B's table, are both refused.
  const std::string b_table = admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 LIMIT 1", {b_.merchant_id});
  EXPECT_FALSE(call(b_.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')",
                    {b_table, Json::array({{{"item_id", rows_["items"]}, {"quantity", 1}}}).dump()})["success"].get<bool>());
  EXPECT_EQ(admin().text("SELECT o.status || o.paid || o.last_printed_round || t.status || o.updated_at FROM public.orders o "
                           "JOIN public.tables t ON t.id = o.table_id WHERE o.id = $1", {order}),
            before);

  // These procedures are given no store id, so they have to work out the store from the caller. B
  // must be told it is not connected although A has a SQUARE row, and B's disconnect and reset
  // must leave A's data as it was.
  EXPECT_FALSE(call(b_.caller, "SELECT public.get_my_pos_integration_status('SQUARE')")["connected"].get<bool>());
  call(b_.caller, "SELECT public.disconnect_my_pos_integration('SQUARE')");
  call(b_.caller, "SELECT public.reset_my_store($1::uuid, 'Restaurant', 'en-US', '[\"en-US\"]')", {kEmptyTemplate});
  EXPECT_TRUE(call(a_.caller, "SELECT public.get_my_pos_integration_status('SQUARE')")["connected"].get<bool>());
  // The two orders are the open one and the paid one from SetUp.
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.orders WHERE merchant_id = $1", {a_.merchant_id}), "2");
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active", {a_.merchant_id}), "25");
}

}  // namespace
}  // namespace sqltest
