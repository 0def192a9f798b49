// A throwaway copy of the migrated database for one test process, and callers that run statements
// the way the server does: one transaction, SET LOCAL ROLE, the token's claims as a setting.
#pragma once

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sqltest {

using Json = nlohmann::json;
using Params = std::vector<std::optional<std::string>>;
using Row = std::vector<std::optional<std::string>>;

struct Outcome {
  std::vector<Row> rows;
  std::string error;  // empty when the statement succeeded
  bool ok() const { return error.empty(); }
};

class Connection {
 public:
  explicit Connection(const std::string& conninfo);
  Outcome run(const std::string& sql, const Params& params = {});
  // Runs and fails the current test on an error.
  std::vector<Row> rows(const std::string& sql, const Params& params = {});
  std::optional<std::string> value(const std::string& sql, const Params& params = {});
  // The first column of the first row, which must exist and not be null.
  std::string text(const std::string& sql, const Params& params = {});

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// Who runs a statement: nobody (the anonymous role) or a signed-in user with these claims.
struct Caller {
  std::string role;  // "vorel_anon" or "vorel_authenticated"
  Json claims;
};

Caller anonymous();
Caller user(const std::string& user_id, const std::optional<std::string>& merchant_id);

// Superuser access to the test database (setup and inspection), and request-style access as the
// server's own login role.
Connection& admin();
// How a superuser reaches another database of the test cluster (one a test creates itself).
std::string superuser_conninfo(const std::string& database);
// Another superuser session, for a test that holds a lock while the code under test waits on it.
Connection new_admin_connection();
Outcome as(const Caller& caller, const std::string& sql, const Params& params = {});
// A procedure call returning json(b); fails the test when the call raises.
Json call(const Caller& caller, const std::string& sql, const Params& params = {});

// A signed-up account, optionally with a store made from a template.
struct Store {
  std::string user_id;
  std::string merchant_id;
  Caller caller;
};
std::string new_account(const std::string& restaurant_name = "Test Kitchen");
Store new_store(const std::string& template_id = "e1b10000-0000-4000-a000-000000000001");

inline constexpr const char* kEmptyTemplate = "e1b10000-0000-4000-a000-000000000000";

}  // namespace sqltest
