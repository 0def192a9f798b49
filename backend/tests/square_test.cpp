// The Square functions against the stack's stand-in of Square's API, which is as strict as Square: the
// OAuth round trip and its state, one store per seller, sealed and renewed tokens, server-owned link
// fields, revocation on disconnect, pairing a Terminal by its code, paged devices, the catalogue
// import with its sizes and unpriced items, failures of Square, terminal checkouts (their device and
// their idempotency keys) and their signed notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <sodium.h>

#include <chrono>
#include <thread>

#include "db/pool.hpp"
#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

// The parts HttpClient needs: host and port to connect to, and the target, which is the path
// together with its query.
struct Url {
  std::string host, target;
  unsigned short port = 0;
};

// Expects a scheme and an explicit port, since the port is parsed from what follows the colon.
// Host h, port 81 and path /a?x=1 give exactly those three parts; a URL without a path gets the
// target "/".
Url split_url(const std::string& url) {
  const auto host_at = url.find("://") + 3;
  const auto path_at = url.find('/', host_at);
  const std::string authority = url.substr(host_at, path_at - host_at);
  const auto colon = authority.find(':');
  return {authority.substr(0, colon), path_at == std::string::npos ? "/" : url.substr(path_at),
          static_cast<unsigned short>(std::stoi(authority.substr(colon + 1)))};
}

// Makes one request with a client of its own. Redirects come back as answers, so the tests can
// inspect the 303 and its location.
HttpAnswer fetch(const std::string& method, const std::string& url, const std::string& body = {},
                 const std::map<std::string, std::string>& headers = {}) {
  const Url u = split_url(url);
  HttpClient client(u.host, u.port);
  return client.request(method, u.target, body, headers);
}

// Gives an empty string when there is no redirect, so a comparison fails with a readable message
// instead of throwing.
std::string location(const HttpAnswer& a) {
  const auto it = a.headers.find("location");
  return it == a.headers.end() ? std::string() : it->second;
}

// Steers the simulated Square or reads its state through its control paths. The reply is parsed as
// JSON even where the caller ignores it.
json standin(const std::string& control, const json& body = json::object()) {
  return fetch("POST", stack_env().square_url + "/__standin/" + control, body.dump(), {{"content-type", "application/json"}}).json();
}

// Part of the signed text, and handed to the server in its settings as well; signatures match only
// while both use the same value. The tests post to the server's own path and do not connect to
// this address.
const std::string kWebhookUrl = "http://127.0.0.1:9/functions/v1/square-webhook";

// Computes the signature a notification must carry: HMAC-SHA-256 over the webhook URL directly
// followed by the body, in base64. The init, update and final calls are used because they accept a
// key of any length, while the one-shot function expects a fixed size.
std::string signature(const std::string& body) {
  const std::string& key = stack_env().square_webhook_key;
  crypto_auth_hmacsha256_state st;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  const std::string signed_text = kWebhookUrl + body;
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size());
  crypto_auth_hmacsha256_final(&st, mac);
  // The 32 bytes of the MAC become 44 base64 characters and a closing zero, which fit into 64.
  char out[64];
  sodium_bin2base64(out, sizeof out, mac, sizeof mac, sodium_base64_VARIANT_ORIGINAL);
  return out;
}

struct Square : ::testing::Test {
  static void SetUpTestSuite() {
    // sodium_init returns 1 when the library is already initialised, which is fine too; only a
    // negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    // The short function timeout keeps the timeout case quick, and the high rate per user keeps
    // repeated calls from being limited. The webhook key and URL must be the ones signature()
    // uses. The two app origins are the only ones the tests expect to be accepted.
    server = new BackendProcess({{"VOREL_SQUARE_BASE_URL", stack_env().square_url},
                                 {"VOREL_SQUARE_APP_ID", "sandbox-sq0idb-standin"},
                                 {"VOREL_SQUARE_APP_SECRET", stack_env().square_app_secret},
                                 {"VOREL_SQUARE_TOKEN_KEY", "3q2+796tvu/erb7v3q2+796tvu/erb7v3q2+796tvu8="},
                                 {"VOREL_SQUARE_WEBHOOK_SIGNATURE_KEY", stack_env().square_webhook_key},
                                 {"VOREL_SQUARE_WEBHOOK_URL", kWebhookUrl},
                                 {"VOREL_SQUARE_APP_ORIGINS", "http://console.test,vorel://app"},
                                 {"VOREL_FUNCTION_TIMEOUT_MS", "1500"},
                                 {"VOREL_FUNCTION_RATE_PER_USER", "1000"}});
  }
  // server starts as null, so this does nothing if setup stopped before creating the process.
  static void TearDownTestSuite() { delete server; }
  static BackendProcess* server;

