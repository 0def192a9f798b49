// The life of an account over HTTP against the real binary: sessions, rotation, reuse, recovery.
#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "auth/jwt.hpp"
#include "db/pool.hpp"
#include "http/query_string.hpp"
#include "support/api_fixture.hpp"
#include "support/stack_env.hpp"

namespace vorel::test {
namespace {

using nlohmann::json;

// The newest mailed link to `email`, read from the outbox.
std::string mailed_link(const std::string& email) {
  // Reads the outbox over an admin database connection, because the link reaches the test by no
  // HTTP answer. An empty string means no mail, or a mail without a link.
  db::Connection admin(stack_env().database_admin_url);
  // Several mails may have gone to one recipient, so the highest id decides which link is
  // returned.
  const auto r = admin.exec("SELECT body FROM auth.mail_outbox WHERE recipient = $1 ORDER BY id DESC LIMIT 1", {email});
  if (r.rows() == 0) return {};
  std::smatch m;
  const std::string body = r.get(0, 0);
  return std::regex_search(body, m, std::regex(R"(https?://\S+)")) ? m.str() : std::string();
}

std::string path_of(const std::string& url) { return url.substr(url.find('/', url.find("//") + 2)); }

std::string fragment_value(const std::string& location, const std::string& key) {
  const auto hash = location.find('#');
  // The fragment is written like a query string, so putting a question mark before it lets the
  // query parser read it.
  return http::query_param("?" + location.substr(hash + 1), key);
}

TEST(Accounts, SessionLifeFromSignUpToSignOut) {
  Api api;
  const Account a = api.sign_up("life");
  EXPECT_EQ(a.session["token_type"], "bearer");
  EXPECT_EQ(a.session["expires_in"], 3600);
  EXPECT_EQ(a.session["user"]["user_metadata"]["restaurant_name"], "life kitchen");
  // A new account has no merchant yet, so the claim is present but null.
  EXPECT_TRUE(a.session["user"]["app_metadata"]["merchant_id"].is_null());

  auto me = api.call("GET", "/auth/v1/user", nullptr, a.token());
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json()["email"], a.email);

