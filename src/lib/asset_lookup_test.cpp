/*
 * Runs resolve_asset_key against a small set of keys in place of the real asset table.
 * Parameterised cases follow each fallback step to a hit, and the plain tests cover requests that
 * must find nothing.
 */
#include "asset_lookup.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

using vorel::shell::resolve_asset_key;

// The transparent comparator lets in_table look up a string_view without building a string.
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

// Each case stops at a different step or reaches the last one: "/help" fails as itself and as
// "/help.html" before "/help/index.html" matches, while "/orders" falls through to "/index.html".
INSTANTIATE_TEST_SUITE_P(Paths, AssetLookup,
                         testing::Values(Case{"/logo.png", "/logo.png"}, Case{"/splashscreen", "/splashscreen.html"},
                                         Case{"/help", "/help/index.html"}, Case{"/orders", "/index.html"},
                                         Case{"/", "/index.html"}),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Test names may hold only letters, digits and underscores, so "/help"
                           // becomes "request_help".
                           std::string name = "request";
                           for (const char c : std::string_view(info.param.request)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(AssetLookupMissing, EmptyTableFindsNothing) {
  EXPECT_EQ(resolve_asset_key("/orders", [](std::string_view) { return false; }), std::nullopt);
}

TEST(AssetLookupMissing, MissingFileIsNotAnsweredByThePage) {
  for (const char* request : {"/region.json", "/help/missing.png", "/assets/gone.js"}) {
    EXPECT_EQ(resolve_asset_key(request, in_table), std::nullopt) << request;
  }
  // The dot is in an earlier segment; "detail" has none, so this still counts as a client-side
  // route.
  EXPECT_EQ(resolve_asset_key("/orders.v2/detail", in_table), "/index.html");
}

}  // namespace
