/*
 * Builds SQL text and its parameter list side by side from a Query. plan() resolves the main
 * table, then hands one Builder to the read or the write path; the Builder looks names up in the
 * catalog, binds values and emits the clauses, recursing for nested embeds. Table and column names
 * reach the text through quote(), request values through bind(). The parameters are moved into the
 * Statement last, once no clause is left to bind. Refusals are thrown as QueryError.
 */
#include "query/planner.hpp"

#include <set>

namespace vorel::query {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& message) { throw QueryError(message); }

// Doubles each inner double quote, so a"b becomes "a""b" and stays a single PostgreSQL identifier.
std::string quote(const std::string& ident) {
  std::string out = "\"";
  for (char c : ident) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string qualified(const Table& t) { return "public." + quote(t.name); }

// Collects one statement's parameters and keeps a reference to the catalog, which must outlive it.
// Aliases follow nesting depth: t0 for the main table, t1 for its embeds, t2 for theirs.
class Builder {
 public:
  Builder(const Catalog& cat, Role role) : cat_(cat), role_(role) {}

  const Table& table(const std::string& name) const {
    const Table* t = cat_.table(name, role_);
    if (!t) fail("unknown table '" + name + "'");
    return *t;
  }

  const Column& column(const Table& t, const std::string& name) const {
    const Column* c = t.column(name);
    if (!c) fail("unknown column '" + name + "' in table '" + t.name + "'");
    return *c;
  }

  // The returned number is the value's own position in params_, starting at 1, so clauses may be
  // built in a different order from the one they appear in.
  std::string bind(std::optional<std::string> value) {
    params_.push_back(std::move(value));
    return "$" + std::to_string(params_.size());
  }

  // Text form of a JSON value for a parameter cast to the column's type.
  static std::string text_of(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

  // A JSON column takes the serialised document, so the string a is bound with its quotes, while
  // other columns take the bare text. The cast makes PostgreSQL parse that text as the column's
  // type.
  std::string value_expr(const Column& c, const json& v) {
    if (c.is_json) return bind(v.dump()) + "::" + c.type;
    if (c.is_array) fail("column '" + c.name + "' cannot be compared with a single value");
    return bind(text_of(v)) + "::" + c.type;
  }

  std::string filter_sql(const Table& t, const std::string& alias, const Filter& f) {
    const Column& c = column(t, f.col);
    const std::string lhs = alias + "." + quote(c.name);
    if (f.op == "is") {
      if (f.value.is_null()) return lhs + " IS NULL";
      return lhs + (f.value.get<bool>() ? " IS TRUE" : " IS FALSE");
    }
    if (f.op == "in") {
      if (c.is_json || c.is_array) fail("column '" + c.name + "' cannot be used with 'in'");
      // The whole list travels as one parameter: [1, 2] is bound as ["1","2"], unpacked into rows
      // and cast one by one to the column's type. The number of placeholders does not depend on
      // the list length, and an empty list matches no row.
      json texts = json::array();
      for (const auto& v : f.value) texts.push_back(text_of(v));
      return lhs + " = ANY(ARRAY(SELECT x::" + c.type + " FROM jsonb_array_elements_text(" + bind(texts.dump()) +
             "::jsonb) x))";
    }
    static const std::map<std::string, std::string> ops = {{"eq", "="}, {"neq", "<>"}, {"gt", ">"},
                                                           {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
    return lhs + " " + ops.at(f.op) + " " + value_expr(c, f.value);
  }

  std::string where_sql(const Table& t, const std::string& alias, const std::vector<Filter>& filters,
                        const std::string& join = {}) {
    std::vector<std::string> parts;
    if (!join.empty()) parts.push_back(join);
    for (const auto& f : filters) parts.push_back(filter_sql(t, alias, f));
    if (parts.empty()) return {};
    std::string out = " WHERE ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " AND " : "") + parts[i];
    return out;
  }

  std::string order_sql(const Table& t, const std::string& alias, const std::vector<OrderBy>& order) {
    if (order.empty()) return {};
    std::string out = " ORDER BY ";
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto& o = order[i];
      out += (i ? ", " : "") + alias + "." + quote(column(t, o.col).name) + (o.desc ? " DESC" : " ASC");
      if (o.nulls_first) out += *o.nulls_first ? " NULLS FIRST" : " NULLS LAST";
    }
    return out;
  }

  static std::string column_sql(const std::string& alias, const Column& c) {
    const std::string ref = alias + "." + quote(c.name);
    // Fixes the text form whatever the session's time zone is: 14:00 at +02 comes out as
    // 12:00:00.000000 with a trailing Z.
    if (c.is_timestamptz)
      return "to_char(" + ref + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"') AS " + quote(c.name);
    return ref + " AS " + quote(c.name);
  }

  std::string projection(const Table& t, const std::string& alias, const std::vector<std::string>& columns,
                         const std::vector<Embed>& embeds, int depth) {
    std::vector<std::string> parts;
    if (columns.empty()) {
      for (const auto& c : t.columns) parts.push_back(column_sql(alias, c));
    } else {
      for (const auto& name : columns) parts.push_back(column_sql(alias, column(t, name)));
    }
    std::set<std::string> seen;
    for (const auto& e : embeds) {
      // The table name becomes the JSON key of the embed, so a second embed of the same table
      // would produce the same key twice.
      if (!seen.insert(e.table).second) fail("table '" + e.table + "' is embedded twice");
      parts.push_back(embed_sql(t, alias, e, depth + 1) + " AS " + quote(e.table));
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
  }

  struct Relation {
    const ForeignKey* fk;
    bool to_many;  // the embedded table holds the key
  };

  // Collects the foreign keys linking the two tables in either direction and insists on exactly
  // one. If orders.buyer_id and orders.seller_id both point at users, embedding users needs via to
  // choose. A via name can match single-column keys only.
  Relation relation(const Table& parent, const Embed& e) const {
    std::vector<Relation> found;
    for (const auto& fk : cat_.foreign_keys) {
      const bool via_ok = !e.via || (fk.from_columns.size() == 1 && fk.from_columns[0] == *e.via);
      if (!via_ok) continue;
      // A key from a table to itself fits both tests; this one comes first, so such an embed
      // yields the list of rows pointing at the parent.
      if (fk.from_table == e.table && fk.to_table == parent.name) found.push_back({&fk, true});
      else if (fk.from_table == parent.name && fk.to_table == e.table) found.push_back({&fk, false});
    }
    if (found.empty()) fail("no relationship between '" + parent.name + "' and '" + e.table + "'");
    if (found.size() > 1) fail("more than one relationship between '" + parent.name + "' and '" + e.table + "'; name one with 'via'");
    return found.front();
  }

  std::string embed_sql(const Table& parent, const std::string& parent_alias, const Embed& e, int depth) {
    const Table& child = table(e.table);
    const Relation rel = relation(parent, e);
    const std::string alias = "t" + std::to_string(depth);
    std::string join;
    for (std::size_t i = 0; i < rel.fk->from_columns.size(); ++i) {
      const auto& child_col = rel.to_many ? rel.fk->from_columns[i] : rel.fk->to_columns[i];
      const auto& parent_col = rel.to_many ? rel.fk->to_columns[i] : rel.fk->from_columns[i];
      join += (i ? " AND " : "") + alias + "." + quote(child_col) + " = " + parent_alias + "." + quote(parent_col);
    }
    const std::string inner = "SELECT " + projection(child, alias, e.columns, e.embed, depth) + " FROM " +
                              qualified(child) + " " + alias + where_sql(child, alias, {}, join) +
                              order_sql(child, alias, e.order);
    const std::string r = "r" + std::to_string(depth);
    // A to-many embed without rows gives [], while a to-one embed without a row gives NULL, as a
    // scalar subquery with no row does. The inner SELECT refers to the parent's alias, so its
    // result depends on the current parent row.
    if (rel.to_many) return "(SELECT coalesce(json_agg(" + r + "), '[]'::json) FROM (" + inner + ") " + r + ")";
    return "(SELECT row_to_json(" + r + ") FROM (" + inner + " LIMIT 1) " + r + ")";
  }

  db::Params take_params() { return std::move(params_); }
  std::size_t param_count() const { return params_.size(); }

 private:
  const Catalog& cat_;
  Role role_;
  db::Params params_;
};

// The count covers the r0 rows, not just the element returned, so with single set a count of 2
// tells the caller that more than one row matched.
std::string aggregate(Single single) {
  if (single == Single::none) return "coalesce(json_agg(r0), '[]'::json)::text, count(*)";
  return "coalesce((json_agg(r0) -> 0)::text, 'null'), count(*)";
}

long long effective_limit(const Query& q, const Limits& limits) {
  if (q.limit && *q.limit > limits.max_rows)
    fail("limit " + std::to_string(*q.limit) + " is above the maximum of " + std::to_string(limits.max_rows));
  if (q.offset && *q.offset > 1'000'000'000) fail("offset is too large");
  // Two rows are enough to tell one match from several; a limit of 1 stays 1.
  if (q.single != Single::none) return q.limit ? std::min<long long>(*q.limit, 2) : 2;
  return q.limit ? *q.limit : limits.max_rows + 1;  // one more than allowed reveals an oversized answer
}

Statement plan_read(const Query& q, const Table& t, Builder& b, const Limits& limits) {
  Statement st;
  st.single = q.single;
  st.read_only = true;
  // Built once and, for counted selects, inserted twice: both copies name the same placeholders,
  // so nothing is bound again.
  const std::string where = b.where_sql(t, "t0", q.where);
  if (q.op == Op::count) {
    if (!q.embed.empty() || !q.order.empty() || !q.columns.empty()) fail("count takes only table and where");
    st.sql = "SELECT 'null', count(*) FROM " + qualified(t) + " t0" + where;
    st.data_is_null = true;
    st.params = b.take_params();
    return st;
  }
  const long long limit = effective_limit(q, limits);
  // With max_rows 10000 and no limit, up to 10001 rows are fetched and row_cap is 10000, so a
  // count of 10001 shows an answer that is too big. An explicit limit leaves row_cap at 0.
  if (!q.limit && q.single == Single::none) st.row_cap = limits.max_rows;
  std::string inner = "SELECT " + b.projection(t, "t0", q.columns, q.embed, 0) + " FROM " + qualified(t) + " t0" +
                      where + b.order_sql(t, "t0", q.order) + " LIMIT " + b.bind(std::to_string(limit)) + "::bigint";
  if (q.offset) inner += " OFFSET " + b.bind(std::to_string(*q.offset)) + "::bigint";
  st.sql = "SELECT " + aggregate(q.single);
  if (q.count) {
    st.has_count = true;
    // Stands outside the limited subquery, so limit and offset do not affect this count.
    st.sql += ", (SELECT count(*) FROM " + qualified(t) + " t0" + where + ")";
  }
  st.sql += " FROM (" + inner + ") r0";
  st.params = b.take_params();
  return st;
}

// Returns the union of the keys over the rows, each once and checked against the table: rows {a}
// and {a, b} give a, b. A delete without values has null here, which iterates as no keys.
std::vector<std::string> value_columns(const Query& q, const Table& t, Builder& b) {
  std::vector<std::string> cols;
  std::set<std::string> seen;
  const json rows = q.values.is_array() ? q.values : json::array({q.values});
  for (const auto& row : rows) {
    for (const auto& [key, _] : row.items()) {
      if (seen.insert(key).second) cols.push_back(b.column(t, key).name);
    }
  }
  return cols;
}

std::string list(const std::vector<std::string>& cols, const std::string& prefix = {}) {
  std::string out;
  for (std::size_t i = 0; i < cols.size(); ++i) out += (i ? ", " : "") + prefix + quote(cols[i]);
  return out;
}

std::string write_sql(const Query& q, const Table& t, Builder& b, const std::vector<std::string>& cols) {
  if (q.op == Op::remove) return "DELETE FROM " + qualified(t) + " AS t0" + b.where_sql(t, "t0", q.where);
  // A null of the table's row type tells PostgreSQL which type to convert each field to. A column
  // that only some inserted rows name comes out as NULL for the others, not as the column default.
  const std::string record = "NULL::" + qualified(t);
  if (q.op == Op::update) {
    std::string set;
    for (std::size_t i = 0; i < cols.size(); ++i) set += (i ? ", " : "") + quote(cols[i]) + " = v." + quote(cols[i]);
    const std::string values = b.bind(q.values.dump());
    return "UPDATE " + qualified(t) + " AS t0 SET " + set + " FROM json_populate_record(" + record + ", " + values +
           "::json) v" + b.where_sql(t, "t0", q.where);
  }
  const json rows = q.values.is_array() ? q.values : json::array({q.values});
  std::string sql = "INSERT INTO " + qualified(t) + " AS t0 (" + list(cols) + ") SELECT " + list(cols) +
                    " FROM json_populate_recordset(" + record + ", " + b.bind(rows.dump()) + "::json)";
  if (q.op != Op::upsert) return sql;
  std::vector<std::string> key = q.on_conflict.empty() ? t.primary_key : q.on_conflict;
  if (key.empty()) fail("upsert on '" + t.name + "' needs on_conflict");
  for (const auto& k : key) b.column(t, k);
  std::string set;
  // Key columns stay out of SET. If that leaves nothing to set, a conflicting row is skipped, and
  // RETURNING gives no row for it.
  for (const auto& c : cols) {
    if (std::find(key.begin(), key.end(), c) != key.end()) continue;
    set += (set.empty() ? "" : ", ") + quote(c) + " = EXCLUDED." + quote(c);
  }
  return sql + " ON CONFLICT (" + list(key) + ")" + (set.empty() ? " DO NOTHING" : " DO UPDATE SET " + set);
}

Statement plan_write(const Query& q, const Table& t, Builder& b, const Limits& limits) {
  if ((q.op == Op::update || q.op == Op::remove) && q.where.empty())
    fail(std::string(q.op == Op::update ? "update" : "delete") + " needs at least one where filter");
  if (q.limit || q.offset || !q.order.empty()) fail("limit, offset and order are for reads");
  if (q.count) fail("count is for reads");
  if (q.values.is_array() && static_cast<long long>(q.values.size()) > limits.max_rows) fail("too many rows in values");
  const auto cols = value_columns(q, t, b);
  Statement st;
  st.single = q.single;
  st.data_is_null = !q.returning;
  // Selecting t0.* keeps the columns of v out of an UPDATE's result. The CTE is later read under
  // the alias t0, so projection() works on it as it does on a table.
  const std::string write = write_sql(q, t, b, cols) + " RETURNING t0.*";
  if (!q.returning) {
    if (!q.embed.empty() || !q.columns.empty()) fail("columns and embed need returning");
    st.sql = "WITH w AS (" + write + ") SELECT 'null', count(*) FROM w";
  } else {
    st.sql = "WITH w AS (" + write + ") SELECT " + aggregate(q.single) + " FROM (SELECT " +
             b.projection(t, "t0", q.columns, q.embed, 0) + " FROM w t0) r0";
  }
  st.params = b.take_params();
  return st;
}

}  // namespace

Statement plan(const Query& q, const Catalog& cat, Role role, const Limits& limits) {
  Builder b(cat, role);
  const Table& t = b.table(q.table);
  if (q.op == Op::select || q.op == Op::count) return plan_read(q, t, b, limits);
  if (!q.where.empty() && (q.op == Op::insert || q.op == Op::upsert)) fail("where is not allowed for insert and upsert");
  return plan_write(q, t, b, limits);
}

}  // namespace vorel::query
