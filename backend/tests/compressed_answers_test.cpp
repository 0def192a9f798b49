// JSON answers over HTTP: gzip for a client on another host that takes it, plain JSON otherwise.
#include <gtest/gtest.h>

#include "support/api_fixture.hpp"
#include "support/backend_process.hpp"
#include "support/gunzip.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

// Behind a proxy on this host, X-Forwarded-For names a client on another host.
const std::map<std::string, std::string> kBehindProxy = {{"VOREL_TRUSTED_PROXIES", "127.0.0.1"}};

TEST(CompressedAnswers, JsonAnswersFollowTheClientsHostAndAcceptEncoding) {
  BackendProcess server(kBehindProxy);
  Api api(server);
  const Account store = api.new_store("gzip");
  const json menu = {{"table", "items"}};
  const auto plain = api.query(store.token(), menu, {{"x-forwarded-for", "192.0.2.7"}});
  ASSERT_EQ(plain.status, 200) << plain.body;
  ASSERT_GT(plain.body.size(), 1024u) << "the fixture's answer must be above the threshold";
  EXPECT_FALSE(plain.headers.contains("content-encoding")) << "no Accept-Encoding, no gzip";
  EXPECT_EQ(plain.headers.at("vary").find("Accept-Encoding") != std::string::npos, true);
  EXPECT_NO_THROW((void)plain.json());

  struct Case {
    const char* label;
    std::map<std::string, std::string> headers;
    json query;
    bool gzipped;
  };
  const json small = {{"table", "items"}, {"columns", {"id"}}, {"limit", 1}};
  const Case cases[] = {
      {"remote client taking gzip", {{"x-forwarded-for", "192.0.2.7"}, {"accept-encoding", "gzip, deflate, br"}}, menu, true},
      {"remote client refusing gzip", {{"x-forwarded-for", "192.0.2.7"}, {"accept-encoding", "gzip;q=0"}}, menu, false},
      {"client on this host", {{"accept-encoding", "gzip"}}, menu, false},
      {"answer under 1 KB", {{"x-forwarded-for", "192.0.2.7"}, {"accept-encoding", "gzip"}}, small, false},
  };
  for (const auto& k : cases) {
    const auto r = api.query(store.token(), k.query, k.headers);
    ASSERT_EQ(r.status, 200) << k.label << ": " << r.body;
    const auto encoding = r.headers.find("content-encoding");
    EXPECT_EQ(encoding != r.headers.end() && encoding->second == "gzip", k.gzipped) << k.label;
    if (!k.gzipped) {
      EXPECT_NO_THROW((void)r.json()) << k.label;
      continue;
    }
    EXPECT_LT(r.body.size(), plain.body.size() / 2) << k.label;
    EXPECT_EQ(r.headers.at("content-length"), std::to_string(r.body.size())) << k.label;
    EXPECT_EQ(json::parse(gunzip(r.body)), plain.json()) << k.label << ": decodes to the same answer";
  }
}

}  // namespace
}  // namespace vorel::test
