// Two stores side by side: neither can see or change the other's rows, through tables or procedures;
// and the database itself refuses to let the server's role step around row-level security.
#include <gtest/gtest.h>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/http_client.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

struct ExposedTable {
  std::string name;
  std::string key;  // first primary-key column
};

// Read from the catalog, so a new table that vorel_authenticated may select from is covered
// without editing a list. conkey[1] is the first column of the primary key; for a composite key
// the others are left out. relkind 'r' takes ordinary tables only.
std::vector<ExposedTable> exposed_tables() {
  db::Connection admin(stack_env().database_admin_url);
  const auto r = admin.exec(
      "SELECT c.relname, (SELECT a.attname FROM pg_constraint k JOIN pg_attribute a ON a.attrelid = k.conrelid "
      "AND a.attnum = k.conkey[1] WHERE k.conrelid = c.oid AND k.contype = 'p') "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = 'public' AND c.relkind = 'r' "
      "AND has_table_privilege('vorel_authenticated', c.oid, 'SELECT') ORDER BY 1");
  std::vector<ExposedTable> out;
  for (int i = 0; i < r.rows(); ++i) out.push_back({r.get(i, 0), r.get(i, 1)});
  return out;
}

// Tables every signed-in user may read.
bool shared_reference(const std::string& t) { return t == "merchant_templates" || t == "languages"; }

// The two accounts and store A's rows are made once and shared by the tests below. Those tests
// must therefore leave A's order pending and its table occupied, because others check for exactly
// that.
struct Isolation : ::testing::Test {
  static void SetUpTestSuite() {
    Api api;
    a = new Account(api.new_store("iso-a"));
    b = new Account(api.new_store("iso-b"));
    // Give store A some operational rows too: an order with a line, a service request, a printer.
    const auto table = api.query(a->token(), {{"table", "tables"}, {"limit", 1}}).json()["data"][0];
    const auto item = api.plain_item(a->token());
    // Besides giving A an order, this call is what takes the table out of AVAILABLE and opens the
    // session that later tests need.
    const auto order = api.rpc(a->token(), "merchant_create_order",
                               {{"p_table_id", table["id"]}, {"p_items", {{{"item_id", item["id"]}, {"quantity", 1}}}}});
    // A failed call leaves an empty id here and does not stop the setup; the tests that need the
    // order assert that it is not empty.
    a_order = new std::string(order.json().value("order_id", ""));
    a_table = new std::string(table["id"]);
    api.rpc("", "diner_call_staff", {{"p_token", table["qr_code_token"]}, {"p_request_type", "CALL_WAITER"}});
    api.query(a->token(), {{"op", "insert"}, {"table", "printers"},
                           {"values", {{"merchant_id", a->merchant_id()}, {"name", "Kitchen"}}}});
  }
  static void TearDownTestSuite() {
    delete a;
    delete b;
    delete a_order;
    delete a_table;
  }
  // Pointers, because the values can be made only once the suite's setup runs.
  static Account *a, *b;
  static std::string *a_order, *a_table;
  Api api;
};
Account* Isolation::a = nullptr;
Account* Isolation::b = nullptr;
std::string* Isolation::a_order = nullptr;
std::string* Isolation::a_table = nullptr;

