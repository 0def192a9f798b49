// Creating a store from a template, loading it at sign-in, resetting it, and its POS link.
#include "sql_harness.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

namespace sqltest {
namespace {

// Both statements return one JSON value, in which the tests read success and message. $1 is the
// template id and $2 the restaurant type; the language and the language list are fixed.
const char* const kApply = "SELECT public.apply_merchant_template($1::uuid, $2, 'en-US', '[\"en-US\"]')";
const char* const kReset = "SELECT public.reset_my_store($1::uuid, $2, 'en-US', '[\"en-US\"]')";

// Reads on the admin connection, so the number does not hang on what a store's own user may see.
// The second argument is simply bound to $1 and need not be a merchant id: the reset test passes a
// table id. The SQL must yield one number, because std::stol throws on other text.
long count(const std::string& sql, const std::string& merchant_id) {
  return std::stol(admin().text(sql, {merchant_id}));
}

TEST(SqlTemplates, SignedInUsersSeeTheEightTemplatesNewestFirst) {
  const std::string user_id = new_account();
  const Outcome listed = as(user(user_id, std::nullopt),
                            "SELECT id, name FROM public.merchant_templates WHERE is_active ORDER BY created_at DESC");
  ASSERT_TRUE(listed.ok()) << listed.error;
  const std::vector<std::string> names = {"Fast Food (QSR)", "Fast Casual", "Casual Dining", "Diners & Breakfast",
                                          "Steakhouse", "Pubs & Gastropubs", "BBQ Joints", "Fine Dining"};
  // An ASSERT, because the loop below indexes the rows by position in names and would run past the
  // end of a shorter result.
  ASSERT_EQ(listed.rows.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // The last digit of the id follows the newest-first order: position 0 must be the id ending in
    // 1 and position 7 the one ending in 8. Template 1 therefore needs the latest created_at.
    EXPECT_EQ(*listed.rows[i][0], "e1b10000-0000-4000-a000-00000000000" + std::to_string(i + 1));
    EXPECT_EQ(*listed.rows[i][1], names[i]);
  }
  // Both statements have to fail with an error. A signed-in user may read the list but not change
  // it, and a caller who is not signed in may not even read it.
  EXPECT_FALSE(as(anonymous(), "SELECT 1 FROM public.merchant_templates").ok());
  EXPECT_FALSE(as(user(user_id, std::nullopt), "UPDATE public.merchant_templates SET name = 'x'").ok());
}

// The parameter is the last digit of a template id, so each template is reported as a test of its
// own.
class EachTemplate : public ::testing::TestWithParam<int> {};

TEST_P(EachTemplate, BuildsAStoreWithARealCatalogueAndFloor) {
  const std::string id = "e1b10000-0000-4000-a000-00000000000" + std::to_string(GetParam());
  // The text given here comes back as the store's name and, in lower case with hyphens, as the
  // start of its slug.
  const std::string user_id = new_account("Harbour Grill");
  // The type is "Steakhouse" whichever template is applied, so the restaurant_type check below
  // shows that the value comes from the argument and not from the template.
  const Json answer = call(user(user_id, std::nullopt), kApply, {id, "Steakhouse"});
  ASSERT_TRUE(answer.value("success", false)) << answer.dump();
  const std::string m = answer["merchant_id"];

  // The inner select follows the owner back to the account's merchant_id. The link between store
  // and user is thus checked from both ends: owner_id on the store and merchant_id on the user.
  const auto store = admin().rows(
      "SELECT name, currency_code, timezone, order_number_type, restaurant_type, slug, owner_id::text, "
      "(SELECT merchant_id::text FROM auth.users WHERE id = owner_id) FROM public.merchants WHERE id = $1", {m});
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(*store[0][0], "Harbour Grill");
  EXPECT_EQ(*store[0][1], "USD");
  EXPECT_EQ(*store[0][2], "UTC");
  EXPECT_EQ(*store[0][3], "TIMESTAMP");
  EXPECT_EQ(*store[0][4], "Steakhouse");
  // regex_match has to cover the whole slug: the name, a hyphen and exactly six lower-case letters
  // or digits, as in harbour-grill-a1b2c3.
  EXPECT_TRUE(std::regex_match(*store[0][5], std::regex("harbour-grill-[a-z0-9]{6}"))) << *store[0][5];
  EXPECT_EQ(*store[0][6], user_id);
  EXPECT_EQ(*store[0][7], m);

  // Ranges instead of exact numbers let one test body serve templates of different sizes.
  const long items = count("SELECT count(*) FROM public.items WHERE merchant_id = $1", m);
  EXPECT_GE(items, 15);
  EXPECT_LE(items, 40);
  // Counts the offending items, so 0 means that none lacks a category or a description or has a
  // price of zero or less.
  EXPECT_EQ(count("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND (category_id IS NULL "
                  "OR default_description IS NULL OR base_price <= 0)", m), 0);
  EXPECT_GE(count("SELECT count(*) FROM public.categories WHERE merchant_id = $1 "
                  "AND icon_name <> '' AND icon_background_color ~ '^#[0-9A-Fa-f]{6}$'", m), 4);
  // Options are reached through their group, which carries the merchant id.
  EXPECT_GE(count("SELECT count(*) FROM public.modifier_options o JOIN public.modifier_groups g ON g.id = o.group_id "
                  "WHERE g.merchant_id = $1", m), 8);
  // Counts links and not items, so an item with two modifier groups adds 2.
  EXPECT_GE(count("SELECT count(*) FROM public.item_modifier_groups l JOIN public.items i ON i.id = l.item_id "
                  "WHERE i.merchant_id = $1", m), 5);
  EXPECT_GE(count("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_best_seller", m), 1);

  const long tables = count("SELECT count(*) FROM public.tables WHERE merchant_id = $1", m);
  EXPECT_GE(tables, 8);
  EXPECT_LE(tables, 16);
  // count(DISTINCT local) ignores nulls, so the lower bound of 1 also requires at least one table
  // with a section set.
  const long sections = count("SELECT count(DISTINCT local) FROM public.tables WHERE merchant_id = $1", m);
  EXPECT_GE(sections, 1);
  EXPECT_LE(sections, 3);
  for (const auto& row : admin().rows("SELECT qr_code_token FROM public.tables WHERE merchant_id = $1", {m})) {
    // A token is ten characters: VR and eight from an alphabet that omits the easily confused I,
    // O, i, l, o, 0 and 1.
    EXPECT_TRUE(std::regex_match(*row[0], std::regex("VR[ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789]{8}")))
        << *row[0];
  }
}

// The end of Range is exclusive, so 1 to 8 are run. A ninth template needs a higher end here and
// another name in the list test above.
INSTANTIATE_TEST_SUITE_P(SqlTemplates, EachTemplate, ::testing::Range(1, 9));

TEST(SqlTemplates, StartFreshCreatesAnEmptyStore) {
  const std::string user_id = new_account();
  const Json answer = call(user(user_id, std::nullopt), kApply, {kEmptyTemplate, "Restaurant"});
  ASSERT_TRUE(answer.value("success", false)) << answer.dump();
  const std::string m = answer["merchant_id"];
  // One sum over three tables is enough, since counts cannot be negative: a total of 0 means that
  // each of them is empty.
  EXPECT_EQ(count("SELECT (SELECT count(*) FROM public.items WHERE merchant_id = $1) + "
                  "(SELECT count(*) FROM public.tables WHERE merchant_id = $1) + "
                  "(SELECT count(*) FROM public.categories WHERE merchant_id = $1)", m), 0);
  EXPECT_EQ(answer["merchant"]["restaurant_type"], "Restaurant");
}

TEST(SqlTemplates, ANewStoreTakesTheCurrencyZoneAndLanguageItIsGiven) {
  const char* const apply_in =
      "SELECT public.apply_merchant_template($1::uuid, 'Restaurant', 'fr-FR', '[\"fr-FR\", \"en-US\"]', $2, $3)";
  const Json answer = call(user(new_account(), std::nullopt), apply_in, {kEmptyTemplate, "eur", "Europe/Paris"});
  ASSERT_TRUE(answer.value("success", false)) << answer.dump();
  const Json& merchant = answer["merchant"];
  EXPECT_EQ(merchant["currency_code"], "EUR");
  EXPECT_EQ(merchant["currency"], "€");
  EXPECT_EQ(merchant["timezone"], "Europe/Paris");
  EXPECT_EQ(merchant["default_language_code"], "fr-FR");

  const std::string stranger = new_account();
  for (const auto& [currency, zone, message] :
       {std::tuple{"EUR", "Mars/Olympus", "Unknown time zone"}, std::tuple{"EURO", "UTC", "Unknown currency"}}) {
    const Json refused = call(user(stranger, std::nullopt), apply_in, {kEmptyTemplate, currency, zone});
    EXPECT_FALSE(refused.value("success", true)) << refused.dump();
    EXPECT_EQ(refused.value("message", ""), message);
  }
  EXPECT_FALSE(admin().value("SELECT merchant_id FROM auth.users WHERE id = $1", {stranger}));
}

// A refusal takes one of two forms: a JSON answer with success false and a message, or a database
// error for a caller who is not signed in. Neither may leave a store behind.
TEST(SqlTemplates, RefusesWithoutCreatingAnything) {
  const Store owner = new_store();
  const std::string stranger = new_account();
  struct Case {
    const char* what;
    Caller caller;
    std::string template_id;
    // An empty message marks the case where the statement itself must fail and there is no JSON to
    // compare.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a user who already has a store", owner.caller, "e1b10000-0000-4000-a000-000000000002",
       "This account already has a store"},
      {"an unknown template", user(stranger, std::nullopt), "e1b10000-0000-4000-a000-000000000099",
       "Template not found"},
      {"nobody signed in", anonymous(), "e1b10000-0000-4000-a000-000000000002", ""},
  };
  // Taken after new_store, so the owner's own store is in both totals. The comparison at the end
  // holds only while nothing else creates stores in the same database.
  const std::string before = admin().text("SELECT count(*) FROM public.merchants");
  for (const auto& c : cases) {
    const Outcome outcome = as(c.caller, kApply, {c.template_id, "Restaurant"});
    if (c.message.empty()) {
      EXPECT_FALSE(outcome.ok()) << c.what;
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << c.what << ": " << outcome.error;
    const Json answer = Json::parse(*outcome.rows[0][0]);
    EXPECT_FALSE(answer["success"].get<bool>()) << c.what;
    EXPECT_EQ(answer["message"], c.message) << c.what;
  }
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.merchants"), before);
  // The stranger's account must not have been given a store id by the refused attempt either.
  EXPECT_FALSE(admin().value("SELECT merchant_id FROM auth.users WHERE id = $1", {stranger}));
}

TEST(SqlStore, InitDataAnswersOnlyTheCallersOwnAccount) {
  const Store store = new_store();
  const Json mine = call(store.caller, "SELECT public.get_merchant_init_data($1::uuid)", {store.user_id});
  ASSERT_TRUE(mine["success"].get<bool>());
  EXPECT_EQ(mine["merchant"]["id"], store.merchant_id);
  // The time has a fixed form in UTC with six fractional digits, such as
  // 2025-01-02T03:04:05.000000Z.
  EXPECT_TRUE(std::regex_match(mine["merchant"]["created_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")));
  EXPECT_FALSE(mine["merchant"].contains("owner_id"));

  const Store other = new_store();
  // The id in the argument is compared with the signed-in caller. Another user's id gives success
  // false and no merchant key at all, so nothing about that store is returned.
  const Json theirs = call(store.caller, "SELECT public.get_merchant_init_data($1::uuid)", {other.user_id});
  EXPECT_FALSE(theirs["success"].get<bool>());
  EXPECT_FALSE(theirs.contains("merchant"));

  const std::string newcomer = new_account();
  // Having no store yet is not a failure: success is true and merchant is present but null, which
  // tells a newcomer apart from a refused caller.
  const Json empty = call(user(newcomer, std::nullopt), "SELECT public.get_merchant_init_data($1::uuid)", {newcomer});
  EXPECT_TRUE(empty["success"].get<bool>());
  EXPECT_TRUE(empty["merchant"].is_null());
}

TEST(SqlStore, OwnerOnlyFieldsCannotBeChangedThroughTheDataProtocol) {
  const Store store = new_store();
  const std::string stranger = new_account();
  // The blanks around Europe/Paris are deliberate: the update is accepted and the stored value
  // must come out trimmed.
  EXPECT_TRUE(as(store.caller, "UPDATE public.merchants SET name = 'Renamed', timezone = ' Europe/Paris ', "
                               "taxes = '[{\"name\":\"VAT\",\"type\":\"PERCENTAGE\",\"value\":20}]' WHERE id = $1",
                 {store.merchant_id}).ok());
  EXPECT_EQ(admin().text("SELECT timezone FROM public.merchants WHERE id = $1", {store.merchant_id}), "Europe/Paris");
  // Each change is tried in a statement of its own, so one refusal cannot hide another that is
  // missing. created_at matters because the seven-day limit on resets is measured from it. The tax
  // differs from the accepted one above only in its type, PERCENT instead of PERCENTAGE.
  for (const std::string& change : {std::string("owner_id = '") + stranger + "'", std::string("created_at = now() - interval '1 year'"),
                                    std::string("timezone = 'Mars/Olympus'"),
                                    std::string("taxes = '[{\"name\":\"VAT\",\"type\":\"PERCENT\",\"value\":20}]'")}) {
    EXPECT_FALSE(as(store.caller, "UPDATE public.merchants SET " + change + " WHERE id = $1", {store.merchant_id}).ok())
        << change;
  }
  // A direct insert is refused even to a signed-in owner; the tests above create stores through
  // apply_merchant_template.
  EXPECT_FALSE(as(store.caller, "INSERT INTO public.merchants (name, slug) VALUES ('Second', 'second-store')").ok());
}

TEST(SqlStore, CurrencySymbolFollowsTheCurrencyCode) {
  const Store store = new_store();
  const std::vector<std::pair<std::string, std::string>> cases = {{"EUR", "€"}, {"gbp", "£"}, {"JPY", "¥"}, {"CAD", "$"}};
  for (const auto& [code, symbol] : cases) {
    // The update also writes '#', which is none of the expected symbols, so a symbol left as the
    // caller sent it would show. The code is accepted in lower case too: gbp gives £.
    ASSERT_TRUE(as(store.caller, "UPDATE public.merchants SET currency_code = $2, currency = '#' WHERE id = $1",
                   {store.merchant_id, code}).ok()) << code;
    EXPECT_EQ(admin().text("SELECT currency FROM public.merchants WHERE id = $1", {store.merchant_id}), symbol) << code;
  }
}

TEST(SqlStore, ItemsKeepASmallPictureBesideTheLargeOne) {
  const Store store = new_store();
  const Outcome saved = as(store.caller,
                           "UPDATE public.items SET image_large_url = 'https://img.test/l.jpg', image_small_url = "
                           "'https://img.test/s.jpg' WHERE merchant_id = $1",
                           {store.merchant_id});
  ASSERT_TRUE(saved.ok()) << saved.error;
  // The same address was written to each of the store's items, so one distinct value is expected.
  // A store without items would give 0.
  EXPECT_EQ(admin().text("SELECT count(DISTINCT image_small_url) FROM public.items WHERE merchant_id = $1", {store.merchant_id}), "1");
}

TEST(SqlStore, ResetClearsOperationsAndCatalogueButKeepsProfilePrintersAndPosLink) {
  const Store store = new_store("e1b10000-0000-4000-a000-000000000003");
  const std::string& m = store.merchant_id;
  // The name and the tax are set to recognisable values that the last check of this test looks for
  // after the reset.
  admin().rows("UPDATE public.merchants SET name = 'Kept Name', taxes = '[{\"name\":\"T\",\"type\":\"FIXED\",\"value\":1}]' "
               "WHERE id = $1", {m});
  admin().rows("INSERT INTO public.printers (merchant_id, name, location) VALUES ($1, 'Kitchen', 'KITCHEN')", {m});
  admin().rows("INSERT INTO public.merchant_pos_integrations (merchant_id, provider, device_id) VALUES ($1, 'SQUARE', 'dev-1')", {m});
  const std::string table = admin().text("SELECT id FROM public.tables WHERE merchant_id = $1 LIMIT 1", {m});
  // Picks an item without modifier groups, so that an order line of just item and quantity leaves
  // no modifier choice open.
  const std::string item = admin().text(
      "SELECT i.id FROM public.items i WHERE i.merchant_id = $1 AND NOT EXISTS "
      "(SELECT 1 FROM public.item_modifier_groups l WHERE l.item_id = i.id) LIMIT 1", {m});
  const Json order = call(store.caller, "SELECT public.merchant_create_order($1::uuid, $2::jsonb, '')",
                          {table, Json::array({{{"item_id", item}, {"quantity", 1}}}).dump()});
  ASSERT_TRUE(order["success"].get<bool>()) << order.dump();

  const Json answer = call(store.caller, kReset, {"e1b10000-0000-4000-a000-000000000007", "BBQ Joints"});
  ASSERT_TRUE(answer["success"].get<bool>()) << answer.dump();

  // Orders and table sessions are really deleted, unlike the tables and items checked next.
  EXPECT_EQ(count("SELECT count(*) FROM public.orders WHERE merchant_id = $1", m), 0);
  EXPECT_EQ(count("SELECT count(*) FROM public.table_sessions WHERE merchant_id = $1", m), 0);
  // Old rows stay as removed records so that consoles drop them on their next down-sync.
  EXPECT_EQ(count("SELECT count(*) FROM public.tables WHERE id = $1 AND NOT is_active AND deleted_at IS NOT NULL", table), 1);
  // The is_active filter leaves out the removed rows of the old catalogue, so 24 counts the new
  // template's items alone.
  EXPECT_EQ(count("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active", m), 24);
  EXPECT_EQ(count("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active AND default_name = 'Prime Brisket'", m), 1);
  EXPECT_EQ(count("SELECT count(*) FROM public.printers WHERE merchant_id = $1", m), 1);
  EXPECT_EQ(count("SELECT count(*) FROM public.merchant_pos_integrations WHERE merchant_id = $1", m), 1);
  // Name and tax survive while the type changes to the one passed to the reset. In SQL a null in
  // || makes the whole text null, so all three parts must be present.
  EXPECT_EQ(admin().text("SELECT name || ' ' || restaurant_type || ' ' || (taxes->0->>'name') FROM public.merchants "
                           "WHERE id = $1", {m}),
            "Kept Name BBQ Joints T");
}

TEST(SqlStore, ResetIsRefusedAfterSevenDays) {
  const Store store = new_store();
  const std::string items_before = admin().text("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active",
                                                  {store.merchant_id});
  // The creation time is moved by the admin because owners cannot change it. The two ages, one
  // minute over seven days and one hour under, bracket the limit.
  admin().rows("UPDATE public.merchants SET created_at = now() - interval '7 days 1 minute' WHERE id = $1",
               {store.merchant_id});
  const Json refused = call(store.caller, kReset, {kEmptyTemplate, "Restaurant"});
  EXPECT_FALSE(refused["success"].get<bool>());
  EXPECT_NE(refused["message"].get<std::string>().find("more than 7 days"), std::string::npos);
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active", {store.merchant_id}),
            items_before);

