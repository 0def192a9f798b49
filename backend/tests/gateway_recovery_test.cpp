// Losing the database: consoles are closed so they catch up, and events resume after reconnecting.
#include "gateway_harness.hpp"

#include <gtest/gtest.h>

namespace gwtest {
namespace {

TEST(GatewayRecovery, DatabaseLossClosesSocketsAndEventsResumeAfterReconnect) {
  const auto store = sqltest::new_store(sqltest::kEmptyTemplate);
  Host host;
  ASSERT_TRUE(host.wait_listening());
  Client before(host.port());
  EXPECT_EQ(before.sign_in(token(store.merchant_id)).value("events_missed", true), false);

  terminate_listen_connection();
  const auto end = before.next();
  EXPECT_EQ(end.kind, Received::closed);
  EXPECT_EQ(end.close_code, 1012);  // service restart: reconnect

  ASSERT_TRUE(host.wait_listening());
  Client after(host.port());
  // Notifications committed while the gateway was reconnecting are gone: the console must pull.
  EXPECT_EQ(after.sign_in(token(store.merchant_id)).value("events_missed", false), true);
  const std::string order = new_order(store, 1);
  const Json message = after.next_json();
  EXPECT_EQ(message.value("type", ""), "ORDER_NEW");
  EXPECT_EQ(message["record"].value("id", ""), order);
}

TEST(GatewayRecovery, NoConsoleIsAdmittedWhileEventsCannotFlow) {
  const auto store = sqltest::new_store(sqltest::kEmptyTemplate);
  auto config = Host::config_for_tests();
  config.database_url += "_missing";  // a login role that does not exist
  Host host(config);
  Client client(host.port());
  client.send(Json{{"type", "auth"}, {"token", token(store.merchant_id)}}.dump());
  const auto end = client.next();
  EXPECT_EQ(end.kind, Received::closed);
  EXPECT_EQ(end.close_code, 1013);  // try again later
}

}  // namespace
}  // namespace gwtest