// For each table, A lists its own keys, then B tries to count and delete rows by those very keys,
// and A counts them again. Using A's real keys means that a zero for B shows hidden rows and not a
// filter that matches nothing.
TEST_F(Isolation, NoExposedTableLeaksOrChangesTheOtherStoresRows) {
  ASSERT_FALSE(a_order->empty());
  const auto tables = exposed_tables();
  // This floor and the one at the end keep the test from passing on nothing, for example if the
  // catalog query found no tables or the stores held no rows.
  ASSERT_GE(tables.size(), 15u);
  int tables_with_rows = 0;
  for (const auto& t : tables) {
    if (shared_reference(t.name) || t.key.empty()) continue;
    SCOPED_TRACE(t.name);
    const auto mine = api.query(a->token(), {{"table", t.name}, {"columns", {t.key}}, {"limit", 1000}});
    ASSERT_EQ(mine.status, 200) << mine.body;
    const json rows = mine.json()["data"];
    json ids = json::array();
    for (const auto& row : rows) ids.push_back(row[t.key]);
    if (ids.empty()) continue;
    ++tables_with_rows;
    const json where = {{{"col", t.key}, {"op", "in"}, {"value", ids}}};
    EXPECT_EQ(api.query(b->token(), {{"op", "count"}, {"table", t.name}, {"where", where}}).json()["count"], 0);
    const auto del = api.query(b->token(), {{"op", "delete"}, {"table", t.name}, {"where", where}});
    // Either answer will do: no right to delete at all, or a delete that reaches no rows. The
    // default of -1 makes a reply without a count fail.
    EXPECT_TRUE(del.status == 403 || del.json().value("count", -1) == 0) << del.body;
    // Counted by A, because B's own view cannot tell a deleted row from a hidden one.
    EXPECT_EQ(api.query(a->token(), {{"op", "count"}, {"table", t.name}, {"where", where}}).json()["count"], ids.size());
  }
  EXPECT_GE(tables_with_rows, 10);
}

// Two kinds of refusal are expected. A new or changed row that would belong to A is an error
// (403), while an update aimed at A's existing row succeeds and touches 0 rows. PostgreSQL
// policies behave this way: rows that fail USING are skipped silently, rows that fail WITH CHECK
// raise an error.
TEST_F(Isolation, WritesIntoTheOtherStoreAreRefused) {
  const auto cat = api.query(b->token(), {{"op", "insert"}, {"table", "categories"},
                                          {"values", {{"merchant_id", a->merchant_id()}, {"default_name", "Intruder"}}}});
  EXPECT_EQ(cat.status, 403) << cat.body;
  const auto upd = api.query(b->token(), {{"op", "update"}, {"table", "merchants"}, {"values", {{"name", "Pwned"}}},
                                          {"where", {{{"col", "id"}, {"op", "eq"}, {"value", a->merchant_id()}}}}});
  EXPECT_EQ(upd.json()["count"], 0);
  const auto moved = api.query(b->token(), {{"op", "update"}, {"table", "tables"},
                                            {"values", {{"merchant_id", a->merchant_id()}}},
                                            {"where", {{{"col", "merchant_id"}, {"op", "eq"}, {"value", b->merchant_id()}}}}});
  EXPECT_EQ(moved.status, 403) << "rows cannot be handed over to another store: " << moved.body;
}

