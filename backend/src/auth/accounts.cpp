/*
 * Handles accounts and sessions: sign-up, sign-in, token refresh, sign-out, mailed links and the
 * user's own record. `handle_auth` passes the request to `dispatch`, which picks a handler by path
 * and method and turns errors into responses. The handlers that sign someone in end in
 * `issue_session`, which pairs a signed access token with a stored refresh token. Refresh tokens
 * descended from one sign-in share a family, and that family, carried in the access token as
 * `session_id`, is what sign-out, password change and reuse detection act on.
 */
#include "auth/accounts.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "api/db_errors.hpp"
#include "auth/jwt.hpp"
#include "auth/mailer.hpp"
#include "auth/password.hpp"
#include "auth/rate_limit.hpp"
#include "auth/secrets.hpp"
#include "http/query_string.hpp"
#include "util/json_text.hpp"

namespace vorel::auth {
namespace {

using nlohmann::json;
using http::HttpError;

constexpr int kRefreshDays = 30;
// Applies to each mailed link, sign-up confirmation as well as password recovery.
constexpr int kRecoveryMinutes = 60;
// Both password limits count bytes, not characters, so a letter that takes two bytes in UTF-8
// counts twice.
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMaxPassword = 256;

// `load_user` reads these columns by position, so a change of order here must be made there too.
// The table must carry the alias `u`.
const char* kUserColumns =
    "u.id::text, u.email, u.raw_user_meta_data::text, u.merchant_id::text, "
    "private.api_ts(u.created_at), private.api_ts(u.email_confirmed_at), u.encrypted_password";

// One row of `auth.users`. It carries the password hash, which `user_json` leaves out of what
// clients see.
struct User {
  std::string id, email;
  json metadata;
  std::optional<std::string> merchant_id;
  std::string created_at;
  std::optional<std::string> confirmed_at;
  std::string password_hash;
};

std::int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An empty body reads as an empty object, so the request fails on its missing fields, not as bad
// JSON. A nesting error from the parser is left for the router to answer.
json body_of(const http::Request& req) {
  auto doc = util::parse_json(req.body().empty() ? std::string_view("{}") : std::string_view(req.body()));
  if (doc.is_discarded() || !doc.is_object()) throw HttpError(400, "invalid_json", "body must be a JSON object");
  return doc;
}

// A field of another type counts as missing, so callers have only the empty string to test for.
std::string text_field(const json& body, const char* key) {
  const auto it = body.find(key);
  return (it != body.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

std::string normalise_email(std::string email) {
  for (auto& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = email.find('@');
  const bool ok = email.size() <= 254 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
                  email.find('@', at + 1) == std::string::npos &&
                  email.find_first_of(" \t\r\n<>()\",;:\\[]") == std::string::npos;
  if (!ok) throw HttpError(400, "validation_failed", "Unable to validate email address: invalid format");
  return email;
}

void check_password(const std::string& password) {
  if (password.size() < kMinPassword)
    throw HttpError(422, "weak_password", "Password should be at least 6 characters.");
  if (password.size() > kMaxPassword) throw HttpError(422, "weak_password", "Password is too long.");
}

// `where` is pasted into the SQL, so pass only fixed text with one `$1`; what the client sent
// belongs in `value`, which is bound.
std::optional<User> load_user(db::Connection& conn, const std::string& where, const std::string& value) {
  const auto r = conn.exec(std::string("SELECT ") + kUserColumns + " FROM auth.users u WHERE " + where, {value});
  if (r.rows() == 0) return std::nullopt;
  return User{r.get(0, 0), r.get(0, 1), util::parse_json(r.get(0, 2)), r.opt(0, 3), r.get(0, 4), r.opt(0, 5), r.get(0, 6)};
}

json user_json(const User& u) {
  return {{"id", u.id},
          {"aud", "authenticated"},
          {"role", "authenticated"},
          {"email", u.email},
          {"email_confirmed_at", u.confirmed_at ? json(*u.confirmed_at) : json(nullptr)},
          {"created_at", u.created_at},
          {"app_metadata", {{"merchant_id", u.merchant_id ? json(*u.merchant_id) : json(nullptr)}}},
          {"user_metadata", u.metadata}};
}

// Issues an access token and a fresh refresh token in `family`.
json issue_session(api::Context& ctx, db::Connection& conn, const User& u, const std::string& family) {
  const std::string refresh = random_token();
  conn.exec("INSERT INTO auth.refresh_tokens (token_hash, user_id, family, expires_at) "
            "VALUES ($1, $2::uuid, $3::uuid, now() + make_interval(days => $4::int))",
            {sha256_hex(refresh), u.id, family, std::to_string(kRefreshDays)});
  const auto iat = now_s();
  // With a lifetime of 3600, a token issued at second 1000 expires at 4600, and the client gets
  // both the 3600 and the 4600.
  const auto exp = iat + ctx.config.access_token_ttl;
  const json payload = {{"sub", u.id},
                        {"aud", "authenticated"},
                        {"role", "authenticated"},
                        {"email", u.email},
                        {"iat", iat},
                        {"exp", exp},
                        {"session_id", family},
                        {"app_metadata", {{"merchant_id", u.merchant_id ? json(*u.merchant_id) : json(nullptr)}}},
                        {"user_metadata", u.metadata}};
  return {{"access_token", sign_jwt(payload, ctx.config.jwt_secret)},
          {"token_type", "bearer"},
          {"expires_in", ctx.config.access_token_ttl},
          {"expires_at", exp},
          {"refresh_token", refresh},
          {"user", user_json(u)}};
}

// A new sign-in starts a new family; a refresh stays in the one it came from.
std::string new_family(db::Connection& conn) { return conn.exec("SELECT gen_random_uuid()::text").get(0, 0); }

void limit(db::Connection& conn, const api::Context& ctx, const std::string& action, const std::string& email,
           const std::string& client) {
  // The client's allowance is tested first, and when it is used up the address's is not consulted.
  // An empty address skips the second test. The action is part of the key, so sign-ins and
  // recoveries are counted apart.
  const bool ok = allow(conn, action + ":client:" + client, ctx.config.rate_per_client) &&
                  (email.empty() || allow(conn, action + ":address:" + email, ctx.config.rate_per_address));
  if (!ok) throw HttpError(429, "over_request_rate_limit", "Too many requests. Please try again later.");
}

// A redirect target must belong to this deployment; anything else falls back to its public URL, so
// a link mailed to a user can never hand their session to another site.
std::string safe_redirect(const api::Context& ctx, const std::string& wanted) {
  // A bare prefix match is not enough: for the prefix `site.test`, `site.test/x` passes but
  // `site.test.other` does not, because the next character must start a path, query or fragment. A
  // prefix that ends in a slash already marks that border.
  auto under = [&](const std::string& prefix) {
    if (prefix.empty() || wanted.rfind(prefix, 0) != 0) return false;
    if (wanted.size() == prefix.size() || prefix.back() == '/') return true;
    const char next = wanted[prefix.size()];
    return next == '/' || next == '#' || next == '?';
  };
  // Spaces and control characters, line breaks among them, are refused because the target ends up
  // in a Location header. The cast keeps bytes above 0x7f from comparing as negative.
  const bool printable = std::all_of(wanted.begin(), wanted.end(), [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
  });
  if (!printable) return ctx.config.public_url + "/";
  if (!wanted.empty() && under(ctx.config.public_url)) return wanted;
  for (const auto& p : ctx.config.redirect_allow) {
    if (!wanted.empty() && under(p)) return wanted;
  }
  return ctx.config.public_url + "/";
}

// Stores the hash of a one-time token and mails the plain token in a link. The row is written in
// the caller's transaction, so the link works only once that commits.
void mail_link(api::Context& ctx, db::Connection& conn, const User& u, const std::string& kind,
               const std::string& redirect, const std::string& subject, const std::string& text) {
  const std::string token = random_token();
  conn.exec("INSERT INTO auth.one_time_tokens (token_hash, user_id, kind, expires_at) "
            "VALUES ($1, $2::uuid, $3, now() + make_interval(mins => $4::int))",
            {sha256_hex(token), u.id, kind, std::to_string(kRecoveryMinutes)});
  const std::string link = ctx.config.public_url + "/auth/v1/verify?token=" + token + "&type=" + kind +
                           "&redirect_to=" + http::percent_encode(safe_redirect(ctx, redirect));
  send_mail(conn, u.email, subject, text + "\n\n" + link + "\n");
}

// The body's `redirect_to` wins, then `options.emailRedirectTo`, then the query string. The result
// is still unchecked; `mail_link` passes it through `safe_redirect`.
std::string redirect_param(const http::Request& req, const json& body) {
  const std::string from_body = text_field(body, "redirect_to");
  if (!from_body.empty()) return from_body;
  if (auto opts = body.find("options"); opts != body.end() && opts->is_object()) {
    const std::string r = text_field(*opts, "emailRedirectTo");
    if (!r.empty()) return r;
  }
  return http::query_param(http::target(req), "redirect_to");
}

http::Response signup(api::Context& ctx, const http::Request& req, const std::string& client) {
  const json body = body_of(req);
  const std::string email = normalise_email(text_field(body, "email"));
  const std::string password = text_field(body, "password");
  check_password(password);
  json meta = json::object();
  if (auto d = body.find("data"); d != body.end() && d->is_object()) {
    // Only these two fields are copied, and only as strings; anything else in `data` is dropped
    // without an error.
    for (const char* key : {"restaurant_name", "region"}) {
      if (d->contains(key) && (*d)[key].is_string()) meta[key] = (*d)[key];
    }
  }
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  limit(*lease, ctx, "signup", email, client);
  // Committed on its own, so the attempt still counts when the sign-up itself fails further down.
  tx.commit();
  // Password hashing is slow by design, so it runs between the two transactions and holds no row
  // locks.
  const std::string hash = hash_password(password);
  db::Transaction tx2(*lease);
  // The insert itself detects a taken address: a conflict returns no row. Looking first and
  // inserting after would let two simultaneous sign-ups both pass the look. The confirmation time
  // stays null when a mailed confirmation is required.
  const auto r = lease->exec(
      "INSERT INTO auth.users (email, encrypted_password, raw_user_meta_data, email_confirmed_at) "
      "VALUES ($1, $2, $3::jsonb, CASE WHEN $4 THEN NULL ELSE now() END) ON CONFLICT (email) DO NOTHING RETURNING id::text",
      {email, hash, meta.dump(), ctx.config.email_confirm ? "true" : "false"});
  if (r.rows() == 0) throw HttpError(422, "user_already_exists", "User already registered");
  const User u = *load_user(*lease, "u.id = $1::uuid", r.get(0, 0));
  json answer = {{"user", user_json(u)}, {"session", nullptr}};
  // With confirmation on, the answer's session stays null and the user signs in through the mailed
  // link.
  if (ctx.config.email_confirm) {
    mail_link(ctx, *lease, u, "signup", redirect_param(req, body), "Confirm your sign-up",
              "Follow this link to confirm your account:");
  } else {
    answer["session"] = issue_session(ctx, *lease, u, new_family(*lease));
  }
  // User, link token and session are committed together, so an error while preparing the mail
  // leaves no half-made account behind.
  tx2.commit();
  return http::json_response(req, 200, answer.dump());
}

http::Response password_grant(api::Context& ctx, const http::Request& req, const std::string& client) {
  const json body = body_of(req);
  const std::string password = text_field(body, "password");
  std::string email = text_field(body, "email");
  auto lease = ctx.pool.acquire();
  {
    db::Transaction tx(*lease);
    // The address is counted before it is validated, so malformed ones use up the allowance too.
    // Lower-casing puts spellings of one address in the same bucket, and the cut at 254 bounds the
    // key's length.
    std::string bucket = email.substr(0, 254);
    for (auto& c : bucket) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    limit(*lease, ctx, "signin", bucket, client);
    tx.commit();
  }
  // One error serves a malformed address, an unknown one and a wrong password, so the answer does
  // not tell which it was.
  const auto invalid = HttpError(400, "invalid_credentials", "Invalid login credentials");
  try {
    email = normalise_email(email);
  } catch (const HttpError&) {
    throw invalid;
  }
  const auto user = load_user(*lease, "u.email = $1", email);
  if (!user) {
    // There is no stored hash to check against, so this call stands in for the verification.
    burn_verification(password);
    throw invalid;
  }
  if (!verify_password(user->password_hash, password)) throw invalid;
  // Tested after the password, so only someone who knows it learns that the account is
  // unconfirmed.
  if (!user->confirmed_at) throw HttpError(400, "email_not_confirmed", "Email not confirmed");
  db::Transaction tx(*lease);
  const json session = issue_session(ctx, *lease, *user, new_family(*lease));
  tx.commit();
  return http::json_response(req, 200, session.dump());
}

http::Response refresh_grant(api::Context& ctx, const http::Request& req) {
  const std::string token = text_field(body_of(req), "refresh_token");
  if (token.empty()) throw HttpError(400, "invalid_grant", "Invalid Refresh Token: missing refresh_token");
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  // The row lock keeps two requests with the same token from both rotating it: the second has to
  // wait until the first has finished.
  const auto r = lease->exec(
      "SELECT id, user_id::text, family::text, revoked, expires_at < now() FROM auth.refresh_tokens "
      "WHERE token_hash = $1 FOR UPDATE",
      {sha256_hex(token)});
  if (r.rows() == 0) throw HttpError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  const std::string family = r.get(0, 2);
  // Tested before expiry, so a revoked token ends its family even when it has also expired.
  // Booleans arrive as the text `t` or `f`.
  if (r.get(0, 3) == "t") {
    // A rotated-out token came back: someone holds a copy. End every session of that family.
    lease->exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = coalesce(revoked_at, now()) "
                "WHERE family = $1::uuid", {family});
    // The commit must come before the throw, or leaving the function would undo the revocation.
    tx.commit();
    throw HttpError(400, "refresh_token_reused", "Invalid Refresh Token: refresh_token already used");
  }
  if (r.get(0, 4) == "t") throw HttpError(400, "refresh_token_expired", "Invalid Refresh Token: refresh_token expired");
  // The old token is spent and its successor issued in one transaction. If the user is gone or
  // issuing fails, nothing is committed and the old token is not used up.
  lease->exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = now() WHERE id = $1", {r.get(0, 0)});
  const auto user = load_user(*lease, "u.id = $1::uuid", r.get(0, 1));
  if (!user) throw HttpError(400, "refresh_token_not_found", "Invalid Refresh Token: user no longer exists");
  // The family carries over, while the new token gets a full 30 days from now, so a session that
  // keeps refreshing does not run out.
  const json session = issue_session(ctx, *lease, *user, family);
  tx.commit();
  return http::json_response(req, 200, session.dump());
}

const Caller& signed_in(const Caller& caller) {
  if (caller.role != query::Role::authenticated) throw HttpError(401, "no_authorization", "This endpoint requires a valid Bearer token");
  return caller;
}

http::Response logout(api::Context& ctx, const http::Request& req, const Caller& caller) {
  signed_in(caller);
  const json claims = util::parse_json(caller.claims_json);
  const std::string family = claims.value("session_id", "");
  const bool local = http::query_param(http::target(req), "scope") == "local";
  auto lease = ctx.pool.acquire();
  // Scope `local` ends only the session this access token belongs to. Any other scope, or a token
  // without a `session_id`, ends the user's sessions everywhere. Rows already revoked are skipped,
  // which preserves their first `revoked_at`.
  if (local && !family.empty()) {
    lease->exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = now() WHERE family = $1::uuid AND NOT revoked",
                {family});
  } else {
    lease->exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = now() WHERE user_id = $1::uuid AND NOT revoked",
                {caller.user_id});
  }
  http::Response res{http::bhttp::status::no_content, req.version()};
  res.keep_alive(req.keep_alive());
  return res;
}

http::Response recover(api::Context& ctx, const http::Request& req, const std::string& client) {
  const json body = body_of(req);
  const std::string email = normalise_email(text_field(body, "email"));
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  limit(*lease, ctx, "recover", email, client);
  // An unknown address gets the same empty answer as a known one, so the response body does not
  // reveal who has an account.
  if (const auto user = load_user(*lease, "u.email = $1", email)) {
    mail_link(ctx, *lease, *user, "recovery", redirect_param(req, body), "Reset your password",
              "Follow this link to reset your password:");
  }
  tx.commit();
  return http::json_response(req, 200, "{}");
}

// Status 303 makes the browser follow with a GET, and `no-store` matters because the location can
// carry session tokens.
http::Response redirect(const http::Request& req, const std::string& location) {
  http::Response res{http::bhttp::status::see_other, req.version()};
  res.set(http::bhttp::field::location, location);
  res.set(http::bhttp::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  return res;
}

http::Response verify_link(api::Context& ctx, const http::Request& req) {
  const std::string token = http::query_param(http::target(req), "token");
  const std::string type = http::query_param(http::target(req), "type");
  const std::string target = safe_redirect(ctx, http::query_param(http::target(req), "redirect_to"));
  // The result is passed back as a fragment, so one already on the target is cut off: `/page#top`
  // becomes `/page`. Without a `#` the whole target is kept.
  const std::string base = target.substr(0, target.find('#'));
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  // Checking and spending the token are one statement, so a link opened twice succeeds once. The
  // kind must match as well: a sign-up token does not pass as a recovery token.
  const auto r = lease->exec(
      "UPDATE auth.one_time_tokens SET used_at = now() WHERE token_hash = $1 AND kind = $2 AND used_at IS NULL "
      "AND expires_at > now() RETURNING user_id::text",
      {sha256_hex(token), type});
  if (r.rows() == 0) {
    return redirect(req, base + "#error=access_denied&error_code=otp_expired&error_description=" +
                             http::percent_encode("Email link is invalid or has expired"));
  }
  // A recovery link confirms the address too, since opening it shows access to the mailbox.
  // `coalesce` keeps an earlier confirmation time.
  lease->exec("UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()) WHERE id = $1::uuid",
              {r.get(0, 0)});
  const User u = *load_user(*lease, "u.id = $1::uuid", r.get(0, 0));
  const json s = issue_session(ctx, *lease, u, new_family(*lease));
  tx.commit();
  // Browsers do not send the fragment to the server, so the tokens reach the page's script without
  // appearing in its request.
  return redirect(req, base + "#access_token=" + s["access_token"].get<std::string>() +
                           "&expires_at=" + std::to_string(s["expires_at"].get<std::int64_t>()) +
                           "&expires_in=" + std::to_string(s["expires_in"].get<int>()) +
                           "&refresh_token=" + s["refresh_token"].get<std::string>() + "&token_type=bearer&type=" +
                           http::percent_encode(type));
}

http::Response get_user(api::Context& ctx, const http::Request& req, const Caller& caller) {
  signed_in(caller);
  auto lease = ctx.pool.acquire();
  // Read from the database, not from the token's claims, so changes made since the token was
  // issued show up.
  const auto u = load_user(*lease, "u.id = $1::uuid", caller.user_id);
  if (!u) throw HttpError(401, "user_not_found", "User from sub claim in JWT does not exist");
  return http::json_response(req, 200, user_json(*u).dump());
}

// Changes the password, the metadata or both in one transaction, so a bad `data` value also undoes
// a password change from the same request.
http::Response put_user(api::Context& ctx, const http::Request& req, const Caller& caller) {
  signed_in(caller);
  const json body = body_of(req);
  if (body.contains("email")) throw HttpError(422, "email_change_not_supported", "Changing the email address is not supported");
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  if (body.contains("password")) {
    // A password that is not a string reads as empty and is refused as too short.
    const std::string password = text_field(body, "password");
    check_password(password);
    lease->exec("UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE id = $1::uuid",
                {caller.user_id, hash_password(password)});
    // Other sessions end with a password change; this one carries on.
    const std::string family = util::parse_json(caller.claims_json).value("session_id", "");
    lease->exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = now() "
                "WHERE user_id = $1::uuid AND NOT revoked AND family::text IS DISTINCT FROM $2",
                {caller.user_id, family});
  }
  if (auto d = body.find("data"); d != body.end()) {
    if (!d->is_object()) throw HttpError(400, "validation_failed", "data must be an object");
    // `||` merges top-level keys: `{"region":"b"}` over `{"region":"a","x":1}` gives
    // `{"region":"b","x":1}`. Nested objects are replaced whole, and keys that are not sent stay.
    lease->exec("UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() "
                "WHERE id = $1::uuid", {caller.user_id, d->dump()});
  }
  // Read after the updates in the same transaction, so the answer shows the new values. No row
  // means the updates matched nobody, and the request ends without a commit.
  const auto u = load_user(*lease, "u.id = $1::uuid", caller.user_id);
  if (!u) throw HttpError(401, "user_not_found", "User from sub claim in JWT does not exist");
  tx.commit();
  return http::json_response(req, 200, user_json(*u).dump());
}

// `path` comes without the `/auth/v1` prefix and must match exactly. A known path with the wrong
// method gets the same 404 as an unknown one.
http::Response dispatch(api::Context& ctx, const http::Request& req, const std::string& path, const Caller& caller,
                        const std::string& client) {
  using http::bhttp::verb;
  const auto m = req.method();
  if (path == "/signup" && m == verb::post) return signup(ctx, req, client);
  if (path == "/token" && m == verb::post) {
    const std::string grant = http::query_param(http::target(req), "grant_type");
    if (grant == "password") return password_grant(ctx, req, client);
    if (grant == "refresh_token") return refresh_grant(ctx, req);
    throw HttpError(400, "unsupported_grant_type", "grant_type must be password or refresh_token");
  }
  if (path == "/logout" && m == verb::post) return logout(ctx, req, caller);
  if (path == "/recover" && m == verb::post) return recover(ctx, req, client);
  if (path == "/verify" && m == verb::get) return verify_link(ctx, req);
  if (path == "/user" && m == verb::get) return get_user(ctx, req, caller);
  if (path == "/user" && m == verb::put) return put_user(ctx, req, caller);
  throw HttpError(404, "not_found", "no such auth endpoint");
}

}  // namespace

// Handlers throw to leave early, which drops their open transaction, and the error becomes a
// response here. Error types not named below pass on to the router.
http::Response handle_auth(api::Context& ctx, const http::Request& req, const std::string& path, const Caller& caller,
                           const std::string& client) {
  try {
    return dispatch(ctx, req, path, caller, client);
  } catch (const HttpError& e) {
    return http::error_response(req, e.status, e.code, e.what());
  } catch (const db::DbError& e) {
    const auto err = api::to_http_error(e);
    return http::error_response(req, err.status, err.code, err.what());
  }
}

}  // namespace vorel::auth