  void SetUp() override {
    sellers = standin("reset")["sellers"];
    standin("auto-pair", {{"enabled", false}});
  }
  void TearDown() override {
    standin("auto-complete", {{"enabled", true}});
    standin("auto-pair", {{"enabled", true}});
  }
  json sellers;

  Api api{*server};
  db::Connection admin{stack_env().database_admin_url};

  // Expects status 200 even for refusals, which these functions report as success false in the
  // body.
  json call(const Account& a, const std::string& function, const json& body = json::object()) {
    const auto r = api.call("POST", "/functions/v1/" + function, body, a.token());
    EXPECT_EQ(r.status, 200) << function << ": " << r.body;
    return r.json();
  }

  // The address Square's authorise page sends the browser to once the seller allows access.
  std::string authorised_callback(const Account& a, const std::string& origin = "http://console.test", int seller = 0,
                                  const std::string& withheld_scope = "") {
    const json c = call(a, "square-auth/connect", {{"app_origin", origin}});
    std::string url = c.value("url", "");
    if (const auto at = url.find("%20" + withheld_scope); !withheld_scope.empty() && at != std::string::npos)
      url.erase(at, withheld_scope.size() + 3);
    EXPECT_EQ(url.rfind(stack_env().square_url + "/oauth2/authorize?", 0), 0u) << c.dump();
    EXPECT_EQ(fetch("GET", url).status, 200) << "Square's authorise page refused the address";
    const auto decision = fetch("GET", stack_env().square_url + "/oauth2/authorize/decision?decision=allow&seller=" +
                                           std::to_string(seller) + "&" + url.substr(url.find('?') + 1));
    return decision.headers.at("location");
  }

  // Sends no account token, so the state inside the callback is what ties it to a store.
  HttpAnswer follow(const std::string& callback) { return fetch("GET", callback); }

  Account linked_store(const std::string& label, int seller = 0) {
    Account a = api.new_store(label);
    const auto back = follow(authorised_callback(a, "http://console.test", seller));
    EXPECT_EQ(location(back), "http://console.test/?connected=1#/square") << back.body;
    return a;
  }

  // Pairs a new Terminal the way a seller does: the console shows a code, the seller types it in.
  std::string paired_device(const Account& a) {
    const json code = call(a, "square-auth/pair");
    EXPECT_EQ(code["status"], "UNPAIRED") << code.dump();
    standin("pair", {{"code", code["code"]}});
    const json paired = call(a, "square-auth/pairing", {{"id", code["id"]}});
    EXPECT_EQ(paired["status"], "PAIRED") << paired.dump();
    return paired.value("device_id", "");
  }

  std::string new_order(const Account& a) {
    const json table = api.query(a.token(), {{"op", "select"}, {"table", "tables"}, {"limit", 1}}).json()["data"][0];
    return api.rpc(a.token(), "merchant_create_order",
                   {{"p_table_id", table["id"]}, {"p_items", {{{"item_id", api.plain_item(a.token())["id"]}, {"quantity", 1}}}}})
        .json()["order_id"];
  }

  HttpAnswer save_link_field(const Account& a, const std::string& column, const json& value) {
    return api.query(a.token(), {{"op", "update"}, {"table", "merchant_pos_integrations"}, {"values", {{column, value}}},
                                 {"where", {{{"col", "provider"}, {"op", "eq"}, {"value", "SQUARE"}}}}});
  }

  json checkouts() { return standin("state")["checkouts"]; }

  // The second argument is bound to $1 and can be another id; the payment test passes an order id.
  long count(const std::string& sql, const std::string& merchant) {
    return std::stol(admin.exec(sql, {merchant}).get(0, 0));
  }
};
BackendProcess* Square::server = nullptr;

