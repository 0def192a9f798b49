#pragma once
// Who is asking: resolved once per request from the apikey and bearer headers.
#include <optional>
#include <string>

#include "query/catalog.hpp"

namespace vorel::auth {

struct Caller {
  query::Role role = query::Role::anon;
  std::string user_id;                     // empty for anonymous callers
  std::optional<std::string> merchant_id;
  std::string claims_json = R"({"role":"anon"})";
  std::string db_role() const { return role == query::Role::anon ? "vorel_anon" : "vorel_authenticated"; }
  // Scope of idempotency keys and rate limits.
  std::string key() const { return role == query::Role::anon ? "anon" : user_id; }
};

}  // namespace vorel::auth
