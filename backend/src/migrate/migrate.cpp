/*
 * Runs numbered SQL scripts over the admin connection and records each in
 * private.schema_migrations, which later runs read to skip finished ones. The advisory lock is
 * taken before that table is read, so a second runner waits and then sees what the first one
 * applied. A failing file ends the run, while files committed before it stay applied.
 */
#include "migrate/migrate.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "db/pool.hpp"

namespace vorel::migrate {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> migration_files(const std::string& dir) {
  static const std::regex name(R"(\d{3}_[a-z0-9_]+\.sql)");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), name)) files.push_back(entry.path());
  }
  // All paths share one directory and a three-digit prefix, so text order is number order: 009_
  // sorts before 010_.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::vector<std::string> apply_all(const std::string& admin_url, const std::string& sql_dir) {
  db::Connection conn(admin_url);
  conn.exec_script(
      "SET client_min_messages = warning;"
      "CREATE SCHEMA IF NOT EXISTS private;"
      "CREATE TABLE IF NOT EXISTS private.schema_migrations (version text PRIMARY KEY, "
      "applied_at timestamptz NOT NULL DEFAULT now())");
  // Two runners at once (a test and the stack) must not both apply a file.
  conn.exec("SELECT pg_advisory_lock(727274)");
  std::vector<std::string> applied;
  try {
    std::set<std::string> done;
    const auto r = conn.exec("SELECT version FROM private.schema_migrations");
    for (int i = 0; i < r.rows(); ++i) done.insert(r.get(i, 0));
    for (const auto& file : migration_files(sql_dir)) {
      // The version is the file name without its extension, so 001_init.sql is recorded as
      // 001_init. Renaming an applied file makes it run again; editing one has no effect.
      const std::string version = file.stem().string();
      if (done.contains(version)) continue;
      db::Transaction tx(conn);
      try {
        conn.exec_script(read_all(file));
      } catch (const db::DbError& e) {
        throw db::DbError(file.filename().string() + ": " + e.what(), e.sqlstate, e.detail);
      }
      conn.exec("INSERT INTO private.schema_migrations (version) VALUES ($1)", {version});
      tx.commit();
      applied.push_back(version);
    }
  } catch (...) {
    // The lock belongs to the session and survives a rollback, so it is released explicitly.
    // Unwinding has already destroyed tx by now.
    conn.exec("SELECT pg_advisory_unlock(727274)");
    throw;
  }
  conn.exec("SELECT pg_advisory_unlock(727274)");
  return applied;
}

}  // namespace vorel::migrate
