#include "sql_harness.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "migrate/migrate.hpp"

namespace sqltest {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = VOREL_SOURCE_DIR;

// libpq takes a host that begins with a slash as the directory of a Unix socket, so no network
// address is involved.
std::string cluster_conninfo(const std::string& database, const std::string& user) {
  const char* port = std::getenv("VOREL_PG_PORT");
  return "host=" + (kSourceDir / ".local/pg/run").string() + " port=" + (port ? port : "54329") +
         " dbname=" + database + " user=" + user + " connect_timeout=10";
}

const fs::path kSqlDir = kSourceDir / "backend/sql";

// Numbered migrations and definitions files alike.
std::vector<fs::path> sql_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSqlDir)) {
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names the migrated template after the SQL files themselves, so an edited file builds a new one.
std::string migrations_fingerprint() {
  std::uint64_t hash = 1469598103934665603ull;
  for (const auto& file : sql_files()) {
    for (unsigned char c : fs::relative(file, kSqlDir).string() + '\0' + read_file(file)) {
      hash = (hash ^ c) * 1099511628211ull;
    }
  }
  std::ostringstream hex;
  hex << std::hex << hash;
  return hex.str();
}

void check(Outcome outcome, const std::string& what) {
  if (!outcome.ok()) throw std::runtime_error(what + ": " + outcome.error);
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<Connection>(connect_cluster());
    // Keeps test processes that start together from dropping, building or copying the template at
    // the same time. PostgreSQL refuses to copy a database that others are connected to. The lock
    // belongs to the session, so it also goes away if this process dies.
    check(server_->run("SELECT pg_advisory_lock(7302119)"), "lock");
    drop_abandoned_copies();
    const std::string tmpl = "vorel_sqltpl_" + migrations_fingerprint();
    if (!server_->value("SELECT 1 FROM pg_database WHERE datname = $1", {tmpl})) build_template(tmpl);
    check(server_->run("CREATE DATABASE " + database_ + " TEMPLATE " + tmpl), "copy template");
    check(server_->run("SELECT pg_advisory_unlock(7302119)"), "unlock");
    admin_ = std::make_unique<Connection>(cluster_conninfo(database_, "postgres"));
    app_ = std::make_unique<Connection>(cluster_conninfo(database_, "vorel_app"));
  }

  // server_ is connected to the postgres database because a database cannot be dropped from a
  // connection to itself. It is empty if SetUp could not connect, and then there is nothing to
  // drop.
  void TearDown() override {
    admin_.reset();
    app_.reset();
    if (!server_) return;
    server_->run("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    server_.reset();
  }

  Connection& admin() { return *admin_; }
  Connection& app() { return *app_; }
  Connection new_admin() { return Connection(cluster_conninfo(database_, "postgres")); }

 private:
  // The cluster is started on demand, so the suite also runs before the local stack is up.
  std::string connect_cluster() {
    const std::string info = cluster_conninfo("postgres", "postgres");
    PGconn* probe = PQconnectdb(info.c_str());
    const bool up = PQstatus(probe) == CONNECTION_OK;
    // libpq needs this call even after a failed connection, to free the connection object.
    PQfinish(probe);
    if (!up) {
      const std::string start = "'" + (kSourceDir / "scripts/pg").string() + "' up >/dev/null";
      if (std::system(start.c_str()) != 0) throw std::runtime_error("cannot start the project cluster");
    }
    return info;
  }

  void drop_abandoned_copies() {
    // The underscores are escaped because a bare one matches any character in LIKE. What follows
    // the prefix must be a process id, since std::stol throws on anything else.
    for (const auto& row : server_->rows("SELECT datname FROM pg_database WHERE datname LIKE 'vorel\\_sqltest\\_%'")) {
      const pid_t pid = static_cast<pid_t>(std::stol(row[0]->substr(std::string("vorel_sqltest_").size())));
      // Signal 0 delivers nothing and just tests whether the process exists. ESRCH means it is
      // gone; another error, such as EPERM, means it may still be running, so its database is
      // kept.
      if (kill(pid, 0) != 0 && errno == ESRCH) server_->run("DROP DATABASE IF EXISTS " + *row[0] + " WITH (FORCE)");
    }
  }

  void build_template(const std::string& tmpl) {
    for (const auto& row : server_->rows("SELECT datname FROM pg_database WHERE datname LIKE 'vorel\\_sqltpl\\_%'")) {
      server_->run("DROP DATABASE IF EXISTS " + *row[0] + " WITH (FORCE)");
    }
    const std::string building = tmpl + "_new";
    check(server_->run("CREATE DATABASE " + building), "create template");
    vorel::migrate::apply_all(cluster_conninfo(building, "postgres"), kSqlDir.string());
    check(server_->run("ALTER DATABASE " + building + " RENAME TO " + tmpl), "rename template");
  }

  // drop_abandoned_copies reads the process id back out of this name, so the two must change
  // together.
  std::string database_ = "vorel_sqltest_" + std::to_string(getpid());
  std::unique_ptr<Connection> server_;
  std::unique_ptr<Connection> admin_;
  std::unique_ptr<Connection> app_;
};

// Registered while globals are initialised, before the tests run. GoogleTest takes ownership, so
// this pointer must not be deleted.
Environment* const environment =
    static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

}  // namespace

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), PQfinish) {
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    throw std::runtime_error(std::string("connection failed: ") + PQerrorMessage(conn_.get()));
  }
  // Replaces libpq's default, which prints server notices to stderr.
  PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
}

