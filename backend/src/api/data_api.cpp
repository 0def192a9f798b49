#include "api/data_api.hpp"

#include <functional>

#include "api/db_errors.hpp"
#include "auth/secrets.hpp"
#include "db/scope.hpp"
#include "idempotency/store.hpp"
#include "query/planner.hpp"
#include "rpc/call.hpp"
#include "util/json_text.hpp"

namespace vorel::api {
namespace {

using Planner = std::function<query::Statement(const query::Catalog&)>;

// The query string is part of the target, so a key sent again with a different method, target or
// body gives a different hash.
std::string fingerprint(const http::Request& req) {
  return auth::sha256_hex(req.method_string().to_string() + " " + std::string(http::target(req)) + "\n" + req.body());
}

// The statement's answer row → HTTP answer. `rpc` answers the function's JSON as it stands.
idempotency::Stored answer_of(const query::Statement& st, const db::Result& r, bool rpc) {
  const std::string_view data = r.view(0, 0);
  if (rpc) return {200, std::string(data)};
  const long long rows = std::stoll(r.get(0, 1));
  // A cap of 0 means no cap. With a cap of 1000, 1000 rows pass and 1001 are refused rather than
  // cut short.
  if (st.row_cap && rows > st.row_cap)
    throw http::HttpError(400, "too_many_rows",
                          "more than " + std::to_string(st.row_cap) + " rows match; use limit and offset");
  if (st.single == query::Single::one && rows != 1)
    throw http::HttpError(406, "single_row_expected", "expected exactly one row, found " + std::to_string(rows));
  if (st.single == query::Single::maybe && rows > 1)
    throw http::HttpError(406, "single_row_expected", "expected at most one row, found " + std::to_string(rows));
  // Answers run to megabytes: built in one allocation, with the rows copied once.
  const std::string count = st.has_count ? r.get(0, 2) : std::to_string(rows);
  std::string body;
  // The fixed text takes 8 + 9 + 1 = 18 characters, so 20 spare ones cover it.
  body.reserve(data.size() + count.size() + 20);
  body.append("{\"data\":").append(st.data_is_null ? std::string_view("null") : data);
  body.append(",\"count\":").append(count).append("}");
  return {200, std::move(body)};
}

// Plans against the cached catalogue first and reloads it only when planning fails. A second
// failure leaves as QueryError, which `respond` answers with 400.
std::shared_ptr<const query::Catalog> catalog_for(Context& ctx, const Planner& planner, query::Statement& st) {
  auto cat = ctx.catalog.get();
  try {
    st = planner(*cat);
  } catch (const query::QueryError&) {
    cat = ctx.catalog.reload();  // a migration may have added what was asked for
    st = planner(*cat);
  }
  return cat;
}

idempotency::Stored run(Context& ctx, const http::Request& req, const auth::Caller& caller, const Planner& planner,
                        bool rpc) {
  query::Statement st;
  // Planning comes before the lease, so a request that cannot be planned does not hold this
  // connection.
  catalog_for(ctx, planner, st);
  const std::string key = http::header(req, "idempotency-key");
  if (key.size() > 200) throw http::HttpError(400, "bad_idempotency_key", "Idempotency-Key is longer than 200 characters");
  auto lease = ctx.pool.acquire();
  db::Transaction tx(*lease);
  if (!key.empty()) {
    // A stored answer ends the request without running the statement again. The claim comes before
    // `become`, since the bookkeeping is not done under the caller's role; `unbecome` precedes
    // `store` for the same reason.
    if (auto stored = idempotency::claim(*lease, key, caller.key(), fingerprint(req))) return *stored;
  }
  db::become(*lease, caller.db_role(), caller.claims_json, ctx.config.statement_timeout_ms);
  // A read has nothing to undo, so its row checks may follow the commit. A write takes the longer
  // path below: a 406 from `answer_of` is thrown before `tx.commit()`, so the change is not
  // committed.
  if (st.read_only && key.empty()) return answer_of(st, tx.commit_with(st.sql, st.params), rpc);
  const auto result = lease->exec(st.sql, st.params);
  auto answer = answer_of(st, result, rpc);
  if (!key.empty()) {
    db::unbecome(*lease);
    idempotency::store(*lease, key, caller.key(), answer);
  }
  tx.commit();
  return answer;
}

http::Response respond(Context& ctx, const http::Request& req, const auth::Caller& caller, const Planner& planner,
                       bool rpc) {
  try {
    auto answer = run(ctx, req, caller, planner, rpc);
    return http::json_response(req, answer.status, std::move(answer.body));
  } catch (const query::QueryError& e) {
    return http::error_response(req, 400, "invalid_request", e.what());
  } catch (const idempotency::KeyMismatch& e) {
    return http::error_response(req, 422, "idempotency_key_reused", e.what());
  } catch (const db::DbError& e) {
    const auto err = to_http_error(e);
    return http::error_response(req, err.status, err.code, err.what(), refusal_details(e));
  }
}

}  // namespace

http::Response handle_query(Context& ctx, const http::Request& req, const auth::Caller& caller) {
  query::Query q;
  try {
    q = query::parse_query(std::string_view(req.body()));
  } catch (const query::QueryError& e) {
    return http::error_response(req, 400, "invalid_query", e.what());
  }
  const query::Limits limits{ctx.config.max_rows};
  // The lambda holds references to locals, which is sound because `respond` calls it before
  // returning.
  return respond(ctx, req, caller, [&](const query::Catalog& cat) { return query::plan(q, cat, caller.role, limits); },
                 false);
}

http::Response handle_rpc(Context& ctx, const http::Request& req, const auth::Caller& caller, const std::string& name) {
  rpc::Arguments args;
  try {
    args = rpc::read_arguments(req.body());
  } catch (const util::InvalidJson&) {
    return http::error_response(req, 400, "invalid_json", "body is not valid JSON");
  }
  return respond(ctx, req, caller,
                 [&](const query::Catalog& cat) { return rpc::plan_call(name, args, cat, caller.role); }, true);
}

}  // namespace vorel::api
