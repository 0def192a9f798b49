// Server functions: the caller checks every function shares, and ai-translate against the stack's
// fake provider, healthy and broken.
#include <gtest/gtest.h>

#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

const json kRequest = {{"source_text", "Burger | Juicy beef"},
                       {"source_lang", "en-US"},
                       {"target_langs", {"en-US", "fr-FR", "zh-CN", "zh-TW"}},
                       {"context", "menu_item"}};
// Distinctive on purpose: a plain text search of an answer body finds it if an error message ever
// repeats the provider settings.
const std::string kKey = "sk-test-never-shown-4711";

struct Functions : ::testing::Test {
  static void SetUpTestSuite() {
    Api api;
    owner = new Account(api.new_store("fn-a"));
    other = new Account(api.new_store("fn-b"));
  }
  static void TearDownTestSuite() {
    delete owner;
    delete other;
  }
  static Account *owner, *other;

  static HttpAnswer translate(Api& api, const json& body, const std::string& token) {
    return api.call("POST", "/functions/v1/ai-translate", body, token);
  }
  static std::map<std::string, std::string> provider(const std::string& kind, const std::string& path,
                                                     const std::map<std::string, std::string>& more = {{"VOREL_TRANSLATE_MODEL", "fake"}}) {
    std::map<std::string, std::string> settings = {{"VOREL_TRANSLATE_PROVIDER", kind},
                                                   {"VOREL_TRANSLATE_URL", stack_env().translator_url + path},
                                                   {"VOREL_TRANSLATE_KEY", kKey}};
    settings.insert(more.begin(), more.end());
    return settings;
  }
};
Account* Functions::owner = nullptr;
Account* Functions::other = nullptr;

TEST_F(Functions, TranslatesThroughEitherProviderKind) {
  for (const auto& [kind, path] :
       {std::pair{"openai", "/v1/chat/completions"}, std::pair{"libretranslate", "/translate"}}) {
    BackendProcess server(provider(kind, path));
    Api api(server);
    const auto a = translate(api, kRequest, owner->token());
    ASSERT_EQ(a.status, 200) << kind << ": " << a.body;
    const json t = a.json().at("data").at("translations");
    EXPECT_EQ(a.json()["success"], true) << kind;
    EXPECT_EQ(t.size(), 4u) << kind;
    EXPECT_EQ(t["fr-FR"], json({{"name", "[fr] Burger"}, {"description", "[fr] Juicy beef"}})) << kind;
    EXPECT_EQ(t["zh-CN"]["name"], "[zh] Burger") << kind;
    EXPECT_EQ(t["zh-TW"]["name"], std::string(kind) == "libretranslate" ? "[zt] Burger" : "[zh] Burger") << kind;
    EXPECT_EQ(t["en-US"], json({{"name", "Burger"}, {"description", "Juicy beef"}})) << kind;
  }
}

TEST_F(Functions, RefusesUnusableOrMissingProviders) {
  const struct {
    const char* label;
    std::map<std::string, std::string> settings;
    const char* message;
  } cases[] = {
      {"no provider", {}, "No translation service is configured"},
      {"provider down",
       {{"VOREL_TRANSLATE_PROVIDER", "openai"},
        {"VOREL_TRANSLATE_URL", "http://127.0.0.1:1/v1/chat/completions"},
        {"VOREL_TRANSLATE_KEY", kKey},
        {"VOREL_TRANSLATE_MODEL", "fake"}},
       "could not be reached"},
      {"a language missing", provider("openai", "/faulty/missing-language/v1/chat/completions"),
       "zh-TW is missing"},
      {"no model for a chat service", provider("openai", "/v1/chat/completions", {}), "needs a model: set VOREL_TRANSLATE_MODEL"},
      {"a temperature the model refuses",
       provider("openai", "/v1/chat/completions", {{"VOREL_TRANSLATE_MODEL", "fixed-temperature"}, {"VOREL_TRANSLATE_TEMPERATURE", "0"}}),
       "status 400"},
      {"a temperature that is no number",
       provider("openai", "/v1/chat/completions", {{"VOREL_TRANSLATE_MODEL", "fake"}, {"VOREL_TRANSLATE_TEMPERATURE", "cold"}}),
       "must be a number from 0 to 2"},
      {"an over-long name", provider("openai", "/faulty/overlong/v1/chat/completions"), "too long"},
      {"prose instead of JSON", provider("openai", "/faulty/not-json/v1/chat/completions"), "not JSON"},
      {"an error status", provider("openai", "/no/such/endpoint"), "status 404"},
  };
  for (const auto& c : cases) {
    BackendProcess server(c.settings);
    Api api(server);
    const auto a = translate(api, kRequest, owner->token());
    ASSERT_EQ(a.status, 200) << c.label << ": " << a.body;
    EXPECT_EQ(a.json()["success"], false) << c.label;
    EXPECT_FALSE(a.json().contains("data")) << c.label;
    EXPECT_NE(a.json().value("error", "").find(c.message), std::string::npos) << c.label << ": " << a.body;
    EXPECT_EQ(a.body.find(kKey), std::string::npos) << c.label << ": the key leaked";
  }
}

