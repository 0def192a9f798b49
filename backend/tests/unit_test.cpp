// Pieces of the server that need no database: tokens, paths, query strings, the web page's config.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "api/caller_cache.hpp"
#include "api/diner_gate.hpp"
#include "auth/jwt.hpp"
#include "http/gzip.hpp"
#include "http/query_string.hpp"
#include "storage/paths.hpp"
#include "support/gunzip.hpp"
#include "util/base64url.hpp"
#include "web/page_policy.hpp"
#include "util/json_text.hpp"
#include "web/static_site.hpp"

namespace vorel {
namespace {

using namespace std::chrono;
// Shared signing key; the foreign-secret case appends one character to it, so near-identical keys
// must still fail.
const std::string kSecret = "0123456789abcdef0123456789abcdef-secret";

using test::gunzip;

// Claims of a signed-in user. The merchant id sits inside app_metadata, and `exp` is in seconds
// since the Unix epoch.
nlohmann::json payload(std::int64_t exp) {
  return {{"sub", "u-1"}, {"role", "authenticated"}, {"exp", exp}, {"iat", 1},
          {"app_metadata", {{"merchant_id", "m-1"}}}};
}

TEST(Jwt, VerifiesItsOwnTokensAndReadsTheClaims) {
  const auto now = system_clock::now();
  // Expiry lies 60 seconds after `now`, and the same `now` goes to verify, so a slow run cannot
  // expire the token.
  const auto exp = duration_cast<seconds>(now.time_since_epoch()).count() + 60;
  const auto claims = auth::verify(auth::sign_jwt(payload(exp), kSecret), kSecret, now);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->sub, "u-1");
  EXPECT_EQ(claims->merchant_id, "m-1");
  EXPECT_EQ(claims->exp, exp);
}

TEST(Jwt, RefusesTamperedExpiredAndForeignTokens) {
  const auto now = system_clock::now();
  const auto exp = duration_cast<seconds>(now.time_since_epoch()).count() + 60;
  const std::string good = auth::sign_jwt(payload(exp), kSecret);
  // The first and last dots delimit header.payload.signature, and the forgeries below are cut and
  // joined at these two positions.
  const auto dot = good.find('.');
  const auto dot2 = good.rfind('.');
  auto other_payload = payload(exp);
  other_payload["app_metadata"]["merchant_id"] = "m-2";
  // Keeps the genuine header and signature around a payload that claims m-2, so only the signature
  // check can tell it from a good token.
  const std::string swapped = good.substr(0, dot + 1) + util::base64url_encode(other_payload.dump()) + good.substr(dot2);
  // Replaces the header with one that asks for no algorithm, keeps the real payload and leaves the
  // signature empty after the final dot.
  const std::string none_alg = util::base64url_encode(R"({"alg":"none","typ":"JWT"})") + good.substr(dot, dot2 - dot) + ".";
  // Each label is printed when its token is wrongly accepted. The expired one ends at now + 60 -
  // 120, a minute ago; the cut one keeps only four signature characters.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"expired", auth::sign_jwt(payload(exp - 120), kSecret)},
      {"other secret", auth::sign_jwt(payload(exp), kSecret + "x")},
      {"payload swapped", swapped},
      {"alg none", none_alg},
      {"signature cut", good.substr(0, dot2 + 5)},
      {"two parts", good.substr(0, dot2)},
      {"garbage", "a.b.c"},
      {"empty", ""},
  };
  for (const auto& [name, token] : bad) EXPECT_FALSE(auth::verify(token, kSecret, now)) << name;
  EXPECT_FALSE(auth::verify(good, "", now)) << "an empty secret verifies nothing";
}