TEST_F(Square, ConnectsTheStoreThatAskedAndSealsItsTokens) {
  Account a = api.new_store("sq-link");
  Account other = api.new_store("sq-other");
  const auto back = follow(authorised_callback(a));
  EXPECT_EQ(back.status, 303);
  EXPECT_EQ(location(back), "http://console.test/?connected=1#/square");

  const json status = api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json();
  EXPECT_EQ(status["connected"], true);
  EXPECT_EQ(status["pos_merchant_id"], sellers[0]["id"]);
  EXPECT_EQ(api.rpc(other.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["connected"], false);

  const json issued = standin("state")["accessTokens"];
  ASSERT_EQ(issued.size(), 1u);
  const std::string token = issued[0];
  EXPECT_EQ(count("SELECT count(*) FROM private.pos_credentials c JOIN public.merchant_pos_integrations l ON l.id = c.link_id "
                  "WHERE l.merchant_id = $1 AND position(convert_to('" + token + "', 'UTF8') IN c.access_token) = 0 "
                  "AND length(c.access_token) > 40", a.merchant_id()), 1);
  EXPECT_EQ(count("SELECT count(*) FROM public.merchant_pos_integrations WHERE merchant_id = $1 "
                  "AND row_to_json(merchant_pos_integrations)::text LIKE '%EAAA%'", a.merchant_id()), 0);

  EXPECT_EQ(call(a, "square-auth/mobile-sdk-credentials")["location_id"], sellers[0]["location"]);
}

TEST_F(Square, ListsEveryPairedTerminalByTheIdCheckoutsUse) {
  Account a = linked_store("sq-devices");
  const json devices = call(a, "square-auth/devices")["devices"];
  const json codes = sellers[0]["codes"];
  ASSERT_EQ(devices.size(), 3u) << "the stand-in lists two devices a page: " << devices.dump();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(devices[i]["id"], codes[i]["device_id"]) << devices.dump();
    EXPECT_EQ(devices[i]["id"].get<std::string>().rfind("device:", 0), std::string::npos);
  }
  EXPECT_EQ(devices[2]["name"], "Bar Terminal");
}

TEST_F(Square, PairsATerminalByItsCodeAndPaysOnIt) {
  standin("auto-complete", {{"enabled", false}});
  Account a = linked_store("sq-pair");
  const json code = call(a, "square-auth/pair");
  EXPECT_EQ(code["code"].get<std::string>().size(), 6u) << code.dump();
  EXPECT_FALSE(code["pair_by"].get<std::string>().empty());
  EXPECT_EQ(call(a, "square-auth/pairing", {{"id", code["id"]}})["status"], "UNPAIRED");
  EXPECT_EQ(api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["device_id"], nullptr);
  standin("pair", {{"code", code["code"]}});
  const json paired = call(a, "square-auth/pairing", {{"id", code["id"]}});
  ASSERT_EQ(paired["status"], "PAIRED") << paired.dump();
  const std::string device = paired["device_id"];
  EXPECT_EQ(api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["device_id"], device);
  EXPECT_EQ(call(a, "square-auth/pairing", {{"id", "someone-elses"}})["error"], "Square refused the request: Device code someone-elses not found");

  const std::string order = new_order(a);
  ASSERT_EQ(call(a, "push-order-to-square", {{"order_id", order}})["success"], true);
  EXPECT_EQ(checkouts()[0]["device_options"]["device_id"], device);
  EXPECT_EQ(call(a, "push-order-to-square", {{"order_id", new_order(a)}})["error"],
            "Square refused the request: Another checkout is pending on this device");

  Account other = linked_store("sq-device-id", 1);
  EXPECT_EQ(save_link_field(other, "device_id", "device:" + device).status, 200);
  EXPECT_EQ(call(other, "push-order-to-square", {{"order_id", new_order(other)}})["error"],
            "The saved Terminal id is not one Square accepts for payments. Pair the Terminal again from the Square page.");
  EXPECT_EQ(checkouts().size(), 1u) << "nothing sent that Square refuses";
  EXPECT_EQ(save_link_field(other, "device_id", device).status, 200);
  EXPECT_EQ(call(other, "push-order-to-square", {{"order_id", new_order(other)}})["error"],
            "Square refused the request: Merchant not authorized for device_id=" + device) << "another seller's Terminal";
}

TEST_F(Square, ALinkWithoutThePairingPermissionIsToldToConnectAgain) {
  Account a = api.new_store("sq-scope");
  follow(authorised_callback(a, "http://console.test", 0, "DEVICE_CREDENTIAL_MANAGEMENT"));
  EXPECT_EQ(call(a, "square-auth/pair")["error"],
            "Square refused the request: The merchant has not given your application permission DEVICE_CREDENTIAL_MANAGEMENT. "
            "Connect Square again to allow it.");
  EXPECT_EQ(call(a, "square-auth/devices")["success"], false);
}

