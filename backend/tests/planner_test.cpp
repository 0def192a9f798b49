// JSON query → SQL and parameters, against a small fixed catalogue; and inputs that must be refused.
#include <gtest/gtest.h>

#include "query/planner.hpp"
#include "rpc/call.hpp"
#include "support/fixture_catalog.hpp"
#include "util/json_text.hpp"

namespace vorel::query {
namespace {

// Parsing and planning run in one expression, so a test through this helper catches a QueryError
// from either step. The row cap is fixed at 1000, which is why a select with no limit expects
// "1001" below and a limit of 1000000 is refused.
Statement plan_of(const std::string& json, Role role = Role::authenticated) {
  return plan(parse_query(std::string_view(json)), fixture_catalog(), role, Limits{1000});
}

// Expected select-list form of a timestamp column: UTC, microseconds, and a literal T and Z,
// aliased back to the column name. ORDER BY in the same statement still uses the raw column, so
// sorting works on the timestamp and not on this text. Being a std::string, it also lets the
// literals around it be joined with +.
const std::string kTs = "to_char(t0.\"created_at\" AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"') AS \"created_at\"";

// One query with the exact statement it must produce. The SQL is compared character by character,
// so a change of spacing, alias or parameter numbering in the planner has to be repeated here.
struct Case {
  const char* name;
  std::string query;
  std::string sql;
  // Values in placeholder order: the first entry is $1. They are written as text, and the casts in
  // the SQL give them their types. In the first case the three filters take $1 to $3 and the limit
  // of 30 comes last as $4.
  db::Params params;
};

// The bound limits carry meaning together with count(*). "single":"maybe" binds 2, so a second
// matching row shows up in the count, and a select without a limit binds 1000 + 1, so a count of
// 1001 tells that the cap was passed. Writes go through a CTE named w, and without "returning" the
// body is the text 'null' while count(*) still gives the affected rows. The upsert's single object
// is bound as a one-element array because json_populate_recordset expects an array.
TEST(Planner, ProducesTheExpectedStatements) {
  const std::vector<Case> cases = {
      {"select with filters, order and limit",
       R"({"table":"orders","columns":["id","created_at"],"where":[{"col":"merchant_id","op":"eq","value":"m1"},
           {"col":"status","op":"in","value":["PENDING","CONFIRMED"]},{"col":"total_amount","op":"gt","value":10}],
           "order":[{"col":"created_at","dir":"desc"}],"limit":30})",
       "SELECT coalesce(json_agg(r0), '[]'::json)::text, count(*) FROM (SELECT t0.\"id\" AS \"id\", " + kTs +
           " FROM public.\"orders\" t0 WHERE t0.\"merchant_id\" = $1::uuid AND t0.\"status\" = ANY(ARRAY(SELECT "
           "x::text FROM jsonb_array_elements_text($2::jsonb) x)) AND t0.\"total_amount\" > $3::numeric(12,2) "
           "ORDER BY t0.\"created_at\" DESC LIMIT $4::bigint) r0",
       {"m1", R"(["PENDING","CONFIRMED"])", "10", "30"}},
      {"embedded children, maybe-single",
       R"({"table":"orders","columns":["id"],"embed":[{"table":"order_items","columns":["quantity"]}],
           "where":[{"col":"id","op":"eq","value":"o1"}],"single":"maybe"})",
       "SELECT coalesce((json_agg(r0) -> 0)::text, 'null'), count(*) FROM (SELECT t0.\"id\" AS \"id\", (SELECT "
       "coalesce(json_agg(r1), '[]'::json) FROM (SELECT t1.\"quantity\" AS \"quantity\" FROM public.\"order_items\" t1 "
       "WHERE t1.\"order_id\" = t0.\"id\") r1) AS \"order_items\" FROM public.\"orders\" t0 WHERE t0.\"id\" = $1::uuid "
       "LIMIT $2::bigint) r0",
       {"o1", "2"}},
      {"count with is null",
       R"({"op":"count","table":"orders","where":[{"col":"session_id","op":"is","value":null}]})",
       "SELECT 'null', count(*) FROM public.\"orders\" t0 WHERE t0.\"session_id\" IS NULL", {}},
      {"select without limit fetches one row past the cap",
       R"({"table":"order_items","columns":["id"]})",
       "SELECT coalesce(json_agg(r0), '[]'::json)::text, count(*) FROM (SELECT t0.\"id\" AS \"id\" FROM "
       "public.\"order_items\" t0 LIMIT $1::bigint) r0",
       {"1001"}},
      {"update returning, json value",
       R"({"op":"update","table":"orders","values":{"status":"PAID","tax_details":[{"rate":5}]},
           "where":[{"col":"id","op":"eq","value":"o1"}],"returning":true,"columns":["id"]})",
       "WITH w AS (UPDATE public.\"orders\" AS t0 SET \"status\" = v.\"status\", \"tax_details\" = v.\"tax_details\" "
       "FROM json_populate_record(NULL::public.\"orders\", $1::json) v WHERE t0.\"id\" = $2::uuid RETURNING t0.*) SELECT "
       "coalesce(json_agg(r0), '[]'::json)::text, count(*) FROM (SELECT t0.\"id\" AS \"id\" FROM w t0) r0",
       {R"({"status":"PAID","tax_details":[{"rate":5}]})", "o1"}},
      {"upsert on a composite key",
       R"({"op":"upsert","table":"item_modifier_groups","values":{"item_id":"i","modifier_group_id":"g","sort_order":1},
           "on_conflict":["item_id","modifier_group_id"]})",
       "WITH w AS (INSERT INTO public.\"item_modifier_groups\" AS t0 (\"item_id\", \"modifier_group_id\", \"sort_order\") "
       "SELECT \"item_id\", \"modifier_group_id\", \"sort_order\" FROM json_populate_recordset(NULL::public."
       "\"item_modifier_groups\", $1::json) ON CONFLICT (\"item_id\", \"modifier_group_id\") DO UPDATE SET "
       "\"sort_order\" = EXCLUDED.\"sort_order\" RETURNING t0.*) SELECT 'null', count(*) FROM w",
       {R"([{"item_id":"i","modifier_group_id":"g","sort_order":1}])"}},
      {"delete",
       R"({"op":"delete","table":"order_items","where":[{"col":"order_id","op":"eq","value":"o1"}]})",
       "WITH w AS (DELETE FROM public.\"order_items\" AS t0 WHERE t0.\"order_id\" = $1::uuid RETURNING t0.*) SELECT "
       "'null', count(*) FROM w",
       {"o1"}},
      {"to-one embed named with via",
       R"({"table":"tables","columns":["id"],"embed":[{"table":"table_sessions","via":"current_session_id","columns":["id"]}],"limit":1})",
       "SELECT coalesce(json_agg(r0), '[]'::json)::text, count(*) FROM (SELECT t0.\"id\" AS \"id\", (SELECT "
       "row_to_json(r1) FROM (SELECT t1.\"id\" AS \"id\" FROM public.\"table_sessions\" t1 WHERE t1.\"id\" = "
       "t0.\"current_session_id\" LIMIT 1) r1) AS \"table_sessions\" FROM public.\"tables\" t0 LIMIT $1::bigint) r0",
       {"1"}},
  };
  for (const auto& c : cases) {
    // Adds the case name to failure messages, since the cases share the same two expectations.
    SCOPED_TRACE(c.name);
    const auto st = plan_of(c.query);
    // EXPECT and not ASSERT, so a mismatch here still lets the parameters and the remaining cases
    // be checked.
    EXPECT_EQ(st.sql, c.sql);
    EXPECT_EQ(st.params, c.params);
  }
}