  // Signing in with the address in capitals must reach the same account, so the lookup can't
  // depend on case.
  std::string upper = a.email;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto signin = api.call("POST", "/auth/v1/token?grant_type=password", {{"email", upper}, {"password", a.password}});
  ASSERT_EQ(signin.status, 200) << signin.body;
  const auto wrong = api.call("POST", "/auth/v1/token?grant_type=password", {{"email", a.email}, {"password", "nope-nope"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.json()["error"]["message"], "Invalid login credentials");
  // An unknown address gets the same message as a wrong password, so the answer doesn't tell
  // whether an account exists.
  const auto nobody = api.call("POST", "/auth/v1/token?grant_type=password", {{"email", "x" + a.email}, {"password", a.password}});
  EXPECT_EQ(nobody.json()["error"]["message"], "Invalid login credentials");

  // Rotation: each refresh token works once; replaying a spent one ends the whole family.
  const std::string first = signin.json()["refresh_token"];
  // Two rotations leave first and second spent and third live. Replaying first then shows that
  // reuse is noticed even when the token is more than one generation old.
  const json second = api.refresh(first);
  EXPECT_NE(second["refresh_token"], first);
  const json third = api.refresh(second["refresh_token"]);
  const auto reuse = api.call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", first}});
  EXPECT_EQ(reuse.status, 400);
  EXPECT_EQ(reuse.json()["error"]["code"], "refresh_token_reused");
  const auto after_reuse = api.call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", third["refresh_token"]}});
  EXPECT_EQ(after_reuse.status, 400) << "the live token of a replayed family is revoked too";

  // Sign-out ends the session's refresh tokens; the sign-up session is a separate family.
  const json fresh = api.refresh(a.session["refresh_token"]);
  // Sign-out is called with the access token, yet what must stop working is the refresh token
  // issued alongside it.
  const auto out = api.call("POST", "/auth/v1/logout", nullptr, fresh["access_token"]);
  EXPECT_EQ(out.status, 204);
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", fresh["refresh_token"]}}).status, 400);
}

TEST(Accounts, RecoveryLinkIsSingleUseAndLeadsToAPasswordChange) {
  const std::string console = "http://127.0.0.1:4173";
  // This test needs its own server, since the allowed redirect address is set through the
  // environment at start.
  BackendProcess server(std::map<std::string, std::string>{{"VOREL_REDIRECT_ALLOW", console}});
  Api api(server);
  const Account a = api.sign_up("recover");
  // The console asks for its reset route; the session fragment replaces it, and `type` names the route.
  ASSERT_EQ(api.call("POST", "/auth/v1/recover", {{"email", a.email}, {"redirect_to", console + "/#/reset-password"}}).status, 200);
  const std::string link = mailed_link(a.email);
  ASSERT_NE(link.find("type=recovery"), std::string::npos) << link;

  // The link is followed on the test's own connection and the redirect is not: its Location header
  // carries the session being checked.
  const auto follow = api.call("GET", path_of(link));
  ASSERT_EQ(follow.status, 303);
  const std::string location = follow.headers.at("location");
  // The match at position 0 shows that the requested #/reset-password route is gone and the
  // session fragment stands directly after the allowed address.
  EXPECT_EQ(location.rfind(console + "/#access_token=", 0), 0u) << location;
  const std::string token = fragment_value(location, "access_token");
  EXPECT_EQ(fragment_value(location, "type"), "recovery");

  // A spent link still redirects, but the reason for the refusal now travels in the address.
  const auto again = api.call("GET", path_of(link));
  EXPECT_NE(again.headers.at("location").find("error=access_denied"), std::string::npos) << "links work once";

  // The token from the fragment serves as an ordinary access token, and the old password is not
  // asked for.
  const auto changed = api.call("PUT", "/auth/v1/user", {{"password", "brand-new-secret"}}, token);
  ASSERT_EQ(changed.status, 200) << changed.body;
  // Three effects of the change are checked: the old password fails, the new one works, and the
  // refresh token from sign-up is dead.
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=password", {{"email", a.email}, {"password", a.password}}).status, 400);
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=password", {{"email", a.email}, {"password", "brand-new-secret"}}).status, 200);
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", a.session["refresh_token"]}}).status, 400)
      << "a password change ends the other sessions";
  EXPECT_EQ(api.call("PUT", "/auth/v1/user", {{"password", "short"}}, token).status, 422);

  // An address that merely starts with the allowed text is another site.
  api.call("POST", "/auth/v1/recover", {{"email", a.email}, {"redirect_to", console + ".evil.example/#/reset-password"}});
  // The second recovery mail is now the newest, so this follows the new link and not the spent
  // one. The refused address is replaced by the server's own, and the link itself still works.
  const auto foreign = api.call("GET", path_of(mailed_link(a.email)));
  EXPECT_EQ(foreign.headers.at("location").rfind(server.url() + "/#access_token=", 0), 0u) << foreign.headers.at("location");
}

TEST(Accounts, RecoveryNeverRevealsAddressesNorRedirectsElsewhere) {
  Api api;
  const std::string ghost = unique_email("ghost");
  // The status is the same as for a known address; only the empty outbox shows that nothing was
  // sent.
  EXPECT_EQ(api.call("POST", "/auth/v1/recover", {{"email", ghost}}).status, 200);
  EXPECT_EQ(mailed_link(ghost), "");

  const Account a = api.sign_up("redirect");
  api.call("POST", "/auth/v1/recover", {{"email", a.email}, {"redirect_to", "https://evil.example/#/steal"}});
  const auto follow = api.call("GET", path_of(mailed_link(a.email)));
  // This server was started without the extra allowed address of the test above, and here too the
  // redirect falls back to its own url.
  EXPECT_EQ(follow.headers.at("location").rfind(shared_backend().url() + "/#access_token=", 0), 0u)
      << follow.headers.at("location");
}

TEST(Accounts, BadTokensAndKeysAreRefused) {
  Api api;
  const Account a = api.sign_up("tokens");
  const auto now = std::chrono::system_clock::now();
  // The expiry lies 5 seconds in the past while the signing secret is the right one, so expiry
  // alone can be the reason for refusal.
  json claims = {{"sub", a.user_id()}, {"role", "authenticated"}, {"exp", std::chrono::duration_cast<std::chrono::seconds>(
                                                                             now.time_since_epoch()).count() - 5}};
  const std::string expired = auth::sign_jwt(claims, stack_env().jwt_secret);
  // Moves the expiry to about 3595 seconds ahead. The next token is then refused for its secret
  // and not for its age.
  claims["exp"] = claims["exp"].get<long long>() + 3600;
  const std::string foreign = auth::sign_jwt(claims, "some-other-secret-of-thirty-two-chars!!");
  std::string tampered = a.token();
  // Changes a character inside the signature, with B as the substitute when it is already A so
  // that it always differs. The last character is avoided because it can hold unused bits, and a
  // change there might decode to the same bytes.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  for (const auto& token : {expired, foreign, tampered, std::string("not.a.jwt")}) {
    EXPECT_EQ(api.call("GET", "/auth/v1/user", nullptr, token).status, 401);
    // The data endpoint must refuse the same tokens as the account endpoint, and repeat the status
    // inside the error body.
    const auto q = api.query(token, {{"table", "merchants"}});
    EXPECT_EQ(q.status, 401);
    EXPECT_EQ(q.json()["error"]["status"], 401);
  }
  // These requests set their headers by hand: first a valid bearer token with no apikey, then a
  // wrong apikey. A good token doesn't make up for the missing key.
  HttpClient raw("127.0.0.1", shared_backend().port());
  EXPECT_EQ(raw.request("POST", "/db/v1/query", R"({"table":"merchants"})", {{"authorization", "Bearer " + a.token()}}).status, 401);
  EXPECT_EQ(raw.request("POST", "/db/v1/query", R"({"table":"merchants"})", {{"apikey", "wrong"}}).status, 401);
}

TEST(Accounts, SignUpChecksItsInput) {
  Api api;
  const Account a = api.sign_up("dupe");
  // A taken address and a weak password are well-formed but unacceptable and give 422, while a
  // malformed address or an unknown grant type gives 400.
  EXPECT_EQ(api.call("POST", "/auth/v1/signup", {{"email", a.email}, {"password", "whatever1"}}).status, 422);
  EXPECT_EQ(api.call("POST", "/auth/v1/signup", {{"email", "not-an-address"}, {"password", "whatever1"}}).status, 400);
  EXPECT_EQ(api.call("POST", "/auth/v1/signup", {{"email", unique_email("weak")}, {"password", "123"}}).status, 422);
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=magic", json::object()).status, 400);
}

TEST(Accounts, AttemptsAreRateLimitedPerAddress) {
  // The limit is lowered to 3 on a separate server, so a few calls reach it and the shared
  // server's counts stay untouched.
  BackendProcess strict(std::map<std::string, std::string>{{"VOREL_AUTH_RATE_PER_ADDRESS", "3"}});
  Api api(strict);
  const std::string email = unique_email("limited");
  // Windows are calendar minutes: attempts straddling a minute's end start a fresh count, so the fourth
  // attempt within one window may come as late as the seventh call.
  std::vector<int> statuses;
  // Stops at the first 429. If three calls fall before the minute turns and three after it, the
  // seventh is the fourth of its window and must be refused.
  while (statuses.size() < 7 && (statuses.empty() || statuses.back() != 429))
    statuses.push_back(api.call("POST", "/auth/v1/token?grant_type=password", {{"email", email}, {"password", "x"}}).status);
  ASSERT_EQ(statuses.back(), 429);
  EXPECT_GE(statuses.size(), 4u);
  // All answers before the last must be the plain 400 for bad credentials, so the limit is the one
  // thing that changed.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400), static_cast<long>(statuses.size()) - 1);
}

TEST(Accounts, EmailConfirmationWhenTheDeploymentAsksForIt) {
  BackendProcess confirming(std::map<std::string, std::string>{{"VOREL_EMAIL_CONFIRM", "1"}});
  Api api(confirming);
  const std::string email = unique_email("confirm");
  const auto up = api.call("POST", "/auth/v1/signup", {{"email", email}, {"password", "confirm-me-1"}});
  ASSERT_EQ(up.status, 200) << up.body;
  // Sign-up succeeds without a session, so the caller can't act as the account before confirming.
  EXPECT_TRUE(up.json()["session"].is_null());
  // The password is right, so this refusal comes from the missing confirmation and has a code of
  // its own.
  const auto early = api.call("POST", "/auth/v1/token?grant_type=password", {{"email", email}, {"password", "confirm-me-1"}});
  EXPECT_EQ(early.json()["error"]["code"], "email_not_confirmed");
  const std::string link = mailed_link(email);
  ASSERT_NE(link.find("type=signup"), std::string::npos);
  EXPECT_EQ(api.call("GET", path_of(link)).status, 303);
  // The same credentials that were refused above now work, which ties the change to following the
  // link.
  EXPECT_EQ(api.call("POST", "/auth/v1/token?grant_type=password", {{"email", email}, {"password", "confirm-me-1"}}).status, 200);
}

}  // namespace
}  // namespace vorel::test