  admin().rows("UPDATE public.merchants SET created_at = now() - interval '6 days 23 hours' WHERE id = $1",
               {store.merchant_id});
  const Json allowed = call(store.caller, kReset, {kEmptyTemplate, "Restaurant"});
  EXPECT_TRUE(allowed["success"].get<bool>()) << allowed.dump();
  EXPECT_EQ(admin().text("SELECT count(*) FROM public.items WHERE merchant_id = $1 AND is_active", {store.merchant_id}),
            "0");

  const Json no_store = call(user(new_account(), std::nullopt), kReset, {kEmptyTemplate, "Restaurant"});
  EXPECT_FALSE(no_store["success"].get<bool>());
  // The store is still 6 days and 23 hours old and was just reset, so it is the unknown template
  // that causes this refusal and not its age.
  const Json unknown = call(store.caller, kReset, {"e1b10000-0000-4000-a000-000000000099", "Restaurant"});
  EXPECT_FALSE(unknown["success"].get<bool>());
}

TEST(SqlStore, PosStatusAndDisconnect) {
  const Store store = new_store();
  // A store that was never linked gets success true with connected false; disconnecting at the end
  // must lead back to that same state.
  const Json none = call(store.caller, "SELECT public.get_my_pos_integration_status('SQUARE')");
  EXPECT_TRUE(none["success"].get<bool>());
  EXPECT_FALSE(none["connected"].get<bool>());

  admin().rows("INSERT INTO public.merchant_pos_integrations (merchant_id, provider, pos_merchant_id, device_id, "
               "token_expires_at) VALUES ($1, 'SQUARE', 'SQ-123', 'dev-9', '2027-01-02T03:04:05Z')", {store.merchant_id});
  // The owner may choose the device with a plain update, and the status must then report dev-10
  // and not the dev-9 inserted above.
  ASSERT_TRUE(as(store.caller, "UPDATE public.merchant_pos_integrations SET device_id = 'dev-10' WHERE provider = 'SQUARE'").ok());
  const Json linked = call(store.caller, "SELECT public.get_my_pos_integration_status('SQUARE')");
  EXPECT_TRUE(linked["connected"].get<bool>());
  EXPECT_EQ(linked["pos_merchant_id"], "SQ-123");
  EXPECT_EQ(linked["device_id"], "dev-10");
  EXPECT_EQ(linked["token_expires_at"], "2027-01-02T03:04:05.000000Z");

  EXPECT_TRUE(call(store.caller, "SELECT public.disconnect_my_pos_integration('SQUARE')")["success"].get<bool>());
  EXPECT_FALSE(call(store.caller, "SELECT public.get_my_pos_integration_status('SQUARE')")["connected"].get<bool>());
}

}  // namespace
}  // namespace sqltest
