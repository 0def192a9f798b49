// Who gets in: the token checks, renewal, the authentication deadline and the keep-alive.
#include "gateway_harness.hpp"

#include "auth/jwt.hpp"

#include <gtest/gtest.h>

namespace gwtest {
namespace {

// The store is new for each test, while the Host is started inside the tests because some of them
// change its config first.
class GatewayAuth : public ::testing::Test {
 protected:
  sqltest::Store store = sqltest::new_store(sqltest::kEmptyTemplate);
};

// The refusal the console expects: AUTH_ERROR with a message, then close code 4001.
void expect_refused(Client& client, const std::string& message) {
  // The order matters to a client: the reason has to arrive as a message before the close, since
  // the close is checked for its code alone.
  const Json answer = client.next_json();
  EXPECT_EQ(answer.value("type", ""), "AUTH_ERROR") << answer.dump();
  EXPECT_EQ(answer.value("message", ""), message);
  const auto end = client.next();
  EXPECT_EQ(end.kind, Received::closed) << end.text;
  EXPECT_EQ(end.close_code, 4001);
}

TEST_F(GatewayAuth, ValidTokenIsAnsweredWithTheStore) {
  Host host;
  ASSERT_TRUE(host.wait_listening());
  Client client(host.port());
  client.send("ping");  // answered even before authentication
  EXPECT_EQ(client.next().text, "pong");
  client.send(Json{{"type", "auth"}, {"token", token(store.merchant_id)}}.dump());
  const Json answer = client.next_json();
  // The whole object is compared, so an added or missing field fails the test as well.
  EXPECT_EQ(answer, (Json{{"type", "CONNECTED"}, {"merchant_id", store.merchant_id}, {"events_missed", false}}));
  client.send("ping");
  EXPECT_EQ(client.next().text, "pong");
  client.send(R"({"type":"something else"})");  // ignored, the socket stays
  client.send("not json");
  // 5000 opening and 5000 closing brackets make well-formed JSON nested 5000 deep. The pong read
  // next shows that the gateway survived parsing it and sent no answer to any of the three
  // messages.
  client.send(R"({"type":"auth","token":)" + std::string(5000, '[') + std::string(5000, ']') + "}");
  client.send("ping");
  EXPECT_EQ(client.next().text, "pong");
}

TEST_F(GatewayAuth, BadTokensAreRefusedWithCloseCode4001) {
  Host host;
  ASSERT_TRUE(host.wait_listening());
  std::string tampered = token(store.merchant_id);
  // The first dot ends the token's header, so this is the fifth character of the payload. Flipping
  // its lowest bit always gives a different character.
  tampered[tampered.find('.') + 5] ^= 1;  // a payload byte changed, signature kept
  const struct {
    std::string what;
    std::string message;
    std::string expected;
  } cases[] = {
      {"expired", Json{{"type", "auth"}, {"token", token(store.merchant_id, -1min)}}.dump(), "Invalid or expired token"},
      {"tampered", Json{{"type", "auth"}, {"token", tampered}}.dump(), "Invalid or expired token"},
      {"other secret", Json{{"type", "auth"}, {"token", token(store.merchant_id, 1h, "another-secret-0123456789")}}.dump(),
       "Invalid or expired token"},
      {"no store", Json{{"type", "auth"}, {"token", token(std::nullopt)}}.dump(), "No store is linked to this account"},
      {"no token", R"({"type":"auth"})", "Missing token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal closes the socket, so every case needs a new one.
    Client client(host.port());
    client.send(c.message);
    expect_refused(client, c.expected);
  }
}

// Diner tickets and API keys are signed with the same secret; carrying a store does not make them staff.
TEST_F(GatewayAuth, OnlyTheStaffRoleIsAdmittedAsAConsole) {
  Host host;
  ASSERT_TRUE(host.wait_listening());
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const Json& role : {Json("diner"), Json("anon"), Json("service_role"), Json(nullptr)}) {
    SCOPED_TRACE("role " + role.dump());
    Json claims = {{"sub", "00000000-0000-4000-8000-000000000001"}, {"exp", now + 3600},
                   {"app_metadata", {{"merchant_id", store.merchant_id}}}};
    if (!role.is_null()) claims["role"] = role;
    Client client(host.port());
    client.send(Json{{"type", "auth"}, {"token", vorel::auth::sign_jwt(claims, kSecret)}}.dump());
    expect_refused(client, "Only staff accounts can connect as a console");
  }
}

TEST_F(GatewayAuth, RenewalKeepsTheStoreAndRefusesAnother) {
  const auto other = sqltest::new_store(sqltest::kEmptyTemplate);
  Host host;
  ASSERT_TRUE(host.wait_listening());

  Client renewing(host.port());
  renewing.sign_in(token(store.merchant_id));
  // A second sign-in on the open socket renews it with a longer-lived token for the same store.
  renewing.sign_in(token(store.merchant_id, 2h));
  const std::string order = new_order(store);
  EXPECT_EQ(renewing.next_json()["record"].value("id", ""), order);  // still receiving, once

  // A socket belongs to the store of its first token. A valid token for another store is refused
  // and ends the socket instead of moving it.
  Client switching(host.port());
  switching.sign_in(token(store.merchant_id));
  switching.send(Json{{"type", "auth"}, {"token", token(other.merchant_id)}}.dump());
  expect_refused(switching, "Token belongs to another store");
}

TEST_F(GatewayAuth, SilentAndExpiredSocketsAreClosed) {
  auto config = Host::config_for_tests();
  // Set before the Host is built, which takes the config in its constructor.
  config.auth_timeout = 300ms;
  Host host(config);
  ASSERT_TRUE(host.wait_listening());

  Client silent(host.port());
  expect_refused(silent, "Authentication timed out");

  Client expiring(host.port());
  expiring.sign_in(token(store.merchant_id, 2s));
  // Waiting 500ms passes the 300ms deadline but stays well inside the token's 2s. The close that
  // follows therefore comes from the token's expiry.
  const auto before = expiring.next(500ms);
  EXPECT_EQ(before.kind, Received::timeout);  // authenticated sockets outlive the auth deadline
  expect_refused(expiring, "Token expired");
}

TEST_F(GatewayAuth, IdleSocketsAreClosedAndPingsKeepThemOpen) {
  auto config = Host::config_for_tests();
  config.idle_timeout = 600ms;
  Host host(config);
  ASSERT_TRUE(host.wait_listening());

  Client pinging(host.port());
  pinging.sign_in(token(store.merchant_id));
  // Six rounds with 200ms pauses last at least 1.2s, twice the idle limit. A gateway that did not
  // count pings as activity would close the socket midway.
  for (int i = 0; i < 6; ++i) {
    pinging.send("ping");
    ASSERT_EQ(pinging.next(1s).text, "pong") << "round " << i;
    std::this_thread::sleep_for(200ms);
  }
  Client idle(host.port());
  idle.sign_in(token(store.merchant_id));
  // Nothing is sent after the sign-in, so the 600ms limit should run out well within the 3s wait.
  EXPECT_EQ(idle.next(3s).kind, Received::closed);
}

}  // namespace
}  // namespace gwtest