TEST(Planner, RefusesHostileAndMalformedQueries) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"table":"orders\"; DROP TABLE orders; --"})", "not a valid name"},
      {R"({"table":"orders","columns":["id\" FROM pg_authid --"]})", "not a valid name"},
      {R"({"table":"pg_authid"})", "unknown table"},
      {R"({"table":"secret_table"})", "unknown table"},
      {R"({"table":"orders","columns":["password"]})", "unknown column"},
      {R"({"table":"orders","where":[{"col":"status","op":"like","value":"%"}]})", "unknown filter op"},
      {R"({"table":"orders","where":[{"col":"status","op":"eq","value":{"a":1}}]})", "must be a string"},
      {R"({"table":"orders","where":[{"col":"status","op":"in","value":"PENDING"}]})", "list of values"},
      {R"({"table":"orders","limit":1000000})", "above the maximum"},
      {R"({"table":"orders","limit":-1})", "non-negative"},
      {R"({"table":"orders","limit":"10; DROP"})", "non-negative"},
      {R"({"table":"orders","order":[{"col":"id","dir":"sideways"}]})", "asc"},
      {R"({"table":"orders","op":"drop"})", "unknown op"},
      {R"({"table":"orders","sql":"SELECT 1"})", "unknown key"},
      {R"({"table":"orders","op":"delete"})", "needs at least one where"},
      {R"({"table":"orders","op":"update","values":{"status":"X"}})", "needs at least one where"},
      {R"({"table":"orders","op":"insert","values":{"no_such":1}})", "unknown column"},
      {R"({"table":"orders","op":"insert","values":[]})", "empty"},
      {R"({"table":"orders","embed":[{"table":"tables"}]})", "no relationship"},
      {R"({"table":"tables","embed":[{"table":"table_sessions"}]})", "more than one relationship"},
      {R"({"table":"orders","embed":[{"table":"order_items","embed":[{"table":"orders","embed":[{"table":"order_items","embed":[{"table":"orders","embed":[{"table":"order_items"}]}]}]}]}]})", "too deeply"},
      {R"([1,2,3])", "JSON object"},
      {R"({"table":)", "not valid JSON"},
      {"", "not valid JSON"},
      {R"({"table":"orders"} {})", "not valid JSON"},
      {R"({"table":"orders",})", "not valid JSON"},
      {R"({"table" "orders"})", "not valid JSON"},
      {R"({"table":"orders","where":[{"col":"status","op":"eq","value":tru}]})", "not valid JSON"},
      {R"({"table":"orders","where":[{"col":"status","op":"in","value":["A",]}]})", "not valid JSON"},
      {R"({"op":"insert","table":"orders","values":{"status":"X",}})", "not valid JSON"},
      {R"({"op":"upsert","table":"orders","values":{"status":"X"},"on_conflict":[id]})", "not valid JSON"},
      {R"({"table":"\x"})", "not valid JSON"},
      {R"({"table":"\ud800"})", "not valid JSON"},
      {"{\"table\":\"\xff\"}", "not valid JSON"},
      {R"({"table":"orders","limit":1.5})", "non-negative"},
      {R"({"table":"orders","limit":123456789012345678901234})", "number out of range"},
      {R"({"table":"orders","where":[{"col":"status","value":"X"}]})", "op must be a string"},
      {R"({"table":"orders","order":[{"dir":"asc"}]})", "order column must be a string"},
      {R"({"columns":["id"]})", "table must be a string"},
  };
  for (const auto& [query, message] : cases) {
    SCOPED_TRACE(query);
    try {
      plan_of(query);
      ADD_FAILURE() << "accepted";
    } catch (const QueryError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(Planner, ReadsKeysAsJsonSpellsThemAndTheLastOfARepeatedKey) {
  EXPECT_EQ(plan_of(R"({"t\u0061ble":"order_items","columns":["id"],"limit":5})").sql,
            plan_of(R"({"table":"nope","table":"order_items","columns":["id"],"limit":1,"limit":5})").sql);
}

TEST(Planner, AnonymousCallersSeeOnlyTablesExposedToThem) {
  // The cases above plan selects on this same table as authenticated, so the role is what this
  // check turns on.
  EXPECT_THROW(plan_of(R"({"table":"orders"})", Role::anon), QueryError);
}

TEST(RpcCall, BindsNamedArgumentsWithTheirTypes) {
  const auto st = rpc::plan_call("apply_merchant_template",
                                 rpc::read_arguments(R"({"p_template_id":"t","p_supported_languages":["en-US","fr-FR"]})"),
                                 fixture_catalog(), Role::authenticated);
  EXPECT_EQ(st.sql,
            "SELECT coalesce(public.\"apply_merchant_template\"(\"p_template_id\" => $1::text, "
            "\"p_supported_languages\" => ARRAY(SELECT jsonb_array_elements_text($2::jsonb))::text[])::text, 'null'), 1");
  EXPECT_EQ(st.params, (db::Params{"t", R"(["en-US","fr-FR"])"}));
}

TEST(RpcCall, RefusesUnknownFunctionsArgumentsAndShapes) {
  const auto cat = fixture_catalog();
  auto refuse = [&](const std::string& name, const std::string& args, Role role = Role::authenticated) {
    EXPECT_THROW(rpc::plan_call(name, rpc::read_arguments(args), cat, role), QueryError) << name << " " << args;
  };
  refuse("pg_sleep", R"({})");
  refuse("update_order_status_safe\"; --", R"({})");
  refuse("update_order_status_safe", R"({"p_order_id":"o"})");                          // missing argument
  refuse("update_order_status_safe", R"({"p_order_id":"o","p_status":"X","p_x":1})");   // unknown argument
  refuse("update_order_status_safe", R"({"p_order_id":{"a":1},"p_status":"X"})");       // object for a scalar
  refuse("apply_merchant_template", R"({"p_template_id":"t","p_supported_languages":"en-US"})");
  refuse("update_order_status_safe", R"({"p_order_id":"o","p_status":"X"})", Role::anon);
  refuse("update_order_status_safe", R"([])");
}

TEST(RpcCall, ReadsEachArgumentAsSentAndRefusesMalformedBodies) {
  const auto args = rpc::read_arguments(R"({"p_a":"x\"y","p_b":[1, {"c":null}],"p_a":null,"p_c":-2.50})");
  EXPECT_EQ(rpc::read_arguments(R"({"p_a":"x\"y"})").values[0].second.text, "x\"y");
  using Kind = rpc::Value::Kind;
  EXPECT_EQ(args.values, (std::vector<std::pair<std::string, rpc::Value>>{
                             {"p_a", {Kind::null, ""}}, {"p_b", {Kind::list, R"([1,{"c":null}])"}}, {"p_c", {Kind::plain, "-2.5"}}}));
  EXPECT_TRUE(rpc::read_arguments("").values.empty());
  for (const std::string body : {R"({"p_order_id":"o",})", R"({"p_order_id":tru})", R"({"p_order_id":"o"} x)",
                                 R"({"p_items":[1,]})", R"({"p_items":{"a" 1}})", R"({"p_order_id":"\q"})", "{",
                                 "[1,"}) {
    EXPECT_THROW(rpc::read_arguments(body), vorel::util::InvalidJson) << body;
  }
  EXPECT_THROW(rpc::read_arguments(R"({"p_a":1e400})"), vorel::util::InvalidJson);
  const auto nested = [](int depth) { return "{\"p_a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}"; };
  EXPECT_NO_THROW(rpc::read_arguments(nested(vorel::util::kMaxJsonDepth)));
  EXPECT_THROW(rpc::read_arguments(nested(vorel::util::kMaxJsonDepth + 1)), vorel::util::JsonTooDeep);
}

}  // namespace
}  // namespace vorel::query