// Entries are kept with their expiry second and the current second. An entry answers strictly
// before its expiry: 999 finds token-a, 1000 does not.
TEST(CallerCache, AnswersForATokenUntilItExpires) {
  api::CallerCache cache;
  auth::Caller caller;
  caller.user_id = "u-1";
  cache.keep("token-a", caller, 1000, 900);
  EXPECT_EQ(cache.find("token-a", 999)->user_id, "u-1");
  EXPECT_FALSE(cache.find("token-a", 1000)) << "spent at its expiry second, as the token check says";
  EXPECT_FALSE(cache.find("token-b", 900)) << "another token is checked in full";

  // Full: the expired entries make room, and the live ones stay.
  for (std::size_t i = 1; i < api::CallerCache::kCapacity; ++i) cache.keep("old-" + std::to_string(i), caller, 950, 900);
  // token-a and the kCapacity - 1 old entries fill the cache. At 960 the old ones (expiry 950) are
  // spent and token-a (expiry 1000) is not, so room must come from the old ones.
  cache.keep("token-c", caller, 2000, 960);
  EXPECT_TRUE(cache.find("token-a", 999));
  EXPECT_TRUE(cache.find("token-c", 999));
  // Asked at 940, before the expiry of 950, so a miss proves that the entry was removed and not
  // merely judged expired.
  EXPECT_FALSE(cache.find("old-1", 940)) << "dropped to make room";
}

TEST(StoragePaths, AcceptsPlainPathsOnly) {
  EXPECT_TRUE(storage::split_object_path("m-1/item_42.jpg"));
  // Covers an empty path, leading, doubled and trailing slashes, a parent step, a name starting
  // with a dot, a space, a percent sign, a backslash and a path of five segments.
  for (const char* bad : {"", "/m-1/a.jpg", "m-1/../x.jpg", "m-1//a.jpg", "m-1/.hidden", "m-1/a b.jpg", "m-1/a%2f.jpg",
                          "m-1/a\\b.jpg", "a/b/c/d/e.jpg", "m-1/"})
    EXPECT_FALSE(storage::split_object_path(bad)) << bad;
}

// The declared type is accepted only when the leading bytes agree with it.
TEST(StoragePaths, ImageTypeMustMatchTheBytes) {
  EXPECT_EQ(storage::image_type("image/jpeg", "\xFF\xD8\xFF\xE0rest"), "image/jpeg");
  EXPECT_EQ(storage::image_type("image/png", "\x89PNG\r\n\x1A\nrest"), "image/png");
  // The parameter after the semicolon is ignored in the result. In a WebP file four size bytes
  // separate RIFF from WEBP, here filled with 1234.
  EXPECT_EQ(storage::image_type("image/webp; q=1", "RIFF1234WEBPVP8 "), "image/webp");
  EXPECT_FALSE(storage::image_type("image/png", "\xFF\xD8\xFF\xE0"));
  EXPECT_FALSE(storage::image_type("text/html", "<html>"));
  // SVG is refused as an image type even though the body is SVG; such a document can carry script,
  // as the sample does.
  EXPECT_FALSE(storage::image_type("image/svg+xml", "<svg onload=alert(1)>"));
}

TEST(QueryString, DecodesParametersAndRejectsBrokenEscapes) {
  // The escaped plus sign must come back as a literal plus, not as a space.
  EXPECT_EQ(http::query_param("/v?token=a%2Bb&type=recovery", "token"), "a+b");
  EXPECT_EQ(http::query_param("/v?a=1&redirect_to=http%3A%2F%2Fx%2F%23%2Fy", "redirect_to"), "http://x/#/y");
  EXPECT_EQ(http::query_param("/v?a=1", "b"), "");
  // A broken escape gives the same empty string as an absent parameter, so callers cannot tell the
  // two apart.
  EXPECT_EQ(http::query_param("/v?a=%zz", "a"), "");
  EXPECT_EQ(http::decoded_path("/storage/v1/public/b/m%201.jpg?x=1"), "/storage/v1/public/b/m 1.jpg");
  // An escape cut short empties the whole path instead of passing on the readable part.
  EXPECT_EQ(http::decoded_path("/bad%2"), "");
}