TEST_F(Isolation, ProceduresRefuseTheOtherStoresRows) {
  ASSERT_FALSE(a_order->empty());
  // Read with A's token before and after B's calls; the two snapshots must be equal, so a change
  // to the status or the session shows.
  const auto read_table = [&] {
    return api.query(a->token(), {{"table", "tables"}, {"single", "one"}, {"columns", {"status", "current_session_id"}},
                                  {"where", {{{"col", "id"}, {"op", "eq"}, {"value", *a_table}}}}})
        .json()["data"];
  };
  const json table_before = read_table();
  ASSERT_NE(table_before["status"], "AVAILABLE") << "a reset of the table would not show";
  ASSERT_FALSE(table_before["current_session_id"].is_null());

  const std::vector<std::pair<std::string, json>> calls = {
      {"update_order_status_safe", {{"p_order_id", *a_order}, {"p_status", "CONFIRMED"}}},
      {"cancel_order", {{"p_order_id", *a_order}, {"p_reason", "not yours"}}},
      {"process_order_payment", {{"p_order_id", *a_order}, {"p_method", "CASH"}}},
      {"update_order_last_printed_round", {{"p_order_id", *a_order}, {"p_round", 5}}},
      {"reset_table_full", {{"p_table_id", *a_table}}},
      {"merchant_create_order", {{"p_table_id", *a_table}, {"p_items", json::array({{{"item_id", *a_table}, {"quantity", 1}}})}}},
      {"get_merchant_init_data", {{"p_auth_user_id", a->user_id()}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    const auto r = api.rpc(b->token(), name, args);
    // A refusal may be an HTTP error or a 200 with success false. A missing success field counts
    // as true, so a reply that does not say it refused fails the test.
    EXPECT_TRUE(r.status != 200 || r.json().value("success", true) == false) << r.body;
  }
  const auto order = api.query(a->token(), {{"table", "orders"}, {"single", "one"},
                                            {"where", {{{"col", "id"}, {"op", "eq"}, {"value", *a_order}}}}});
  // B asked for CONFIRMED, a cancellation, a payment and round 5; a PENDING order with round 0
  // shows that none of them took effect.
  EXPECT_EQ(order.json()["data"]["status"], "PENDING");
  EXPECT_EQ(order.json()["data"]["last_printed_round"], 0);
  EXPECT_EQ(read_table(), table_before);
}

// A diner knows one table's code: it reaches that table's store and open session, and no other.
TEST_F(Isolation, DinersReachOnlyTheirTablesStoreAndSession) {
  // Returns the first table that matches the filter, read with its owner's token. An empty filter
  // takes any table of that owner.
  const auto code_of = [&](const Account& owner, const json& where) {
    return api.query(owner.token(), {{"table", "tables"}, {"columns", {"id", "qr_code_token"}}, {"where", where},
                                     {"limit", 1}}).json()["data"][0];
  };
  const std::string a_code = code_of(*a, {{{"col", "id"}, {"op", "eq"}, {"value", *a_table}}})["qr_code_token"];
  const std::string a_other_code = code_of(*a, {{{"col", "id"}, {"op", "neq"}, {"value", *a_table}}})["qr_code_token"];
  const std::string b_code = code_of(*b, json::array())["qr_code_token"];

  const auto seated = api.rpc("", "diner_get_table", {{"p_token", a_code}}).json();
  ASSERT_TRUE(seated.value("success", false)) << seated.dump();
  EXPECT_EQ(seated["merchant"]["id"], a->merchant_id());
  EXPECT_EQ(seated["order"]["id"], *a_order);
  const std::string session = seated["session_id"];

  // The session id is genuine in both cases and only the table code is wrong, so these show that a
  // session counts only together with its own table's code.
  const std::vector<std::pair<std::string, json>> refused = {
      {"another table's code with this session", {{"p_token", a_other_code}, {"p_session_id", session}}},
      {"another store's code with this session", {{"p_token", b_code}, {"p_session_id", session}}},
  };
  for (const auto& [what, args] : refused) {
    SCOPED_TRACE(what);
    const auto r = api.rpc("", "diner_get_order", args).json();
    EXPECT_FALSE(r.value("success", true)) << r.dump();
    // A refusal must not carry the order along in its body either.
    EXPECT_FALSE(r.contains("order")) << r.dump();
  }
  const auto item = api.plain_item(a->token());
  // B's code is valid here and the item exists, but in store A. The answer is "item not found", so
  // the lookup stays within the store that the code belongs to.
  const auto foreign_item = api.rpc("", "diner_submit_round",
                                    {{"p_token", b_code}, {"p_items", {{{"item_id", item["id"]}, {"quantity", 1}}}}}).json();
  EXPECT_EQ(foreign_item.value("message", ""), "Line 1: item not found") << foreign_item.dump();

  const std::string ticket = seated["live_ticket"];
  const auto as_bearer = api.query(ticket, {{"table", "orders"}, {"limit", 1}});
  EXPECT_EQ(as_bearer.status, 401) << "a diner's ticket is no key to the data API: " << as_bearer.body;
}

// Unknown codes are counted per address and in all; over either allowance unknown codes are refused,
// while valid codes (of the same store or another, from the same address) are served all along.
TEST(DinerCodes, GuessingIsCutOffAndValidCodesAreStillServed) {
  BackendProcess server(std::map<std::string, std::string>{{"VOREL_DINER_MISSES_PER_ADDRESS", "3"},
                                                           {"VOREL_DINER_MISSES_TOTAL", "5"}});
  Api api(server);
  const auto code_of = [&](const Account& store) {
    return api.query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"][0]["qr_code_token"].get<std::string>();
  };
  const auto store = Api().new_store("guess");
  const std::string code = code_of(store), elsewhere = code_of(Api().new_store("guess-other"));
  for (const std::string guess : {"VRaaaaaaaa", "VRbbbbbbbb", "VRcccccccc"}) {
    const auto r = api.rpc("", "diner_get_table", {{"p_token", guess}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json().value("message", ""), "Table not found");
  }
  for (int i = 0; i < 5; ++i) {
    const auto cut_off = api.rpc("", "diner_get_table", {{"p_token", "VRdddddddd"}});
    EXPECT_EQ(cut_off.status, 429) << cut_off.body;
    EXPECT_NE(cut_off.body.find("Too many unknown table codes"), std::string::npos) << cut_off.body;
    for (const auto& valid : {code, elsewhere}) {
      const auto served = api.rpc("", "diner_get_table", {{"p_token", valid}});
      EXPECT_EQ(served.status, 200) << served.body;
      EXPECT_TRUE(served.json().value("success", false)) << served.body;
    }
  }
  const auto round = api.rpc("", "diner_submit_round",
                             {{"p_token", code}, {"p_items", {{{"item_id", api.plain_item(store.token())["id"]}, {"quantity", 1}}}}});
  EXPECT_TRUE(round.json().value("success", false)) << "a valid code still orders: " << round.body;
}

// A phone on a slow link gets the menu gzip-encoded, framed right for the next call on the connection.
TEST(DinerCodes, AnswersGoCompressedToAPhoneThatTakesThem) {
  const auto store = Api().new_store("gzip");
  const std::string code = Api().query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"][0]["qr_code_token"];
  const std::string body = json{{"p_token", code}}.dump();
  HttpClient phone("127.0.0.1", shared_backend().port());
  const std::map<std::string, std::string> headers = {
      {"apikey", stack_env().anon_key}, {"content-type", "application/json"}, {"accept-encoding", "gzip"}};
  const auto plain = Api().rpc("", "diner_get_table", {{"p_token", code}});
  for (int call = 0; call < 2; ++call) {
    const auto packed = phone.request("POST", "/db/v1/rpc/diner_get_table", body, headers);
    ASSERT_EQ(packed.status, 200) << call;
    EXPECT_EQ(packed.headers.at("content-encoding"), "gzip");
    EXPECT_EQ(packed.headers.at("content-length"), std::to_string(packed.body.size()));
    EXPECT_LT(packed.body.size() * 3, plain.body.size()) << "the menu packs to a fraction";
  }
}

// The server's bounds per table reach the diner procedures.
TEST(DinerCodes, TheBoundsPerTableAreTheServersSettings) {
  BackendProcess server(std::map<std::string, std::string>{{"VOREL_DINER_LINES_PER_ROUND", "2"},
                                                           {"VOREL_DINER_QUANTITY_PER_LINE", "3"}});
  Api api(server);
  const auto store = Api().new_store("bounds");
  const std::string code = api.query(store.token(), {{"table", "tables"}, {"limit", 1}}).json()["data"][0]["qr_code_token"];
  const std::string item = api.plain_item(store.token())["id"];
  const auto send = [&](int lines, int quantity) {
    json items = json::array();
    for (int i = 0; i < lines; ++i) items.push_back({{"item_id", item}, {"quantity", quantity}});
    return api.rpc("", "diner_submit_round", {{"p_token", code}, {"p_items", items}}).json();
  };
  EXPECT_EQ(send(3, 1).value("message", ""), "A round is limited to 2 lines");
  EXPECT_EQ(send(1, 4).value("message", ""), "A round may hold at most 3 of one line");
  EXPECT_TRUE(send(2, 3).value("success", false));
}

TEST(RowSecurity, EveryPublicTableForcesItAndTheServerRoleCannotBypassIt) {
  db::Connection admin(stack_env().database_admin_url);
  // Both flags are needed: enabling row security alone still lets a table's owner skip the
  // policies, and forcing it covers the owner too. Unlike exposed_tables, this includes
  // partitioned tables ('p').
  const auto loose = admin.exec(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND NOT (c.relrowsecurity AND c.relforcerowsecurity)");
  std::vector<std::string> names;
  for (int i = 0; i < loose.rows(); ++i) names.push_back(loose.get(i, 0));
  EXPECT_TRUE(names.empty()) << "tables without forced row-level security: " << ::testing::PrintToString(names);

  // The login role may act as vorel_authenticated (policies apply to it) but never as a role that
  // skips policies, and owns no public table directly or through a role it belongs to.
  const auto role = admin.exec(
      "SELECT r.rolsuper, r.rolbypassrls, "
      "(SELECT count(*) FROM pg_roles o WHERE o.oid <> r.oid AND (o.rolsuper OR o.rolbypassrls) "
      " AND pg_has_role(r.oid, o.oid, 'MEMBER')), "
      "(SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      " WHERE n.nspname = 'public' AND pg_has_role(r.oid, c.relowner, 'MEMBER')) "
      "FROM pg_roles r WHERE r.rolname = 'vorel_app'");
  ASSERT_EQ(role.rows(), 1);
  EXPECT_EQ(role.get(0, 0), "f") << "superuser";
  EXPECT_EQ(role.get(0, 1), "f") << "BYPASSRLS";
  EXPECT_EQ(role.get(0, 2), "0") << "member of a superuser or BYPASSRLS role";
  EXPECT_EQ(role.get(0, 3), "0") << "owns public tables";

  // Makes sure there are rows to hide, since tables that are empty for the admin are skipped
  // below.
  Api().new_store("rls");
  // Connects directly with the server's own database URL and sets no claims, so nothing but the
  // policies stands between this session and the rows.
  db::Connection app(stack_env().database_url);
  int tables_with_rows = 0;
  for (const auto& t : exposed_tables()) {
    if (shared_reference(t.name)) continue;
    const std::string count = "SELECT count(*) FROM public.\"" + t.name + "\"";
    // The admin's count shows that the table does hold rows; without it, a zero for the server's
    // role would prove nothing.
    if (admin.exec(count).get(0, 0) == "0") continue;
    ++tables_with_rows;
    EXPECT_EQ(app.exec(count).get(0, 0), "0") << t.name << ": rows visible to the server's role without claims";
  }
  EXPECT_GE(tables_with_rows, 10);

  // PostgreSQL lets only a table's owner or a superuser alter it, which ties this to the ownership
  // check above.
  EXPECT_THROW(app.exec("ALTER TABLE public.orders DISABLE ROW LEVEL SECURITY"), db::DbError);
  // With row_security off, PostgreSQL raises an error where a policy would have filtered rows,
  // instead of returning them all. SET LOCAL lasts only for the transaction, hence the BEGIN.
  app.exec_script("BEGIN; SET LOCAL row_security = off");
  EXPECT_THROW(app.exec("SELECT count(*) FROM public.orders"), db::DbError) << "switching it off only makes queries fail";
  // The failed query has aborted the transaction; rolling back ends it and restores the setting.
  app.exec_script("ROLLBACK");
}

}  // namespace
}  // namespace vorel::test
