#include "query/parser.hpp"

#include <set>

#include "util/json_reader.hpp"
#include "util/json_text.hpp"

namespace vorel::query {
namespace {

using nlohmann::json;
namespace sj = util::sj;

const std::set<std::string, std::less<>> kFilterOps = {"eq", "neq", "gt", "gte", "lt", "lte", "in", "is"};

// Being noreturn lets op_of end in a call to it without a return statement.
[[noreturn]] void fail(const std::string& message) { throw QueryError(message); }

// Calls `on(key, value)` for each member, in the order the text gives them.
template <typename OnField>
void each_field(sj::object obj, OnField on) {
  for (const auto field : obj) on(field.key, field.value);
}

sj::object object_of(sj::element v, const char* message) {
  if (!v.is_object()) fail(message);
  return sj::object(v);
}

sj::array list_of(sj::element v, const std::string& message) {
  if (!v.is_array()) fail(message);
  return sj::array(v);
}

[[noreturn]] void unknown_key(std::string_view key, const char* where) {
  fail("unknown key '" + std::string(key) + "' in " + where);
}

std::optional<std::string_view> string_of(sj::element v) {
  if (!v.is_string()) return std::nullopt;
  return std::string_view(v);
}

void check_name(std::string_view s, const std::string& what) {
  if (s.empty() || s.size() > 63) fail(what + " must be 1 to 63 characters");
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      fail(what + " '" + std::string(s) + "' is not a valid name");
  }
}

// Identifiers are matched against the schema later; refusing odd text here keeps messages plain.
std::string name_of(sj::element v, const std::string& what) {
  const auto s = string_of(v);
  if (!s) fail(what + " must be a string");
  check_name(*s, what);
  return std::string(*s);
}

std::string name_of(const json& v, const std::string& what) {
  if (!v.is_string()) fail(what + " must be a string");
  const auto& s = v.get_ref<const std::string&>();
  check_name(s, what);
  return s;
}

[[noreturn]] void missing_name(const std::string& what) { fail(what + " must be a string"); }

std::vector<std::string> columns_of(sj::element v, const std::string& where) {
  std::vector<std::string> out;
  bool all = false;
  for (sj::element c : list_of(v, where + ".columns must be a list")) {
    if (all) continue;
    if (string_of(c) == "*") {
      all = true;
      out.clear();
    } else {
      out.push_back(name_of(c, "column"));
    }
  }
  return out;
}

std::vector<OrderBy> order_of(sj::element v) {
  std::vector<OrderBy> out;
  for (sj::element o : list_of(v, "order must be a list")) {
    OrderBy ob{{}, false, std::nullopt};
    bool named = false;
    each_field(object_of(o, "each order entry must be an object"), [&](std::string_view key, sj::element f) {
      if (key == "col") {
        ob.col = name_of(f, "order column");
        named = true;
      } else if (key == "dir") {
        const auto d = string_of(f);
        if (d != "asc" && d != "desc") fail("order dir must be 'asc' or 'desc'");
        ob.desc = d == "desc";
      } else if (key == "nulls") {
        const auto n = string_of(f);
        if (n != "first" && n != "last") fail("order nulls must be 'first' or 'last'");
        ob.nulls_first = n == "first";
      } else {
        unknown_key(key, "order");
      }
    });
    if (!named) missing_name("order column");
    out.push_back(std::move(ob));
  }
  return out;
}

std::vector<Embed> embeds_of(sj::element v, std::size_t depth) {
  std::vector<Embed> out;
  sj::array list = list_of(v, "embed must be a list");
  if (depth >= kMaxEmbedDepth) fail("embed is nested too deeply");
  for (sj::element e : list) {
    Embed em;
    bool named = false;
    each_field(object_of(e, "each embed entry must be an object"), [&](std::string_view key, sj::element f) {
      if (key == "table") {
        em.table = name_of(f, "embed table");
        named = true;
      } else if (key == "columns") {
        em.columns = columns_of(f, "embed");
      } else if (key == "via") {
        em.via = name_of(f, "embed via");
      } else if (key == "embed") {
        em.embed = embeds_of(f, depth + 1);
      } else if (key == "order") {
        em.order = order_of(f);
      } else {
        unknown_key(key, "embed");
      }
    });
    if (!named) missing_name("embed table");
    out.push_back(std::move(em));
  }
  return out;
}

// Null is refused along with lists and objects, so a test for null has to use "is".
void check_scalar(const json& v, const std::string& col) {
  if (!(v.is_string() || v.is_number() || v.is_boolean())) fail("value for '" + col + "' must be a string, number or boolean");
}

void check_filter(const Filter& flt) {
  if (!kFilterOps.contains(flt.op)) fail("unknown filter op '" + flt.op + "'");
  if (flt.op == "is") {
    if (!(flt.value.is_null() || flt.value.is_boolean())) fail("'is' takes null, true or false");
  } else if (flt.op == "in") {
    if (!flt.value.is_array()) fail("'in' takes a list of values");
    if (flt.value.size() > 1000) fail("'in' list is too long");
    for (const auto& v : flt.value) check_scalar(v, flt.col);
  } else {
    check_scalar(flt.value, flt.col);
  }
}

std::vector<Filter> filters_of(sj::element v) {
  std::vector<Filter> out;
  for (sj::element f : list_of(v, "where must be a list")) {
    Filter flt;
    std::optional<std::string> op;
    bool named = false;
    each_field(object_of(f, "each where entry must be an object"), [&](std::string_view key, sj::element x) {
      if (key == "col") {
        flt.col = name_of(x, "where column");
        named = true;
      } else if (key == "op") {
        const auto s = string_of(x);
        op = s ? std::optional<std::string>(*s) : std::nullopt;
      } else if (key == "value") {
        flt.value = util::value_of(x);
      } else {
        unknown_key(key, "where");
      }
    });
    if (!op) fail("where op must be a string");
    if (!named) missing_name("where column");
    flt.op = std::move(*op);
    check_filter(flt);
    out.push_back(std::move(flt));
  }
  return out;
}

std::optional<long long> count_of(sj::element v, std::string_view key) {
  if (v.is_null()) return std::nullopt;
  const json n = util::value_of(v);
  if (!n.is_number_integer() || n.get<long long>() < 0) fail(std::string(key) + " must be a non-negative whole number");
  return n.get<long long>();
}

Op op_of(sj::element v) {
  if (v.is_null()) return Op::select;
  const auto op = string_of(v);
  if (!op) fail("op must be a string");
  if (op == "select") return Op::select;
  if (op == "count") return Op::count;
  if (op == "insert") return Op::insert;
  if (op == "update") return Op::update;
  if (op == "upsert") return Op::upsert;
  if (op == "delete") return Op::remove;
  fail("unknown op '" + std::string(*op) + "'");
}

Single single_of(sj::element v) {
  if (v.is_null()) return Single::none;
  const auto s = string_of(v);
  if (s != "one" && s != "maybe") fail("single must be 'one' or 'maybe'");
  return s == "one" ? Single::one : Single::maybe;
}

bool count_wanted(sj::element v) {
  if (v.is_null()) return false;
  if (string_of(v) == "exact") return true;
  if (!v.is_bool()) fail("count must be 'exact' or a boolean");
  return bool(v);
}

// The values of a write, and its conflict columns, are checked once the op is known.
void parse_write(std::optional<sj::element> values, std::optional<sj::element> on_conflict, Query& q) {
  if (q.op == Op::select || q.op == Op::count || q.op == Op::remove) {
    if (values) fail("values are only allowed for insert, update and upsert");
    return;
  }
  if (!values) fail("values are required for this op");
  const json v = util::value_of(*values);
  const bool many = v.is_array();
  if (!(v.is_object() || (many && q.op != Op::update))) fail("values must be an object (or a list of objects to insert)");
  if (many && v.empty()) fail("values list is empty");
  for (const auto& row : many ? v : json::array({v})) {
    if (!row.is_object() || row.empty()) fail("each values entry must be a non-empty object");
    for (const auto& [key, _] : row.items()) check_name(key, "values column");
  }
  q.values = v;
  if (on_conflict) {
    const json oc = util::value_of(*on_conflict);
    if (q.op != Op::upsert || !oc.is_array()) fail("on_conflict is a list, for upsert only");
    for (const auto& c : oc) q.on_conflict.push_back(name_of(c, "on_conflict column"));
  }
}

Query query_of(sj::object body) {
  Query q;
  bool named = false;
  std::optional<sj::element> values, on_conflict;
  each_field(body, [&](std::string_view key, sj::element v) {
    if (key == "op") q.op = op_of(v);
    else if (key == "table") {
      q.table = name_of(v, "table");
      named = true;
    }
    else if (key == "columns") q.columns = columns_of(v, "query");
    else if (key == "embed") q.embed = embeds_of(v, 0);
    else if (key == "where") q.where = filters_of(v);
    else if (key == "order") q.order = order_of(v);
    else if (key == "limit") q.limit = count_of(v, key);
    else if (key == "offset") q.offset = count_of(v, key);
    else if (key == "single") q.single = single_of(v);
    else if (key == "count") q.count = count_wanted(v);
    else if (key == "returning") {
      if (!v.is_bool()) fail("returning must be a boolean");
      q.returning = bool(v);
    } else if (key == "values") values = v;
    else if (key == "on_conflict") on_conflict = v;
    else unknown_key(key, "query");
  });
  if (!named) missing_name("table");
  parse_write(values, on_conflict, q);
  return q;
}

}  // namespace

Query parse_query(std::string_view body) {
  Query q;
  try {
    if (!util::read_object(body, [&](sj::object obj) { q = query_of(obj); })) fail("query must be a JSON object");
  } catch (const util::InvalidJson& e) {
    fail(e.what());
  }
  return q;
}

}  // namespace vorel::query
