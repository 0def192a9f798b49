// The data protocol over HTTP: reads with embedded rows, writes, refusals, idempotent replay, CORS,
// browser mode.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

// Holds one store for the whole suite and a fresh Api for each test. Orders and rows left by one
// test are visible to the next, so tests compare against what they created or counted themselves.
struct DataApi : ::testing::Test {
  // Runs once before the first test of the suite. The account lives behind a static pointer
  // because fixture objects are created and destroyed around each test.
  static void SetUpTestSuite() { store = new Account(Api().new_store("data")); }
  static void TearDownTestSuite() { delete store; }
  static Account* store;
  Api api;

  json first_table() {
    // In nlohmann's brace syntax the extra outer pair makes an array holding one object, the form
    // that order, where and embed take here. Sorting by table_number makes repeated calls pick the
    // same table.
    const auto r = api.query(store->token(), {{"table", "tables"}, {"columns", {"id"}}, {"limit", 1},
                                              {"order", {{{"col", "table_number"}}}}});
    return r.json()["data"][0];
  }
  json create_order(std::map<std::string, std::string> headers = {}) {
    // The item is looked up again on each call and the quantity is fixed at 2, which the tests
    // rely on to find the line and to repeat a request unchanged.
    const auto r = api.rpc(store->token(), "merchant_create_order",
                           {{"p_table_id", first_table()["id"]},
                            {"p_items", {{{"item_id", api.plain_item(store->token())["id"]}, {"quantity", 2}}}},
                            {"p_kitchen_notes", ""}},
                           std::move(headers));
    // Checks the transport only. The procedure reports its own refusal in the success field, which
    // callers check.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
};
Account* DataApi::store = nullptr;

TEST_F(DataApi, ReadsOrdersWithEmbeddedLinesAndWireTimestamps) {
  const json created = create_order();
  ASSERT_TRUE(created.value("success", false)) << created.dump();
  const auto r = api.query(store->token(), {{"table", "orders"},
                                            {"embed", {{{"table", "order_items"}}}},
                                            {"where", {{{"col", "merchant_id"}, {"op", "eq"}, {"value", store->merchant_id()}}}},
                                            {"order", {{{"col", "created_at"}, {"dir", "desc"}}}},
                                            {"limit", 30}});
  ASSERT_EQ(r.status, 200) << r.body;
  // The table's open order may already hold rounds from other tests of this program.
  const json orders = r.json()["data"];
  // Searches by the returned id instead of taking the first row, since other tests may have added
  // orders to this store.
  const auto found = std::find_if(orders.begin(), orders.end(), [&](const json& o) { return o["id"] == created["order_id"]; });
  ASSERT_NE(found, orders.end()) << r.body;
  const json& order = *found;
  ASSERT_FALSE(order["order_items"].empty());
  // Each embedded line must point back to the order it is nested in, which would fail if lines
  // were attached to the wrong parent.
  for (const auto& line : order["order_items"]) EXPECT_EQ(line["order_id"], order["id"]);
  EXPECT_NE(std::find_if(order["order_items"].begin(), order["order_items"].end(),
                         [](const json& line) { return line["quantity"] == 2; }),
            order["order_items"].end());
  EXPECT_TRUE(order["total_amount"].is_number());
  // Timestamps must have exactly six fractional digits and end in Z. The embedded rows are held to
  // the same form, as they might be rendered by another route than top-level columns.
  const std::regex wire(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)");
  EXPECT_TRUE(std::regex_match(order["created_at"].get<std::string>(), wire)) << order["created_at"];
  EXPECT_TRUE(std::regex_match(order["order_items"][0]["updated_at"].get<std::string>(), wire));
}

TEST_F(DataApi, SingleRowsAndCounts) {
  // A well-formed UUID that matches no merchant, so the query passes validation and finds nothing.
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  const json by_id = {{"table", "merchants"}, {"where", {{{"col", "id"}, {"op", "eq"}, {"value", missing}}}}};
  auto maybe = by_id;
  // With maybe, no row is an ordinary answer: status 200 and null data. With one, the same query
  // gives 406.
  maybe["single"] = "maybe";
  const auto none = api.query(store->token(), maybe);
  EXPECT_EQ(none.status, 200);
  EXPECT_TRUE(none.json()["data"].is_null());
  auto one = by_id;
  one["single"] = "one";
  EXPECT_EQ(api.query(store->token(), one).status, 406);
  // Only the value in the condition changes, so the row now found shows that the 406 came from the
  // empty result.
  one["where"][0]["value"] = store->merchant_id();
  const auto mine = api.query(store->token(), one);
  EXPECT_EQ(mine.json()["data"]["id"], store->merchant_id());

  // A count query returns the number without rows, so data is null. A new store is expected to
  // have at least 8 tables.
  const auto count = api.query(store->token(), {{"op", "count"}, {"table", "tables"}});
  EXPECT_TRUE(count.json()["data"].is_null());
  EXPECT_GE(count.json()["count"].get<int>(), 8);
  // The page is cut to 2 rows, yet count must equal the full number from the count query above:
  // the limit doesn't apply to it.
  const auto page = api.query(store->token(), {{"table", "tables"}, {"limit", 2}, {"count", "exact"}});
  EXPECT_EQ(page.json()["data"].size(), 2u);
  EXPECT_EQ(page.json()["count"], count.json()["count"]);
}

TEST_F(DataApi, WritesInsertUpdateUpsertDelete) {
  // Asking for a single row makes data an object here, while the update below omits it and gets an
  // array, hence the index 0 there.
  const auto ins = api.query(store->token(), {{"op", "insert"}, {"table", "categories"}, {"returning", true},
                                              {"single", "one"},
                                              {"values", {{"merchant_id", store->merchant_id()}, {"default_name", "Soups"}, {"sort_order", 99}}}});
  ASSERT_EQ(ins.status, 200) << ins.body;
  const std::string id = ins.json()["data"]["id"];
  const auto upd = api.query(store->token(), {{"op", "update"}, {"table", "categories"}, {"returning", true},
                                              {"values", {{"default_name", "Soups & stews"}}},
                                              {"where", {{{"col", "id"}, {"op", "eq"}, {"value", id}}}}});
  EXPECT_EQ(upd.json()["data"][0]["default_name"], "Soups & stews");
  // The timestamps have fixed width and the same zone, so comparing them as text orders them by
  // time. The update must move updated_at forward.
  EXPECT_GT(upd.json()["data"][0]["updated_at"].get<std::string>(), ins.json()["data"]["updated_at"].get<std::string>());
  // The first upsert finds no translation for this category and language and inserts one. The
  // second has the same pair of keys and must change that row.
  const auto tr = api.query(store->token(), {{"op", "upsert"}, {"table", "category_translations"},
                                             {"on_conflict", {"category_id", "language_code"}},
                                             {"values", {{"category_id", id}, {"language_code", "fr-FR"}, {"translated_name", "Soupes"}}}});
  EXPECT_EQ(tr.status, 200) << tr.body;
  const auto tr2 = api.query(store->token(), {{"op", "upsert"}, {"table", "category_translations"}, {"returning", true},
                                              {"on_conflict", {"category_id", "language_code"}},
                                              {"values", {{"category_id", id}, {"language_code", "fr-FR"}, {"translated_name", "Potages"}}}});
  EXPECT_EQ(tr2.json()["data"][0]["translated_name"], "Potages");
  EXPECT_EQ(tr2.json()["count"], 1);
  // The delete filters by category alone, so a count of 1 proves that the two upserts left a
  // single row.
  const auto del = api.query(store->token(), {{"op", "delete"}, {"table", "category_translations"},
                                              {"where", {{{"col", "category_id"}, {"op", "eq"}, {"value", id}}}}});
  EXPECT_EQ(del.json()["count"], 1);
}

TEST_F(DataApi, RefusalsAreStructured400s) {
  // Each query breaks a different rule: a table name with SQL in it, a system table, an unknown
  // column, a value of the wrong type, an oversized limit, and a delete without a condition.
  const std::vector<json> bad = {
      {{"table", "orders; DROP TABLE orders"}},
      {{"table", "pg_authid"}},
      {{"table", "orders"}, {"columns", {"nope"}}},
      {{"table", "orders"}, {"where", {{{"col", "id"}, {"op", "eq"}, {"value", "not-a-uuid"}}}}},
      {{"table", "orders"}, {"limit", 10000000}},
      {{"table", "orders"}, {"op", "delete"}},
  };
  for (const auto& q : bad) {
    const auto r = api.query(store->token(), q);
    EXPECT_EQ(r.status, 400) << q.dump() << " → " << r.body;
    // Refusals must keep the error shape that clients read, with a text message and the status
    // repeated in the body.
    EXPECT_TRUE(r.json()["error"]["message"].is_string());
    EXPECT_EQ(r.json()["error"]["status"], 400);
  }
  const auto anon = api.query("", {{"table", "orders"}});
  EXPECT_EQ(anon.status, 400) << "tables are not exposed to anonymous callers: " << anon.body;
  // A null body carries no query at all, and it must be refused with 400 like the malformed ones.
  EXPECT_EQ(api.call("POST", "/db/v1/query", nullptr, store->token(), {{"content-type", "application/json"}}).status, 400);
}

TEST_F(DataApi, ATriggersCodedRefusalCarriesItsCodeAndParameters) {
  create_order();
  const json table = first_table();
  const std::string number = api.query(store->token(), {{"table", "tables"}, {"columns", {"table_number"}}, {"single", "one"},
                                                        {"where", {{{"col", "id"}, {"op", "eq"}, {"value", table["id"]}}}}})
                                 .json()["data"]["table_number"];
  const auto r = api.query(store->token(), {{"op", "update"}, {"table", "tables"}, {"values", {{"status", "RESERVED"}}},
                                            {"where", {{{"col", "id"}, {"op", "eq"}, {"value", table["id"]}}}}});
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(r.json()["error"]["message"], "Table " + number + " has an open session and cannot be reserved");
  EXPECT_EQ(r.json()["error"]["details"], json({{"code", "table_in_use"}, {"params", {{"table", number}}}}));
  // An error without a code has no details.
  const auto plain = api.query(store->token(), {{"table", "orders"}, {"columns", {"nope"}}});
  EXPECT_FALSE(plain.json()["error"].contains("details")) << plain.body;
}

TEST_F(DataApi, IdempotencyKeyRunsACallOnce) {
  // The unique part keeps the key from matching one stored by an earlier run against the same
  // database.
  const std::string key = "entry-" + unique_email("idem");
  const json first = create_order({{"idempotency-key", key}});
  ASSERT_TRUE(first.value("success", false)) << first.dump();
  const std::string order_id = first.at("order_id");
  // Orders on one table may share an open order, so lines are counted relative to the first answer.
  const auto line_count = [&] {
    return api.query(store->token(), {{"op", "count"}, {"table", "order_items"},
                                      {"where", {{{"col", "order_id"}, {"op", "eq"}, {"value", order_id}}}}})
        .json()["count"]
        .get<int>();
  };
  // Taken after the first call and before the replay, so lines from earlier rounds on the same
  // order are already included.
  const int lines = line_count();
  ASSERT_GE(lines, 1);

  // Builds the request anew, so it matches only because the helper picks the same table and item
  // again. A different body under this key would not be a replay.
  const json replay = create_order({{"idempotency-key", key}});
  EXPECT_EQ(replay, first);
  EXPECT_EQ(line_count(), lines) << "the replay answered the stored result without running again";

  // The same key with another procedure is an error and not a replay; returning the stored order
  // here would answer the wrong question.
  const auto other = api.rpc(store->token(), "update_order_status_safe",
                             {{"p_order_id", order_id}, {"p_status", "CONFIRMED"}}, {{"idempotency-key", key}});
  EXPECT_EQ(other.status, 422) << "a key names one request: " << other.body;
  EXPECT_EQ(other.json()["error"]["code"], "idempotency_key_reused");

  const json fresh = create_order({{"idempotency-key", key + "-2"}});
  ASSERT_TRUE(fresh.value("success", false)) << fresh.dump();
  // A second run shows in one of two ways: a different order id, or the same open order with one
  // more line than before.
  EXPECT_TRUE(fresh["order_id"] != first["order_id"] || line_count() == lines + 1) << "a new key runs the call again";
}

TEST_F(DataApi, ProcedureRejectionsStayHttp200) {
  // The order id is well formed but unknown. The procedure runs and declines, so the answer is 200
  // with success false.
  const auto r = api.rpc(store->token(), "update_order_status_safe",
                         {{"p_order_id", "00000000-0000-4000-8000-000000000000"}, {"p_status", "COMPLETED"}});
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json()["success"], false);
  // An unknown procedure or parameter never gets as far as running, so these are request errors
  // with status 400.
  EXPECT_EQ(api.rpc(store->token(), "no_such_procedure", json::object()).status, 400);
  EXPECT_EQ(api.rpc(store->token(), "update_order_status_safe", {{"p_bogus", 1}}).status, 400);
}