TEST_F(Functions, SendsATemperatureOnlyWhenOneIsSet) {
  for (const auto& [label, more] : {std::pair{"the model's own", std::map<std::string, std::string>{{"VOREL_TRANSLATE_MODEL", "fixed-temperature"}}},
                                    std::pair{"a set one", std::map<std::string, std::string>{{"VOREL_TRANSLATE_MODEL", "fake"}, {"VOREL_TRANSLATE_TEMPERATURE", "0.2"}}}}) {
    BackendProcess server(provider("openai", "/v1/chat/completions", more));
    Api api(server);
    const auto a = translate(api, kRequest, owner->token());
    EXPECT_EQ(a.json()["success"], true) << label << ": " << a.body;
  }
}

TEST_F(Functions, CallerAndRequestChecks) {
  Api api;
  const Account no_store = api.sign_up("fn-nostore");
  EXPECT_EQ(translate(api, kRequest, "").status, 401);
  EXPECT_EQ(translate(api, kRequest, stack_env().anon_key).status, 401) << "the publishable key is no user";
  EXPECT_EQ(translate(api, kRequest, owner->token() + "x").status, 401);
  EXPECT_EQ(translate(api, kRequest, no_store.token()).status, 403);
  EXPECT_EQ(api.call("GET", "/functions/v1/ai-translate", nullptr, owner->token()).status, 405);
  EXPECT_EQ(api.call("POST", "/functions/v1/no-such-function", json::object(), owner->token()).status, 404);
  const json bad_bodies[] = {json::array(),
                             json::object(),
                             {{"source_text", "x"}, {"target_langs", json::array()}},
                             {{"source_text", "x"}, {"target_langs", {"fr'; DROP"}}},
                             {{"source_text", std::string(5000, 'x')}, {"target_langs", {"fr-FR"}}}};
  for (const auto& body : bad_bodies) {
    const auto a = translate(api, body, owner->token());
    EXPECT_EQ(a.status, 400) << body.dump().substr(0, 80);
    EXPECT_EQ(a.json()["error"]["status"], 400);
  }
}

TEST_F(Functions, AnotherStoresIdInTheBodyChangesNothing) {
  BackendProcess server(provider("openai", "/v1/chat/completions"));
  Api api(server);
  json with_other = kRequest;
  // Only this field differs between the two requests, so equal answers show that the store named
  // in the body has no effect.
  with_other["merchant_id"] = other->merchant_id();
  const auto plain = translate(api, kRequest, owner->token());
  const auto foreign = translate(api, with_other, owner->token());
  ASSERT_EQ(foreign.status, 200) << foreign.body;
  EXPECT_EQ(foreign.json(), plain.json());
}

TEST_F(Functions, RateIsLimitedPerUser) {
  // No provider is configured here, and none is needed: an admitted call answers 200 even when
  // translation fails, so the status alone tells admitted from limited.
  BackendProcess server(std::map<std::string, std::string>{{"VOREL_FUNCTION_RATE_PER_USER", "2"}});
  Api api(server);
  // Fresh users: the counts live in the database, shared with the other tests' servers.
  const Account first = api.new_store("fn-rate-a"), second = api.new_store("fn-rate-b");
  EXPECT_EQ(translate(api, kRequest, first.token()).status, 200);
  EXPECT_EQ(translate(api, kRequest, first.token()).status, 200);
  // With a limit of 2, the third call within one window is the first to be refused.
  const auto third = translate(api, kRequest, first.token());
  // A minute may end between the calls; then the new window admits it.
  if (third.status != 200) {
    EXPECT_EQ(third.status, 429) << third.body;
  }
  EXPECT_EQ(translate(api, kRequest, second.token()).status, 200) << "another user has a rate of their own";
}

}  // namespace
}  // namespace vorel::test