TEST(StaticSite, ReplacesThePagesConfigBlock) {
  const std::string page =
      "<head><script>\n  window.__DANTRO_CONFIG__ = {\n    url: \"https://x\",\n    anonKey: \"\",\n  };\n</script></head>";
  // Only the object literal is exchanged: the assignment before it and the semicolon and script
  // end after it stay as they were.
  const auto out = web::StaticSite::inject_config(page, R"({"url":"http://127.0.0.1:1"})");
  EXPECT_EQ(out, "<head><script>\n  window.__DANTRO_CONFIG__ = {\"url\":\"http://127.0.0.1:1\"};\n</script></head>");
  // A page without the block gets a new script element inside its head.
  const auto added = web::StaticSite::inject_config("<html><head></head></html>", "{}");
  EXPECT_EQ(added, "<html><head><script>window.__DANTRO_CONFIG__ = {};</script></head></html>");
}

// Unknown table codes: a per-address and an overall allowance per minute, logged once when run over.
TEST(TokenMisses, RefusesAnAddressOrEveryoneForTheRestOfTheMinute) {
  using Clock = api::TokenMisses::Clock;
  const Clock::time_point minute{std::chrono::minutes(1000)};
  std::ostringstream log;
  auto* const saved = std::clog.rdbuf(log.rdbuf());
  api::TokenMisses misses(3, 5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(misses.miss("10.0.0.1", minute + std::chrono::seconds(i))) << i;
  EXPECT_TRUE(misses.miss("10.0.0.1", minute + std::chrono::seconds(30)));
  EXPECT_FALSE(misses.miss("10.0.0.2", minute + std::chrono::seconds(30))) << "another address has its own allowance";
  EXPECT_TRUE(misses.miss("10.0.0.3", minute + std::chrono::seconds(59))) << "the overall allowance is spent";
  EXPECT_FALSE(misses.miss("10.0.0.1", minute + std::chrono::seconds(60))) << "a new minute starts afresh";
  std::clog.rdbuf(saved);
  const std::string logged = log.str();
  EXPECT_NE(logged.find("3 unknown table codes from 10.0.0.1"), std::string::npos) << logged;
  EXPECT_NE(logged.find("5 unknown table codes within a minute from 3 addresses"), std::string::npos) << logged;
}

// Each inline block is pinned by its hash (the example hash of the policy's own documentation); an
// external script needs none, and connections go to the backend and its gateway only.
TEST(PagePolicy, PinsInlineBlocksAndNamesTheBackendAndGateway) {
  const std::string page =
      "<head><script>alert('Hello, world.');</script><script type=\"module\" crossorigin src=\"./a.js\"></script>"
      "<style>p{}</style></head>";
  const auto policy = web::page_policy(page, {"https://b.example", "wss://b.example", false});
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self' 'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='; "
            "style-src 'self' 'sha256-gG2yISYereRMiG2lMXrbiUgi0Ubw9p7QCeWcroOvy9Y='; "
            "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' https://b.example wss://b.example; "
            "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
  EXPECT_NE(web::page_policy(page, {"a", "b", true}).find("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), std::string::npos);
  EXPECT_EQ(web::origin_of("http://127.0.0.1:1/base/"), "http://127.0.0.1:1");
  EXPECT_EQ(web::origin_of("ws://127.0.0.1:1/ws"), "ws://127.0.0.1:1");
}

TEST(StaticSite, ServesTheDinersPageUnderItsOwnPrefix) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("vorel-site-" + std::to_string(::getpid()));
  fs::create_directories(root / "web");
  fs::create_directories(root / "diner" / "assets");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // site reads it.
  const auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  // The two index pages end in different words, which lets the cases below tell which root
  // answered.
  write(root / "web" / "index.html", "<head><script>window.__DANTRO_CONFIG__ = {};</script></head>console");
  write(root / "diner" / "index.html", "<head><script>window.__DANTRO_CONFIG__ = {};</script></head>diner");
  write(root / "diner" / "assets" / "app.js", "js");
  config::Config c;
  c.public_url = "http://127.0.0.1:1";
  c.web_root = (root / "web").string();
  c.diner_root = (root / "diner").string();
  const web::StaticSite site(c);
  struct Case {
    std::string path;
    int status;
    std::string ends_with;
  };
  // Unknown paths fall back to the index page of their root. /dinerx must reach the console, since
  // the prefix counts only as a whole segment, and a parent step is answered with 400. An empty
  // `ends_with` accepts any body.
  const Case cases[] = {
      {"/diner/t/VRabcdefgh", 200, "diner"},
      {"/diner", 200, "diner"},
      {"/diner/assets/app.js", 200, "js"},
      {"/dinerx", 200, "console"},
      {"/orders", 200, "console"},
      {"/diner/../web/index.html", 400, ""},
  };
  for (const auto& k : cases) {
    http::Request req{http::bhttp::verb::get, k.path, 11};
    const auto res = site.serve(req, k.path);
    EXPECT_EQ(res.result_int(), k.status) << k.path;
    EXPECT_TRUE(res.body().ends_with(k.ends_with)) << k.path << ": " << res.body();
  }
  http::Request req{http::bhttp::verb::get, "/diner/t/VRabcdefgh", 11};
  EXPECT_NE(site.serve(req, "/diner/t/VRabcdefgh").body().find(R"("webSocketUrl":"ws://127.0.0.1:1/ws")"), std::string::npos);

  const std::string script(20'000, 'x');
  // Written after the site was constructed, so the site must serve files that did not exist at
  // that point.
  write(root / "diner" / "assets" / "big.js", script);
  http::Request plain{http::bhttp::verb::get, "/diner/assets/big.js", 11};
  const auto as_is = site.serve(plain, "/diner/assets/big.js");
  EXPECT_EQ(as_is.body(), script);
  // Reading an absent header field yields an empty string, so this asserts that no encoding was
  // declared.
  EXPECT_EQ(as_is[http::bhttp::field::content_encoding], "");
  http::Request asking = plain;
  asking.set(http::bhttp::field::accept_encoding, "gzip, deflate");
  const auto packed = site.serve(asking, "/diner/assets/big.js");
  EXPECT_EQ(packed[http::bhttp::field::content_encoding], "gzip");
  // Vary keeps shared caches from handing the packed body to a client that did not ask for gzip.
  EXPECT_EQ(packed[http::bhttp::field::vary], "Accept-Encoding");
  // 20,000 equal characters pack to far less than this bound, so a body sent unpacked under the
  // gzip label would fail here.
  EXPECT_LT(packed.body().size(), 1000u);
  EXPECT_EQ(gunzip(packed.body()), script);
  fs::remove_all(root);
}

TEST(JsonText, NestingIsBoundedAtItsLimitWhateverTheStringsHold) {
  const auto nested = [](int depth, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
    text += inner;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
    return text;
  };
  const int limit = util::kMaxJsonDepth;
  enum class Read { document, too_deep, not_json };
  struct Case {
    std::string text;
    Read read;
  };
  const Case cases[] = {
      {nested(limit), Read::document},
      {nested(limit + 1), Read::too_deep},
      {nested(limit, R"("[[[{{{")"), Read::document},
      {nested(limit, R"("a \" [[[ \\")"), Read::document},
      {R"({"a": "]]]"})" + nested(limit + 1), Read::too_deep},
      // Closed more often than opened: refused as not JSON before any depth is reached.
      {"[" + std::string(200, ']') + nested(limit + 1), Read::not_json},
      {"[1,", Read::not_json},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text.substr(0, 80));
    if (k.read == Read::too_deep) {
      EXPECT_THROW(util::parse_json(k.text), util::JsonTooDeep);
    } else {
      EXPECT_EQ(util::parse_json(k.text).is_discarded(), k.read == Read::not_json);
    }
  }
}

TEST(Gzip, FollowsTheClientsAcceptEncoding) {
  // A zero quality value refuses gzip, a wildcard accepts it, and spaces around the semicolon do
  // not matter.
  const std::pair<std::string, bool> cases[] = {
      {"", false},        {"gzip", true},      {"deflate, gzip;q=0.5", true}, {"gzip;q=0", false},
      {"br, zstd", false}, {"*", true},        {" GZIP ", false},             {"identity, gzip ; q=1.0", true},
  };
  for (const auto& [header, takes] : cases) {
    http::Request req{http::bhttp::verb::get, "/", 11};
    // The empty case leaves the header out altogether instead of sending a blank one.
    if (!header.empty()) req.set(http::bhttp::field::accept_encoding, header);
    EXPECT_EQ(http::accepts_gzip(req), takes) << "'" << header << "'";
  }
  // Empty input must still produce a complete gzip stream; zero bytes of output would come back as
  // the marker text.
  EXPECT_EQ(gunzip(http::gzip("")), "");
  EXPECT_EQ(gunzip(http::gzip("menu")), "menu");
}

}  // namespace
}  // namespace vorel