TEST_F(Square, RefusesForgedReusedAndExpiredStates) {
  Account a = api.new_store("sq-state");
  const std::string callback = authorised_callback(a);
  // Everything after "state=" is replaced. A state the server does not know gets a plain 400,
  // while a used or expired one sends the browser back to the app with an error.
  const std::string forged = callback.substr(0, callback.find("state=")) + "state=forged-state-value";
  EXPECT_EQ(follow(forged).status, 400);
  // The real callback still works after the forged one, so a failed attempt must not use up the
  // state.
  EXPECT_EQ(follow(callback).status, 303);
  const auto reused = follow(callback);
  EXPECT_NE(location(reused).find("?error=This%20Square%20authorisation%20has%20expired%20or%20was%20already%20used"),
            std::string::npos) << location(reused);

  const std::string late = authorised_callback(a);
  // Moves the expiry into the past instead of waiting. The used_at condition leaves the state
  // already used above untouched.
  admin.exec("UPDATE private.pos_oauth_states SET expires_at = now() - interval '1 second' WHERE used_at IS NULL AND merchant_id = $1",
             {a.merchant_id()});
  EXPECT_NE(location(follow(late)).find("?error="), std::string::npos);

  const json unknown_origin = call(a, "square-auth/connect", {{"app_origin", "http://evil.test"}});
  EXPECT_EQ(unknown_origin["success"], false);
  EXPECT_FALSE(unknown_origin.contains("url"));
  // The desktop origin gets a page with status 200 to read in the browser, not a redirect as the
  // web console does.
  const auto desktop = follow(authorised_callback(a, "vorel://app"));
  EXPECT_EQ(desktop.status, 200);
  EXPECT_NE(desktop.body.find("Square is connected"), std::string::npos);
}

TEST_F(Square, ExplainsThatSquareNeedsAnHttpsRedirect) {
  BackendProcess plain({{"VOREL_SQUARE_BASE_URL", "https://connect.squareupsandbox.com"},
                        {"VOREL_SQUARE_APP_ID", "sandbox-sq0idb-standin"},
                        {"VOREL_SQUARE_APP_SECRET", "secret"},
                        {"VOREL_SQUARE_TOKEN_KEY", "3q2+796tvu/erb7v3q2+796tvu/erb7v3q2+796tvu8="},
                        {"VOREL_PUBLIC_URL", "http://vorel.example"},
                        {"VOREL_SQUARE_APP_ORIGINS", "http://console.test"}});
  Api plain_api(plain);
  Account a = plain_api.new_store("sq-http");
  const auto r = plain_api.call("POST", "/functions/v1/square-auth/connect", {{"app_origin", "http://console.test"}}, a.token());
  EXPECT_EQ(r.json(), json({{"success", false},
                            {"error", "Square returns sellers only to an HTTPS address registered for this app, and this server's "
                                      "public address (VOREL_PUBLIC_URL) is plain HTTP. Serve it over HTTPS and register "
                                      "https://vorel.example/functions/v1/square-auth/callback as the app's redirect URL in "
                                      "Square's Developer Console."}}));
}

TEST_F(Square, RenewsTokensBeforeTheyExpire) {
  // Has to come before linking, because the lifetime applies to the token issued then. With only
  // an hour left, the next call that needs the token must already renew it.
  standin("token-ttl", {{"seconds", 3600}});
  Account a = linked_store("sq-renew");
  const std::string before = admin.exec("SELECT encode(access_token, 'hex') FROM private.pos_credentials c "
                                        "JOIN public.merchant_pos_integrations l ON l.id = c.link_id WHERE l.merchant_id = $1",
                                        {a.merchant_id()}).get(0, 0);
  EXPECT_EQ(call(a, "square-auth/devices")["success"], true);
  // Two issued tokens, the first and its renewal, show that Square was asked again; the changed
  // bytes checked next show that the result was stored.
  EXPECT_EQ(standin("state")["accessTokens"].size(), 2u);
  EXPECT_NE(admin.exec("SELECT encode(access_token, 'hex') FROM private.pos_credentials c "
                       "JOIN public.merchant_pos_integrations l ON l.id = c.link_id WHERE l.merchant_id = $1",
                       {a.merchant_id()}).get(0, 0), before);
}