TEST_F(DataApi, PreflightAndCorsHeaders) {
  HttpClient raw("127.0.0.1", shared_backend().port());
  // A preflight carries neither apikey nor token, and it must still succeed, because browsers send
  // it without them.
  const auto pre = raw.request("OPTIONS", "/db/v1/query", "", {{"origin", "vorel://app"},
                                                                {"access-control-request-method", "POST"}});
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(pre.headers.at("access-control-allow-origin"), "vorel://app");
  for (const char* h : {"apikey", "authorization", "content-type", "idempotency-key", "x-upsert", "cache-control"})
    EXPECT_NE(pre.headers.at("access-control-allow-headers").find(h), std::string::npos) << h;
  // Refusals need the origin header as well; without it a browser hides the 401 from the page.
  const auto err = raw.request("POST", "/db/v1/query", "{}", {{"origin", "http://x"}});
  EXPECT_EQ(err.status, 401);
  EXPECT_EQ(err.headers.at("access-control-allow-origin"), "http://x");
}

TEST(BrowserMode, ServesTheWebBuildWithItsOwnConfig) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("vorel-web-" + std::to_string(getpid()));
  fs::create_directories(root / "assets");
  std::ofstream(root / "index.html") << "<head><script>window.__DANTRO_CONFIG__ = {\n url: \"https://prod\",\n};</script></head>";
  std::ofstream(root / "assets" / "app.js") << "console.log(1)";
  {
    BackendProcess server(std::map<std::string, std::string>{{"VOREL_WEB_ROOT", root.string()}});
    HttpClient c("127.0.0.1", server.port());
    const auto index = c.request("GET", "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("\"url\":\"" + server.url() + "\""), std::string::npos) << index.body;
    EXPECT_NE(index.body.find("\"anonKey\":\"" + stack_env().anon_key + "\""), std::string::npos);
    EXPECT_EQ(index.body.find("https://prod"), std::string::npos);
    EXPECT_EQ(c.request("GET", "/reset-password").body, index.body) << "client routes fall back to the page";
    const std::string policy = index.headers.at("content-security-policy");
    EXPECT_EQ(policy.rfind("default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-", 0), 0u) << policy;
    const std::string gateway = "ws://127.0.0.1:" + std::to_string(server.port());
    EXPECT_NE(policy.find("connect-src 'self' " + server.url() + " " + gateway + ";"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    const auto js = c.request("GET", "/assets/app.js");
    EXPECT_EQ(js.headers.at("content-type").rfind("text/javascript", 0), 0u);
    for (const auto* answer : {&index, &js}) {
      EXPECT_EQ(answer->headers.at("x-content-type-options"), "nosniff");
      EXPECT_EQ(answer->headers.at("referrer-policy"), "no-referrer");
    }
    const auto health = c.request("GET", "/health");
    EXPECT_EQ(health.headers.at("content-security-policy"),
              "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; sandbox");
    EXPECT_EQ(health.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(c.request("GET", "/assets/../../../etc/passwd").status, 400);
    EXPECT_EQ(c.request("GET", "/assets/%2e%2e/%2e%2e/etc/passwd").status, 400);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace vorel::test
