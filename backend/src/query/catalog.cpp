/*
 * Reads the tables, columns, keys and functions of the public schema from PostgreSQL's system
 * catalogs into one Catalog. Columns must load before constraints, because a primary key is
 * attached only to a table already in the map. The cache hands out shared pointers to a const
 * Catalog, so a request can keep using its copy of the pointer while a reload replaces the current
 * one.
 */
#include "query/catalog.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace vorel::query {
namespace {

using nlohmann::json;

// One row per live column, in table order. A privilege list in has_table_privilege is true when
// the role holds at least one of them, so a table with only SELECT granted counts as exposed.
constexpr const char* kColumnsSql = R"(
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), t.typname, t.typcategory,
       has_table_privilege('vorel_authenticated', c.oid, 'SELECT,INSERT,UPDATE,DELETE'),
       has_table_privilege('vorel_anon', c.oid, 'SELECT,INSERT,UPDATE,DELETE')
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
JOIN pg_type t ON t.oid = a.atttypid
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p')
ORDER BY c.relname, a.attnum)";

// The unnest walks both column lists in step, and ord keeps composite keys paired: (a, b)
// referencing (x, y) gives ["a","b"] and ["x","y"]. Primary keys have no confkey, so conkey stands
// in to keep their rows.
constexpr const char* kConstraintsSql = R"(
SELECT con.contype, cl.relname, fcl.relname,
       json_agg(a.attname ORDER BY k.ord), json_agg(fa.attname ORDER BY k.ord)
FROM pg_constraint con
JOIN pg_class cl ON cl.oid = con.conrelid
JOIN pg_namespace n ON n.oid = cl.relnamespace
LEFT JOIN pg_class fcl ON fcl.oid = con.confrelid
CROSS JOIN LATERAL unnest(con.conkey, coalesce(con.confkey, con.conkey)) WITH ORDINALITY AS k(col, fcol, ord)
JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.col
LEFT JOIN pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fcol
WHERE n.nspname = 'public' AND con.contype IN ('p', 'f')
GROUP BY con.oid, con.contype, cl.relname, fcl.relname)";

// Null proargmodes means that every argument is a plain input, which lets proargtypes line up with
// proargnames.
constexpr const char* kFunctionsSql = R"(
SELECT p.proname, coalesce(array_to_json(p.proargnames), '[]'),
       coalesce((SELECT json_agg(json_build_array(format_type(u.t, NULL), ty.typcategory) ORDER BY u.o)
                 FROM unnest(p.proargtypes) WITH ORDINALITY u(t, o) JOIN pg_type ty ON ty.oid = u.t), '[]'),
       p.pronargdefaults, format_type(p.prorettype, NULL),
       has_function_privilege('vorel_authenticated', p.oid, 'EXECUTE'),
       has_function_privilege('vorel_anon', p.oid, 'EXECUTE')
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE n.nspname = 'public' AND p.prokind = 'f' AND p.proargmodes IS NULL AND NOT p.proretset)";

void load_columns(db::Connection& conn, Catalog& cat) {
  const auto r = conn.exec(kColumnsSql);
  for (int i = 0; i < r.rows(); ++i) {
    // The first row of a table creates its entry; later rows append a column and write the same
    // name and flags again.
    auto& t = cat.tables[r.get(i, 0)];
    t.name = r.get(i, 0);
    const std::string typname = r.get(i, 3);
    t.columns.push_back(Column{r.get(i, 1), r.get(i, 2), typname == "timestamptz",
                               typname == "json" || typname == "jsonb", r.get(i, 4) == "A"});
    t.exposed_authenticated = r.get(i, 5) == "t";
    t.exposed_anon = r.get(i, 6) == "t";
  }
}

void load_constraints(db::Connection& conn, Catalog& cat) {
  const auto r = conn.exec(kConstraintsSql);
  for (int i = 0; i < r.rows(); ++i) {
    const auto from = util::parse_json(r.get(i, 3)).get<std::vector<std::string>>();
    if (r.get(i, 0) == "p") {
      if (auto it = cat.tables.find(r.get(i, 1)); it != cat.tables.end()) it->second.primary_key = from;
      continue;
    }
    cat.foreign_keys.push_back(
        ForeignKey{r.get(i, 1), from, r.get(i, 2), util::parse_json(r.get(i, 4)).get<std::vector<std::string>>()});
  }
}

void load_functions(db::Connection& conn, Catalog& cat) {
  const auto r = conn.exec(kFunctionsSql);
  for (int i = 0; i < r.rows(); ++i) {
    const std::string ret = r.get(i, 4);
    if (ret != "json" && ret != "jsonb") continue;
    Function f{r.get(i, 0), {}, std::stoi(r.get(i, 3)), r.get(i, 5) == "t", r.get(i, 6) == "t"};
    // With no named arguments the names arrive as [], so 0 names against 2 types skips the
    // function, while one without arguments passes as 0 against 0.
    const auto names = util::parse_json(r.get(i, 1));
    const auto types = util::parse_json(r.get(i, 2));
    if (names.size() != types.size()) continue;  // unnamed arguments cannot be called by name
    for (std::size_t a = 0; a < types.size(); ++a) {
      const std::string type = types[a][0];
      f.args.push_back(Argument{names[a], type, type == "json" || type == "jsonb", types[a][1] == "A"});
    }
    // The multimap keeps overloads that share a name side by side.
    cat.functions.emplace(f.name, std::move(f));
  }
}

// The steady clock keeps the reload interval unaffected by changes to the system time.
long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Catalog load_catalog(db::Connection& conn) {
  Catalog cat;
  load_columns(conn, cat);
  load_constraints(conn, cat);
  load_functions(conn, cat);
  return cat;
}

std::shared_ptr<const Catalog> CatalogCache::get() {
  {
    std::lock_guard lock(mu_);
    if (current_) return current_;
  }
  // The lock is released first because reload takes the same non-recursive mutex. If another
  // thread loads in between, the check in reload normally returns that result.
  return reload();
}

std::shared_ptr<const Catalog> CatalogCache::reload() {
  std::lock_guard lock(mu_);
  // With the default of 1000, a catalog loaded at 5000 ms is returned as it is at 5600 and loaded
  // anew from 6000 on.
  if (current_ && now_ms() - loaded_at_ms_ < min_reload_ms_) return current_;
  auto lease = pool_.acquire();
  // The mutex is held during the load, so concurrent callers wait and share one result. If loading
  // throws, the previous catalog and its time stay in place.
  current_ = std::make_shared<const Catalog>(load_catalog(*lease));
  loaded_at_ms_ = now_ms();
  return current_;
}

}  // namespace vorel::query