TEST_F(Square, ImportsTheCatalogueOnceAndFollowsRemovals) {
  Account a = linked_store("sq-catalog");
  const long items_before = count("SELECT count(*) FROM public.items WHERE merchant_id = $1", a.merchant_id());
  const json counts = {{"success", true}, {"categoriesSynced", 5}, {"modifiersSynced", 3}, {"itemsSynced", 27},
                       {"itemsRemoved", 0}, {"itemsUnpriced", {"Market Fish"}}};
  EXPECT_EQ(call(a, "square-catalog-sync"), counts);
  EXPECT_EQ(call(a, "square-catalog-sync"), counts);
  EXPECT_EQ(count("SELECT count(*) FROM public.items WHERE merchant_id = $1", a.merchant_id()), items_before + 27);
  EXPECT_EQ(count("SELECT count(*) FROM public.items i JOIN public.categories c ON c.id = i.category_id "
                  "WHERE i.merchant_id = $1 AND i.default_name = 'Caesar Salad' AND c.default_name = 'Salads' AND i.base_price = 9.50",
                  a.merchant_id()), 1);
  EXPECT_EQ(count("SELECT count(*) FROM public.item_modifier_groups l JOIN public.items i ON i.id = l.item_id "
                  "JOIN public.modifier_groups g ON g.id = l.modifier_group_id "
                  "WHERE i.merchant_id = $1 AND i.default_name = 'Classic Burger' AND g.name IN ('Doneness', 'Extras')",
                  a.merchant_id()), 2);
  EXPECT_EQ(count("SELECT count(*) FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id "
                  "JOIN private.pos_object_links l ON l.local_id = g.id AND l.kind = 'modifier_list' "
                  "WHERE g.merchant_id = $1 AND o.name = 'Bacon' AND o.price_adjustment = 1.50", a.merchant_id()), 1);

  standin("remove", {{"id", "ITEM3"}});
  const json after = call(a, "square-catalog-sync");
  EXPECT_EQ(after["itemsSynced"], 26);
  EXPECT_EQ(after["itemsRemoved"], 1);
  EXPECT_EQ(count("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND default_name = 'Mushroom Burger' "
                  "AND deleted_at IS NOT NULL", a.merchant_id()), 1);
}

TEST_F(Square, ImportsSizesAsARequiredChoiceAndLeavesUnpricedItemsUnavailable) {
  Account a = linked_store("sq-sizes");
  const auto item = [&](const std::string& name) {
    return admin.exec("SELECT base_price::text || ' ' || is_available::text FROM public.items "
                      "WHERE merchant_id = $1 AND default_name = $2 AND deleted_at IS NULL", {a.merchant_id(), name}).get(0, 0);
  };
  const auto sizes = [&](const std::string& name) {
    return admin.exec("SELECT g.name || ' ' || g.is_required::text || ' ' || g.selection_type || ' ' || g.min_selections || '-' || g.max_selections "
                      "|| ': ' || string_agg(o.name || ' +' || o.price_adjustment::text, ', ' ORDER BY o.sort_order) "
                      "FROM public.items i JOIN public.item_modifier_groups l ON l.item_id = i.id "
                      "JOIN public.modifier_groups g ON g.id = l.modifier_group_id "
                      "JOIN public.modifier_options o ON o.group_id = g.id AND o.deleted_at IS NULL "
                      "WHERE i.merchant_id = $1 AND i.default_name = $2 AND g.name = 'Size' GROUP BY g.id", {a.merchant_id(), name}).get(0, 0);
  };
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(call(a, "square-catalog-sync")["itemsUnpriced"], json({"Market Fish"})) << run;
    EXPECT_EQ(item("Market Fish"), "0.00 false") << run;
    EXPECT_EQ(item("Pizza"), "10.00 true") << run;
    EXPECT_EQ(sizes("Pizza"), "Size true single 1-1: Small +0.00, Medium +3.00, Large +6.00") << run;
    EXPECT_EQ(sizes("Coffee"), "Size true single 1-1: Regular +0.00, Large +1.00") << run;
    EXPECT_EQ(count("SELECT count(*) FROM public.modifier_groups g JOIN private.pos_object_links l ON l.local_id = g.id "
                    "AND l.kind = 'size_group' WHERE g.merchant_id = $1 AND g.deleted_at IS NULL", a.merchant_id()), 2) << run;
  }
  // Priced here, it stays as staff left it.
  admin.exec("UPDATE public.items SET base_price = 14.50, is_available = true WHERE merchant_id = $1 AND default_name = 'Market Fish'",
             {a.merchant_id()});
  EXPECT_EQ(call(a, "square-catalog-sync")["itemsUnpriced"], json::array());
  EXPECT_EQ(item("Market Fish"), "14.50 true");
}

