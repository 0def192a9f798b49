#include "asset_lookup.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using vorel::shell::resolve_asset_key;

const std::set<std::string, std::less<>> kTable{"/index.html", "/splashscreen.html", "/logo.png",
                                                "/help/index.html"};

bool in_table(std::string_view key) { return kTable.contains(key); }

struct Case {
  const char* request;
  const char* expected;
};

class AssetLookup : public testing::TestWithParam<Case> {};

TEST_P(AssetLookup, FollowsLookupOrder) {
  EXPECT_EQ(resolve_asset_key(GetParam().request, in_table), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, AssetLookup,
                         testing::Values(Case{"/logo.png", "/logo.png"},
                                         Case{"/splashscreen", "/splashscreen.html"},
                                         Case{"/help", "/help/index.html"}, Case{"/orders", "/index.html"},
                                         Case{"/", "/index.html"}));

TEST(AssetLookupMissing, EmptyTableFindsNothing) {
  EXPECT_EQ(resolve_asset_key("/orders", [](std::string_view) { return false; }), std::nullopt);
}

}  // namespace
