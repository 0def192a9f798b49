#pragma once
// The live schema the data protocol may touch: exposed tables of `public`, their columns, keys and
// foreign keys, and the callable functions. Every identifier in generated SQL comes from here.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/pool.hpp"

namespace vorel::query {

enum class Role { anon, authenticated };

struct Column {
  std::string name;
  std::string type;  // format_type(), usable in a cast
  bool is_timestamptz = false;
  bool is_json = false;
  bool is_array = false;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  bool exposed_authenticated = false;
  bool exposed_anon = false;
  const Column* column(const std::string& n) const {
    for (const auto& c : columns) {
      if (c.name == n) return &c;
    }
    return nullptr;
  }
  bool exposed_to(Role r) const { return r == Role::anon ? exposed_anon : exposed_authenticated; }
};

struct ForeignKey {
  std::string from_table;
  std::vector<std::string> from_columns;
  std::string to_table;
  std::vector<std::string> to_columns;
};

struct Argument {
  std::string name;
  std::string type;
  bool is_json = false;
  bool is_array = false;
};

struct Function {
  std::string name;
  std::vector<Argument> args;
  int defaults = 0;  // trailing arguments that may be left out
  bool callable_authenticated = false;
  bool callable_anon = false;
};

struct Catalog {
  std::map<std::string, Table> tables;
  std::vector<ForeignKey> foreign_keys;
  std::multimap<std::string, Function> functions;
  const Table* table(const std::string& name, Role role) const {
    const auto it = tables.find(name);
    return (it == tables.end() || !it->second.exposed_to(role)) ? nullptr : &it->second;
  }
};

Catalog load_catalog(db::Connection& conn);

// Shares one loaded catalog between requests; reloads when asked for a name it does not know
// (a migration may have added it), at most once per `min_reload_ms`.
class CatalogCache {
 public:
  explicit CatalogCache(db::Pool& pool, int min_reload_ms = 1000) : pool_(pool), min_reload_ms_(min_reload_ms) {}
  std::shared_ptr<const Catalog> get();
  // Reloads unless a reload happened recently; answers the freshest catalog.
  std::shared_ptr<const Catalog> reload();

 private:
  db::Pool& pool_;
  int min_reload_ms_;
  std::mutex mu_;
  std::shared_ptr<const Catalog> current_;
  long long loaded_at_ms_ = 0;
};

}  // namespace vorel::query