Outcome Connection::run(const std::string& sql, const Params& params) {
  std::vector<const char*> values;
  // An empty optional becomes a null pointer, which libpq sends as SQL NULL. The pointers refer to
  // strings inside params, which outlive the call.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(
      params.empty() ? PQexec(conn_.get(), sql.c_str())
                     : PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0),
      PQclear);
  Outcome outcome;
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    // The primary field is missing when the error did not come from the server, for example after
    // a lost connection; the connection's own message is used then.
    outcome.error = primary ? primary : PQerrorMessage(conn_.get());
    return outcome;
  }
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    Row row;
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      row.push_back(PQgetisnull(result.get(), r, c) ? std::nullopt
                                                     : std::optional<std::string>(PQgetvalue(result.get(), r, c)));
    }
    outcome.rows.push_back(std::move(row));
  }
  return outcome;
}

// A failed statement marks the test as failed but lets it go on with no rows. value() then returns
// nothing, and text() throws.
std::vector<Row> Connection::rows(const std::string& sql, const Params& params) {
  Outcome outcome = run(sql, params);
  if (!outcome.ok()) {
    ADD_FAILURE() << sql << "\n  failed: " << outcome.error;
  }
  return outcome.rows;
}

// No row and a NULL in the first cell give the same empty result.
std::optional<std::string> Connection::value(const std::string& sql, const Params& params) {
  const auto result = rows(sql, params);
  if (result.empty() || result[0].empty()) return std::nullopt;
  return result[0][0];
}

std::string Connection::text(const std::string& sql, const Params& params) {
  const auto result = value(sql, params);
  if (!result) throw std::runtime_error("no value from: " + sql);
  return *result;
}

Caller anonymous() { return {"vorel_anon", Json::object()}; }

Caller user(const std::string& user_id, const std::optional<std::string>& merchant_id) {
  Json app_metadata = Json::object();
  // The claim is left out rather than set to null for an account that has no store yet.
  if (merchant_id) app_metadata["merchant_id"] = *merchant_id;
  return {"vorel_authenticated", {{"sub", user_id}, {"role", "authenticated"}, {"app_metadata", app_metadata}}};
}

std::string superuser_conninfo(const std::string& database) { return cluster_conninfo(database, "postgres"); }

Connection& admin() { return environment->admin(); }
Connection new_admin_connection() { return environment->new_admin(); }

Outcome as(const Caller& caller, const std::string& sql, const Params& params) {
  Connection& app = environment->app();
  check(app.run("BEGIN"), "begin");
  // SET takes no parameters, so the role is joined into the text. LOCAL here, and true in
  // set_config below, limit role and claims to this transaction, so they do not carry over to the
  // next caller on the shared connection.
  check(app.run("SET LOCAL ROLE " + caller.role), "set role");
  check(app.run("SELECT set_config('request.jwt.claims', $1, true)", {caller.claims.dump()}), "claims");
  Outcome outcome = app.run(sql, params);
  // A success is committed so that later calls and admin(), on its own connection, can see it.
  app.run(outcome.ok() ? "COMMIT" : "ROLLBACK");
  return outcome;
}

Json call(const Caller& caller, const std::string& sql, const Params& params) {
  const Outcome outcome = as(caller, sql, params);
  // An SQL error, an empty result and a NULL all count as test failures and give a null Json. An
  // answer with success false is passed on for the test to judge.
  if (!outcome.ok() || outcome.rows.empty() || !outcome.rows[0][0]) {
    ADD_FAILURE() << sql << "\n  failed: " << outcome.error;
    return Json();
  }
  return Json::parse(*outcome.rows[0][0]);
}

std::string new_account(const std::string& restaurant_name) {
  return admin().text(
      "INSERT INTO auth.users (email, encrypted_password, raw_user_meta_data) "
      "VALUES (gen_random_uuid()::text || '@test.invalid', 'unused', jsonb_build_object('restaurant_name', $1::text)) "
      "RETURNING id",
      {restaurant_name});
}

// The template is applied by an account whose claims name no merchant. The caller kept in the
// store is built afterwards, with the merchant id from the answer.
Store new_store(const std::string& template_id) {
  Store store;
  store.user_id = new_account();
  const Json answer = call(user(store.user_id, std::nullopt),
                           "SELECT public.apply_merchant_template($1::uuid, 'Restaurant', 'en-US', '[\"en-US\"]')",
                           {template_id});
  EXPECT_EQ(answer.value("success", false), true) << answer.dump();
  store.merchant_id = answer.value("merchant_id", "");
  store.caller = user(store.user_id, store.merchant_id);
  return store;
}

}  // namespace sqltest
