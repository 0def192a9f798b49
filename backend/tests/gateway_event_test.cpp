/*
 * Checks how a notification payload is parsed and how repeated notifications are folded. One
 * helper builds the compact JSON text that both tests hand to parse_notification. The first test
 * looks at which payloads are accepted and at the fields that come out. The second passes parsed
 * notifications through a single TransactionFold, whose memory of earlier calls decides each
 * answer, so its expectations hold only in the order written.
 */
#include "gateway/event.hpp"

#include <gtest/gtest.h>

namespace vorel::gateway {
namespace {

constexpr const char* kMerchant = "11111111-1111-4111-8111-111111111111";
constexpr const char* kOrder = "22222222-2222-4222-8222-222222222222";

// Arguments are pasted in unescaped, so a quote or backslash in one would break the JSON. The
// transaction is written as a string: "x":"77", not 77.
std::string payload(const std::string& kind, const std::string& merchant = kMerchant, const std::string& id = kOrder,
                    const std::string& tx = "77") {
  return R"({"k":")" + kind + R"(","m":")" + merchant + R"(","id":")" + id + R"(","x":")" + tx + R"("})";
}

TEST(GatewayNotification, AcceptsOnlyWellFormedPayloadsOfKnownKinds) {
  struct Case {
    std::string payload;
    bool accepted;
  };
  const Case cases[] = {
      {payload("ORDER_NEW"), true},
      {payload("ORDER_UPDATED"), true},
      {payload("SERVICE_REQUEST_INSERT"), true},
      {payload("SERVICE_REQUEST_UPDATE"), true},
      {payload("TABLE_STATUS_CHANGED"), true},
      {payload("ORDER_DELETED"), false},
      {payload("ORDER_NEW", "not-a-uuid"), false},
      {payload("ORDER_NEW", kMerchant, "22222222-2222-4222-8222-22222222222Z"), false},
      {R"({"k":"ORDER_NEW","m":")" + std::string(kMerchant) + R"("})", false},
      {R"({"k":1,"m":2,"id":3})", false},
      {"[1,2,3]", false},
      {"not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_notification(c.payload).has_value(), c.accepted) << c.payload;

  const auto n = parse_notification(payload("SERVICE_REQUEST_INSERT"));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->kind, "SERVICE_REQUEST_INSERT");
  EXPECT_EQ(n->merchant_id, kMerchant);
  EXPECT_EQ(n->record_id, kOrder);
  EXPECT_EQ(n->transaction, "77");
}

TEST(GatewayNotification, FoldsLaterKindsOfTheSameRecordWithinOneTransaction) {
  TransactionFold fold;
  // Dereferences the parse result unchecked, so each payload given here must be one that
  // parse_notification accepts.
  const auto first = [&](const std::string& p) { return fold.first_of_transaction(*parse_notification(p)); };
  EXPECT_TRUE(first(payload("ORDER_NEW", kMerchant, kOrder, "1")));
  EXPECT_FALSE(first(payload("ORDER_UPDATED", kMerchant, kOrder, "1")));       // lines written with the order
  EXPECT_TRUE(first(payload("TABLE_STATUS_CHANGED", kMerchant, kOrder, "1")));  // another record kind
  EXPECT_TRUE(first(payload("ORDER_UPDATED", kMerchant, kOrder, "2")));         // a later transaction
  EXPECT_TRUE(first(payload("SERVICE_REQUEST_INSERT", kMerchant, kOrder, "3")));
  EXPECT_FALSE(first(payload("SERVICE_REQUEST_UPDATE", kMerchant, kOrder, "3")));
}

}  // namespace
}  // namespace vorel::gateway
