#include "migrate/migrate.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "auth/secrets.hpp"
#include "db/pool.hpp"

namespace vorel::migrate {
namespace {

namespace fs = std::filesystem;

constexpr long kLock = 727274;

std::vector<fs::path> sql_files(const fs::path& dir, const std::regex& name) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), name)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void run_file(db::Connection& conn, const std::string& name, const std::string& text) {
  try {
    conn.exec_script(text);
  } catch (const db::DbError& e) {
    throw db::DbError(name + ": " + e.what(), e.sqlstate, e.detail);
  }
}

std::vector<std::string> apply_migrations(db::Connection& conn, const fs::path& dir) {
  static const std::regex name(R"(\d{3}_[a-z0-9_]+\.sql)");
  std::set<std::string> done;
  const auto r = conn.exec("SELECT version FROM private.schema_migrations");
  for (int i = 0; i < r.rows(); ++i) done.insert(r.get(i, 0));
  std::vector<std::string> applied;
  for (const auto& file : sql_files(dir, name)) {
    const std::string version = file.stem().string();
    if (done.contains(version)) continue;
    db::Transaction tx(conn);
    run_file(conn, file.filename().string(), read_all(file));
    conn.exec("INSERT INTO private.schema_migrations (version) VALUES ($1)", {version});
    tx.commit();
    applied.push_back(version);
  }
  return applied;
}

// Definitions are written to be applied again (CREATE OR REPLACE, DROP … IF EXISTS), so a file runs
// whenever its text changes. Bodies are not checked while it runs, so a function may call one that a
// later file defines; triggers and policies still need what they name to exist already.
std::vector<std::string> apply_definitions(db::Connection& conn, const fs::path& dir) {
  static const std::regex name(R"([a-z0-9_]+\.sql)");
  std::map<std::string, std::string> recorded;
  const auto r = conn.exec("SELECT file, checksum FROM private.schema_definitions");
  for (int i = 0; i < r.rows(); ++i) recorded[r.get(i, 0)] = r.get(i, 1);
  std::vector<std::string> applied;
  for (const auto& file : sql_files(dir, name)) {
    const std::string text = read_all(file);
    const std::string checksum = auth::sha256_hex(text);
    const std::string file_name = file.filename().string();
    if (recorded[file_name] == checksum) continue;
    db::Transaction tx(conn);
    conn.exec_script("SET LOCAL check_function_bodies = off");
    run_file(conn, "definitions/" + file_name, text);
    conn.exec(
        "INSERT INTO private.schema_definitions (file, checksum) VALUES ($1, $2) "
        "ON CONFLICT (file) DO UPDATE SET checksum = EXCLUDED.checksum, applied_at = now()",
        {file_name, checksum});
    tx.commit();
    applied.push_back(file_name);
  }
  return applied;
}

}  // namespace

Applied apply_all(const std::string& admin_url, const std::string& sql_dir) {
  db::Connection conn(admin_url);
  // Two runners at once (a test and the stack) must not both apply a file.
  conn.exec_script("SET client_min_messages = warning; SELECT pg_advisory_lock(" + std::to_string(kLock) + ")");
  Applied applied;
  try {
    conn.exec_script(
        "CREATE SCHEMA IF NOT EXISTS private;"
        "CREATE TABLE IF NOT EXISTS private.schema_migrations (version text PRIMARY KEY, "
        "applied_at timestamptz NOT NULL DEFAULT now());"
        "CREATE TABLE IF NOT EXISTS private.schema_definitions (file text PRIMARY KEY, checksum text NOT NULL, "
        "applied_at timestamptz NOT NULL DEFAULT now())");
    applied.migrations = apply_migrations(conn, sql_dir);
    applied.definitions = apply_definitions(conn, fs::path(sql_dir) / "definitions");
  } catch (...) {
    conn.exec("SELECT pg_advisory_unlock(" + std::to_string(kLock) + ")");
    throw;
  }
  conn.exec("SELECT pg_advisory_unlock(" + std::to_string(kLock) + ")");
  return applied;
}

}  // namespace vorel::migrate