TEST_F(Square, ReportsSquareFailuresClearly) {
  Account unlinked = api.new_store("sq-none");
  EXPECT_EQ(call(unlinked, "square-catalog-sync"), json({{"success", false}, {"error", "Square is not connected for this store"}}));
  Account a = linked_store("sq-fail");
  const struct {
    const char* mode;
    const char* message;
  } cases[] = {{"error", "Square refused the request: The stand-in was told to fail"}, {"timeout", "Square could not be reached"}};
  for (const auto& c : cases) {
    standin("fault", {{"prefix", "/v2/catalog/list"}, {"mode", c.mode}, {"times", 1}});
    EXPECT_EQ(call(a, "square-catalog-sync"), json({{"success", false}, {"error", c.message}})) << c.mode;
  }
  EXPECT_EQ(call(a, "square-catalog-sync")["itemsSynced"], 27);
}

TEST_F(Square, TerminalNotificationsPayOnceAndOnlyWhenSigned) {
  standin("auto-complete", {{"enabled", false}});
  Account a = linked_store("sq-pay");
  paired_device(a);
  const std::string order = new_order(a);
  const json pushed = call(a, "push-order-to-square", {{"order_id", order}});
  ASSERT_EQ(pushed["success"], true) << pushed.dump();
  const json checkout = standin("state")["checkouts"][0];
  const json event = {{"type", "terminal.checkout.updated"}, {"event_id", "evt-" + order},
                      {"data", {{"object", {{"checkout", {{"id", pushed["checkout_id"]}, {"status", "COMPLETED"},
                                                          {"amount_money", checkout["amount_money"]}}}}}}}};
  const std::string body = event.dump();
  const auto post = [&](const std::string& text, const std::string& sig) {
    return api.call("POST", "/functions/v1/square-webhook", json::parse(text), "", {{"x-square-hmacsha256-signature", sig}});
  };
  const auto paid_count = [&] { return count("SELECT count(*) FROM public.payments WHERE order_id = $1", order); };

  json forged = event;
  forged["data"]["object"]["checkout"]["amount_money"]["amount"] = 1;
  EXPECT_EQ(post(forged.dump(), signature(body)).status, 401);
  EXPECT_EQ(post(body, "").status, 401);
  EXPECT_EQ(paid_count(), 0);

  const auto first = post(body, signature(body));
  EXPECT_EQ(first.json()["outcome"], "paid") << first.body;
  EXPECT_EQ(post(body, signature(body)).json()["outcome"], "replayed");
  EXPECT_EQ(paid_count(), 1);
  EXPECT_EQ(admin.exec("SELECT paid::text || method FROM public.orders o JOIN public.payments p ON p.order_id = o.id WHERE o.id = $1",
                       {order}).get(0, 0), "trueTERMINAL_PAY");
  const json refused = call(a, "push-order-to-square", {{"order_id", order}});
  EXPECT_EQ(refused["error"], "This order is already paid");
  EXPECT_EQ(refused["code"], "order_already_paid");
}

