/*
 * Builds a `Catalog` by hand, so code that needs one can run without a database. Tables go in
 * first, then foreign keys and functions. The result is returned by value, so a caller may change
 * its own without touching another's.
 */
#pragma once
// A small fixed catalogue shaped like the console's schema, for planner tests and the fuzzer.
#include "query/catalog.hpp"

namespace vorel::query {

inline Catalog fixture_catalog() {
  Catalog c;
  // Covers the common case of a table keyed by `id`; tables that differ are corrected or added by
  // hand below.
  auto table = [&](const std::string& name, std::vector<Column> cols, bool anon = false) {
    Table t{name, std::move(cols), {"id"}, true, anon};
    c.tables[name] = t;
  };
  const Column id{"id", "uuid"};
  const Column merchant{"merchant_id", "uuid"};
  const Column created{"created_at", "timestamp with time zone", true};
  table("orders", {id, merchant, {"status", "text"}, {"total_amount", "numeric(12,2)"}, created,
                   {"tax_details", "jsonb", false, true}, {"session_id", "uuid"}});
  table("order_items", {id, {"order_id", "uuid"}, {"quantity", "integer"}, created});
  table("tables", {id, merchant, {"table_number", "text"}, {"current_session_id", "uuid"}});
  table("table_sessions", {id, {"table_id", "uuid"}, {"started_at", "timestamp with time zone", true}});
  table("item_modifier_groups", {{"item_id", "uuid"}, {"modifier_group_id", "uuid"}, {"sort_order", "integer"}});
  // This table has no `id` column, so the helper's key is replaced by the pair of columns.
  c.tables["item_modifier_groups"].primary_key = {"item_id", "modifier_group_id"};
  // Added without the helper, which would set the first flag to true.
  c.tables["secret_table"] = Table{"secret_table", {id}, {"id"}, false, false};
  // `tables` and `table_sessions` point at each other, so these two are joined by a key in either
  // direction, while order_items and orders have just one.
  c.foreign_keys = {{"order_items", {"order_id"}, "orders", {"id"}},
                    {"tables", {"current_session_id"}, "table_sessions", {"id"}},
                    {"table_sessions", {"table_id"}, "tables", {"id"}}};
  Function f{"update_order_status_safe", {{"p_order_id", "uuid"}, {"p_status", "text"}}, 0, true, false};
  c.functions.emplace(f.name, f);
  Function g{"apply_merchant_template",
             {{"p_template_id", "text"}, {"p_supported_languages", "text[]", false, true}, {"p_items", "jsonb", true}},
             2, true, false};
  c.functions.emplace(g.name, g);
  return c;
}

}  // namespace vorel::query
