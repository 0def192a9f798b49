// Hostile requests: documents nested deeper than any client writes, and malformed or oversized
// HTTP. Each gets its answer, and the server keeps serving.
#include <string>

#include <gtest/gtest.h>

#include "support/api_fixture.hpp"
#include "support/raw_exchange.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

// nested(2) gives [[]]. The brackets balance at any depth, so a refusal is about depth and not
// about broken syntax.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Uses a new connection, so the answer does not depend on the state of the one that carried the
// hostile request.
void expect_still_serving() {
  HttpClient fresh("127.0.0.1", shared_backend().port());
  EXPECT_EQ(fresh.request("GET", "/health").status, 200);
}

// One way for a document to reach the server. The body function wraps the deep value in whatever
// that path expects; the lambdas capture nothing, so they convert to plain function pointers.
struct Entry {
  const char* name;
  const char* path;
  bool signed_in;
  std::string (*body)(const std::string& deep);
};

const Entry kEntries[] = {
    {"anonymous where value", "/db/v1/query", false,
     [](const std::string& d) { return R"({"table":"items","where":[{"col":"id","op":"eq","value":)" + d + "}]}"; }},
    {"anonymous diner round items", "/db/v1/rpc/diner_submit_round", false,
     [](const std::string& d) { return R"({"p_token":"VR00000000","p_items":)" + d + "}"; }},
    {"signed-in insert value", "/db/v1/query", true,
     [](const std::string& d) { return R"({"op":"insert","table":"categories","values":{"default_name":)" + d + "}}"; }},
    {"sign-up metadata", "/auth/v1/signup", false,
     [](const std::string& d) { return R"({"email":"deep@test.vorel","password":"secret-1","data":)" + d + "}"; }},
    {"sign-in body", "/auth/v1/token?grant_type=password", false, [](const std::string& d) { return d; }},
};

TEST(HostileInput, DeeplyNestedJsonIsRefusedOnEveryEntryPoint) {
  Api api;
  const std::string token = api.new_store("deep").token();
  // Three depths over five entries make 15 requests, each on its own client and each followed by a
  // health check. The same error code is expected on every path, signed in or not.
  for (const int depth : {5'000, 15'000, 100'000}) {
    for (const auto& e : kEntries) {
      SCOPED_TRACE(std::string(e.name) + " at depth " + std::to_string(depth));
      HttpClient client("127.0.0.1", shared_backend().port());
      std::map<std::string, std::string> headers{{"apikey", stack_env().anon_key}, {"content-type", "application/json"}};
      if (e.signed_in) headers["authorization"] = "Bearer " + token;
      const auto r = client.request("POST", e.path, e.body(nested(depth)), headers);
      EXPECT_EQ(r.status, 400) << r.body.substr(0, 300);
      EXPECT_EQ(r.json()["error"].value("code", ""), "json_too_deep") << r.body.substr(0, 300);
      expect_still_serving();
    }
  }
}

// Guards the other side of the depth limit: 100 levels must pass the JSON check and come back with
// the procedure's own answer.
TEST(HostileInput, ModestNestingStillReachesTheProcedure) {
  Api api;
  const auto r = api.call("POST", "/db/v1/rpc/diner_submit_round",
                          json::parse(R"({"p_token":"VR00000000","p_items":)" + nested(100) + "}"));
  EXPECT_EQ(r.status, 200) << r.body;  // the procedure itself refuses the unknown table
}

struct Malformed {
  const char* name;
  std::string request;
  int status;
};

TEST(HostileInput, MalformedRequestsGetAnAnswerThenTheConnectionCloses) {
  // Left without the closing blank line so that cases can append fields; each case then adds the
  // final line break itself.
  const std::string get = "GET /health HTTP/1.1\r\nHost: x\r\n";
  std::string many_fields = get;
  for (int i = 0; i < 10'000; ++i) many_fields += "X-F" + std::to_string(i) + ": 1\r\n";
  std::string hundred_fields = get;
  // These 150 fields come to only about 1.5 KB, far less than the 20 KB case, so this case tests
  // the number of fields and not their size.
  for (int i = 0; i < 150; ++i) hundred_fields += "X-F" + std::to_string(i) + ": 1\r\n";
  const std::string post = "POST /db/v1/query HTTP/1.1\r\nHost: x\r\n";
  const Malformed cases[] = {
      {"20 KB header field", get + "X-Big: " + std::string(20'000, 'a') + "\r\n\r\n", 431},
      {"10,000 header fields", many_fields + "\r\n", 431},
      {"150 small header fields", hundred_fields + "\r\n", 431},
      {"100 KB request line", "GET /" + std::string(100'000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"negative Content-Length", post + "Content-Length: -1\r\n\r\n", 400},
      {"20-digit Content-Length", post + "Content-Length: 99999999999999999999\r\n\r\n", 400},
      {"two Content-Length fields", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {"HTTP/0.9 request", "GET /health\r\n", 505},
      {"unknown version", "GET /health HTTP/3.0\r\nHost: x\r\n\r\n", 505},
      {"garbage request line", "\x01\x02 / HTTP/1.1\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = raw_exchange(shared_backend().port(), c.request);
    EXPECT_EQ(answer.status, c.status) << answer.text.substr(0, 300);
    // After a request that cannot be parsed, the start of the next one is unknown, so the
    // connection must not be reused.
    EXPECT_TRUE(answer.closed);
    expect_still_serving();
  }
}

}  // namespace
}  // namespace vorel::test