TEST_F(Square, RetriesACheckoutUnderItsAttemptsKeyOnly) {
  standin("auto-complete", {{"enabled", false}});
  Account a = linked_store("sq-retry");
  const std::string order = new_order(a);
  const auto push = [&] { return call(a, "push-order-to-square", {{"order_id", order}}); };
  const auto attempts = [&](const std::string& where) {
    return count("SELECT count(*) FROM private.pos_checkout_attempts WHERE order_id = $1 AND " + where, order);
  };

  // Refused by Square (no such Terminal): that attempt is over, and Square's own failure is retried under its key.
  EXPECT_EQ(save_link_field(a, "device_id", "995CS000000000404").status, 200);
  EXPECT_NE(push()["error"].get<std::string>().find("Merchant not authorized"), std::string::npos);
  EXPECT_EQ(attempts("closed"), 1);
  paired_device(a);
  standin("fault", {{"prefix", "/v2/terminals/checkouts"}, {"times", 1}});
  EXPECT_EQ(push()["error"], "Square refused the request: The stand-in was told to fail");
  EXPECT_EQ(attempts("NOT closed AND checkout_id IS NULL"), 1);

  // The answer to the first request is lost: the retry is the same attempt, so Square sees one checkout.
  standin("fault", {{"prefix", "/v2/terminals/checkouts"}, {"mode", "lost-answer"}, {"times", 1}});
  EXPECT_EQ(push()["error"], "Square could not be reached");
  const json first = push();
  ASSERT_EQ(first["success"], true) << first.dump();
  ASSERT_EQ(checkouts().size(), 1u);
  EXPECT_EQ(attempts("true"), 2) << "the failed and the lost answer were one attempt";
  EXPECT_EQ(push()["checkout_id"], first["checkout_id"]) << "a retry while it is pending is the same checkout";

  // Cancelled on the Terminal before its notification arrived, then cancelled with it: each retry is new.
  standin("cancel", {{"id", first["checkout_id"]}, {"quietly", true}});
  const json second = push();
  ASSERT_EQ(second["success"], true) << second.dump();
  EXPECT_NE(second["checkout_id"], first["checkout_id"]);
  EXPECT_EQ(second["status"], "PENDING");
  standin("cancel", {{"id", second["checkout_id"]}});
  const std::string canceled = "SELECT count(*) FROM private.pos_terminal_checkouts WHERE checkout_id = '" +
                               second["checkout_id"].get<std::string>() + "' AND status = 'CANCELED' AND order_id = $1";
  for (int i = 0; i < 100 && count(canceled, order) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(count(canceled, order), 1) << "the stack's backend took the signed notification";
  const json third = push();
  ASSERT_EQ(third["success"], true) << third.dump();
  const json all = checkouts();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(all[0]["idempotency_key"], all[1]["idempotency_key"]);
  EXPECT_NE(all[1]["idempotency_key"], all[2]["idempotency_key"]);
  EXPECT_EQ(all[2]["amount_money"], all[0]["amount_money"]);
}

TEST_F(Square, OnlyTheServerWritesTheLinksSellerAndExpiry) {
  Account a = linked_store("sq-owned");
  EXPECT_EQ(save_link_field(a, "pos_merchant_id", "MLFORGED").status, 403);
  EXPECT_EQ(save_link_field(a, "token_expires_at", "2099-01-01T00:00:00Z").status, 403);
  EXPECT_EQ(save_link_field(a, "device_id", "995CS000000000001").status, 200);
  const json status = api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json();
  EXPECT_EQ(status["pos_merchant_id"], sellers[0]["id"]);
  EXPECT_EQ(status["device_id"], "995CS000000000001");
  EXPECT_EQ(call(a, "square-auth/mobile-sdk-credentials")["merchant_id"], sellers[0]["id"]);
}

TEST_F(Square, ASellerLinksOneStoreOnly) {
  Account first = linked_store("sq-seller-a");
  Account second = api.new_store("sq-seller-b");
  const auto refused = follow(authorised_callback(second));
  EXPECT_NE(location(refused).find("?error=This%20Square%20account%20is%20already%20linked%20to%20another%20store"), std::string::npos)
      << location(refused);
  EXPECT_EQ(api.rpc(second.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["connected"], false);
  EXPECT_EQ(count("SELECT count(*) FROM private.pos_oauth_states WHERE merchant_id = $1 AND seller = '" +
                  sellers[0]["id"].get<std::string>() + "'", second.merchant_id()), 1) << "the approving seller is recorded";
  EXPECT_EQ(location(follow(authorised_callback(second, "http://console.test", 1))), "http://console.test/?connected=1#/square");
  EXPECT_EQ(api.rpc(first.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["pos_merchant_id"], sellers[0]["id"]);
}

TEST_F(Square, DisconnectingRevokesTheAuthorisationAtSquare) {
  Account a = linked_store("sq-revoke");
  EXPECT_EQ(api.rpc(a.token(), "disconnect_my_pos_integration", {{"p_provider", "SQUARE"}}).json()["success"], false)
      << "a link holding Square's authorisation is not dropped without revoking it";
  standin("fault", {{"prefix", "/oauth2/revoke"}, {"times", 1}});
  EXPECT_EQ(call(a, "square-auth/disconnect")["success"], false);
  EXPECT_EQ(api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["connected"], true)
      << "kept while Square still holds the authorisation";

  EXPECT_EQ(call(a, "square-auth/disconnect"), json({{"success", true}, {"disconnected", true}}));
  const json after = standin("state");
  EXPECT_EQ(after["revocations"], json::array({{{"seller", sellers[0]["id"]}, {"by", "merchant_id"}}}));
  EXPECT_EQ(after["tokens"], 0);
  EXPECT_EQ(api.rpc(a.token(), "get_my_pos_integration_status", {{"p_provider", "SQUARE"}}).json()["connected"], false);
  EXPECT_EQ(count("SELECT count(*) FROM private.pos_credentials c JOIN public.merchant_pos_integrations l ON l.id = c.link_id "
                  "WHERE l.merchant_id = $1", a.merchant_id()), 0);
}

TEST_F(Square, TheCounterWaitsForAPendingTerminalAndALateCardIsAnOverpaymentToRefund) {
  standin("auto-complete", {{"enabled", false}});
  Account a = linked_store("sq-hold");
  paired_device(a);
  const json table = api.query(a.token(), {{"op", "select"}, {"table", "tables"}, {"limit", 1}}).json()["data"][0];
  const std::string order = api.rpc(a.token(), "merchant_create_order",
                                    {{"p_table_id", table["id"]}, {"p_items", {{{"item_id", api.plain_item(a.token())["id"]}, {"quantity", 2}}}}})
                                .json()["order_id"];
  const auto order_field = [&](const std::string& column) {
    const auto r = admin.exec("SELECT " + column + "::text FROM public.orders WHERE id = $1", {order});
    return r.is_null(0, 0) ? std::string("null") : r.get(0, 0);
  };
  const long long total = std::llround(std::stod(order_field("total_amount")) * 100);

  // The terminal is asked for what the page shows: 0.10 off and a 0.50 tip.
  const json pushed = call(a, "push-order-to-square", {{"order_id", order}, {"discount", 0.1}, {"tip", 0.5}});
  ASSERT_EQ(pushed["success"], true) << pushed.dump();
  const json checkout = standin("state")["checkouts"][0];
  EXPECT_EQ(checkout["amount_money"]["amount"].get<long long>(), total - 10 + 50);
  EXPECT_EQ(std::llround(std::stod(order_field("terminal_due")) * 100), total + 40);
  const json again = call(a, "push-order-to-square", {{"order_id", order}});
  EXPECT_EQ(again["error"], "A terminal checkout is already waiting for the card on this order");
  EXPECT_EQ(again["code"], "terminal_checkout_pending");

  const auto cash = [&] { return api.rpc(a.token(), "process_order_payment", {{"p_order_id", order}, {"p_method", "CASH"}}).json(); };
  const json held = cash();
  EXPECT_EQ(held["success"], false);
  EXPECT_EQ(held["message"], "A terminal checkout is waiting for the card: cancel it before taking payment another way");

  const json cancelled = call(a, "cancel-terminal-checkout", {{"order_id", order}});
  ASSERT_EQ(cancelled["success"], true) << cancelled.dump();
  EXPECT_EQ(order_field("terminal_due"), "null");
  const json none = call(a, "cancel-terminal-checkout", {{"order_id", order}});
  EXPECT_EQ(none["error"], "No terminal checkout is waiting on this order");
  EXPECT_EQ(none["code"], "no_terminal_checkout");
  ASSERT_EQ(cash()["success"], true);

  // The guest's card went through on the device all the same: staff are shown what to refund, once.
  const json event = {{"type", "terminal.checkout.updated"}, {"event_id", "evt-late-" + order},
                      {"data", {{"object", {{"checkout", {{"id", pushed["checkout_id"]}, {"status", "COMPLETED"},
                                                          {"amount_money", checkout["amount_money"]}}}}}}}};
  const std::string body = event.dump();
  const auto post = [&] { return api.call("POST", "/functions/v1/square-webhook", json::parse(body), "", {{"x-square-hmacsha256-signature", signature(body)}}); };
  EXPECT_EQ(post().json()["outcome"], "overpaid");
  EXPECT_EQ(post().json()["outcome"], "replayed");
  const json refunds = api.query(a.token(), {{"op", "select"}, {"table", "overpayments"}}).json()["data"];
  ASSERT_EQ(refunds.size(), 1u) << refunds.dump();
  EXPECT_EQ(refunds[0]["order_id"], order);
  EXPECT_EQ(std::llround(std::stod(refunds[0]["amount"].dump().find('"') == 0 ? refunds[0]["amount"].get<std::string>() : refunds[0]["amount"].dump()) * 100), total + 40);
  EXPECT_EQ(refunds[0]["reason"], "This order is already paid");
  EXPECT_EQ(count("SELECT count(*) FROM public.payments WHERE order_id = $1", order), 1);
}

}  // namespace
}  // namespace vorel::test
