/*
 * Turns a JSON request into a Query and throws QueryError at the first problem. The text overload
 * parses the body and passes it to the document overload, which fills the Query one clause at a
 * time through helpers that return an empty result when their key is absent. Unknown keys are
 * refused, so a misspelled "where" cannot silently drop a filter. Only the form of the request is
 * checked here, not whether its tables and columns exist.
 */
#include "query/parser.hpp"

#include <set>

#include "util/json_text.hpp"

namespace vorel::query {
namespace {

using nlohmann::json;

const std::set<std::string> kQueryKeys = {"op",     "table", "columns", "embed",       "where",    "order", "limit",
                                          "offset", "single", "count",  "on_conflict", "returning", "values"};
const std::set<std::string> kEmbedKeys = {"table", "columns", "embed", "order", "via"};
const std::set<std::string> kFilterOps = {"eq", "neq", "gt", "gte", "lt", "lte", "in", "is"};

// Being noreturn lets op_of end in a call to it without a return statement.
[[noreturn]] void fail(const std::string& message) { throw QueryError(message); }

void check_keys(const json& obj, const std::set<std::string>& allowed, const std::string& where) {
  for (const auto& [key, _] : obj.items()) {
    if (!allowed.contains(key)) fail("unknown key '" + key + "' in " + where);
  }
}

// Identifiers are matched against the schema later; refusing odd text here keeps messages plain.
std::string name_of(const json& v, const std::string& what) {
  if (!v.is_string()) fail(what + " must be a string");
  const auto s = v.get<std::string>();
  if (s.empty() || s.size() > 63) fail(what + " must be 1 to 63 characters");
  // Upper case, quotes, dots and spaces are refused: "order_items" passes, "Orders" does not. A
  // leading digit is allowed.
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) fail(what + " '" + s + "' is not a valid name");
  }
  return s;
}

std::vector<std::string> columns_of(const json& obj, const std::string& where) {
  std::vector<std::string> out;
  const auto it = obj.find("columns");
  if (it == obj.end()) return out;
  if (!it->is_array()) fail(where + ".columns must be a list");
  for (const auto& c : *it) {
    // A star anywhere means the same as leaving columns out: ["id", "*"] drops the collected "id"
    // and returns an empty list. Entries after the star are not looked at.
    if (c.is_string() && c.get<std::string>() == "*") return {};
    out.push_back(name_of(c, "column"));
  }
  return out;
}

std::vector<OrderBy> order_of(const json& obj) {
  std::vector<OrderBy> out;
  const auto it = obj.find("order");
  if (it == obj.end()) return out;
  if (!it->is_array()) fail("order must be a list");
  for (const auto& o : *it) {
    if (!o.is_object()) fail("each order entry must be an object");
    check_keys(o, {"col", "dir", "nulls"}, "order");
    // A missing "col" becomes null and fails in name_of. The last field stays unset unless "nulls"
    // is given, which keeps "not stated" apart from an explicit "last".
    OrderBy ob{name_of(o.value("col", json()), "order column"), false, std::nullopt};
    if (auto d = o.find("dir"); d != o.end()) {
      if (*d != "asc" && *d != "desc") fail("order dir must be 'asc' or 'desc'");
      ob.desc = *d == "desc";
    }
    if (auto n = o.find("nulls"); n != o.end()) {
      if (*n != "first" && *n != "last") fail("order nulls must be 'first' or 'last'");
      ob.nulls_first = *n == "first";
    }
    out.push_back(std::move(ob));
  }
  return out;
}

std::vector<Embed> embeds_of(const json& obj, std::size_t depth) {
  std::vector<Embed> out;
  const auto it = obj.find("embed");
  if (it == obj.end()) return out;
  if (!it->is_array()) fail("embed must be a list");
  // Bounds the recursion below. Depth starts at 0, so with a limit of 2 an embed inside an embed
  // passes and a third level fails. Even an empty list at the limit is refused.
  if (depth >= kMaxEmbedDepth) fail("embed is nested too deeply");
  for (const auto& e : *it) {
    if (!e.is_object()) fail("each embed entry must be an object");
    check_keys(e, kEmbedKeys, "embed");
    Embed em;
    em.table = name_of(e.value("table", json()), "embed table");
    em.columns = columns_of(e, "embed");
    if (auto v = e.find("via"); v != e.end()) em.via = name_of(*v, "embed via");
    em.embed = embeds_of(e, depth + 1);
    em.order = order_of(e);
    out.push_back(std::move(em));
  }
  return out;
}

// Null is refused along with lists and objects, so a test for null has to use "is".
void check_scalar(const json& v, const std::string& col) {
  if (!(v.is_string() || v.is_number() || v.is_boolean())) fail("value for '" + col + "' must be a string, number or boolean");
}

std::vector<Filter> filters_of(const json& obj) {
  std::vector<Filter> out;
  const auto it = obj.find("where");
  if (it == obj.end()) return out;
  if (!it->is_array()) fail("where must be a list");
  for (const auto& f : *it) {
    if (!f.is_object()) fail("each where entry must be an object");
    check_keys(f, {"col", "op", "value"}, "where");
    const json op = f.value("op", json());
    if (!op.is_string()) fail("where op must be a string");
    // A missing value is read as null, so "is" without a value tests for null, while "eq" without
    // one fails in check_scalar.
    Filter flt{name_of(f.value("col", json()), "where column"), op.get<std::string>(), f.value("value", json())};
    if (!kFilterOps.contains(flt.op)) fail("unknown filter op '" + flt.op + "'");
    if (flt.op == "is") {
      if (!(flt.value.is_null() || flt.value.is_boolean())) fail("'is' takes null, true or false");
    } else if (flt.op == "in") {
      if (!flt.value.is_array()) fail("'in' takes a list of values");
      // Exactly 1000 values still pass, and so does an empty list.
      if (flt.value.size() > 1000) fail("'in' list is too long");
      for (const auto& v : flt.value) check_scalar(v, flt.col);
    } else {
      check_scalar(flt.value, flt.col);
    }
    out.push_back(std::move(flt));
  }
  return out;
}

std::optional<long long> count_of(const json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  // A number written as 10.0 is a float and is refused. An unsigned value too big for long long
  // turns negative in the conversion and is refused as well: 18446744073709551615 becomes -1.
  if (!it->is_number_integer() || it->get<long long>() < 0) fail(std::string(key) + " must be a non-negative whole number");
  return it->get<long long>();
}

Op op_of(const json& doc) {
  const auto it = doc.find("op");
  if (it != doc.end() && !it->is_null() && !it->is_string()) fail("op must be a string");
  // A missing or null op means select.
  const std::string op = it == doc.end() || it->is_null() ? "select" : it->get<std::string>();
  if (op == "select") return Op::select;
  if (op == "count") return Op::count;
  if (op == "insert") return Op::insert;
  if (op == "update") return Op::update;
  if (op == "upsert") return Op::upsert;
  if (op == "delete") return Op::remove;
  fail("unknown op '" + op + "'");
}

// Needs q.op to be set already, since the op decides whether values are required, forbidden or may
// be a list.
void parse_write(const json& doc, Query& q) {
  const auto v = doc.find("values");
  if (q.op == Op::select || q.op == Op::count || q.op == Op::remove) {
    // The presence of the key is what counts, so even a null "values" is refused here.
    if (v != doc.end()) fail("values are only allowed for insert, update and upsert");
    return;
  }
  if (v == doc.end()) fail("values are required for this op");
  const bool many = v->is_array();
  // A list is accepted for insert and upsert; update takes a single object.
  if (!(v->is_object() || (many && q.op != Op::update))) fail("values must be an object (or a list of objects to insert)");
  if (many && v->empty()) fail("values list is empty");
  // A single object is wrapped in a one-element list so that one loop checks both forms. Only the
  // column names are checked; the cell values pass through as they are.
  for (const auto& row : many ? *v : json::array({*v})) {
    if (!row.is_object() || row.empty()) fail("each values entry must be a non-empty object");
    for (const auto& [key, _] : row.items()) name_of(key, "values column");
  }
  // Keeps the form the client sent, so readers of q.values must handle both an object and a list.
  q.values = *v;
  if (auto oc = doc.find("on_conflict"); oc != doc.end()) {
    if (q.op != Op::upsert || !oc->is_array()) fail("on_conflict is a list, for upsert only");
    for (const auto& c : *oc) q.on_conflict.push_back(name_of(c, "on_conflict column"));
  }
}

}  // namespace

Query parse_query(const json& doc) {
  if (!doc.is_object()) fail("query must be a JSON object");
  check_keys(doc, kQueryKeys, "query");
  Query q;
  q.op = op_of(doc);
  q.table = name_of(doc.value("table", json()), "table");
  q.columns = columns_of(doc, "query");
  q.embed = embeds_of(doc, 0);
  q.where = filters_of(doc);
  q.order = order_of(doc);
  q.limit = count_of(doc, "limit");
  q.offset = count_of(doc, "offset");
  // Null counts as absent for "single" and "count", but not for "returning", which must be a
  // boolean when present.
  if (auto s = doc.find("single"); s != doc.end() && !s->is_null()) {
    if (*s != "one" && *s != "maybe") fail("single must be 'one' or 'maybe'");
    q.single = *s == "one" ? Single::one : Single::maybe;
  }
  if (auto c = doc.find("count"); c != doc.end() && !c->is_null()) {
    if (*c != "exact" && !c->is_boolean()) fail("count must be 'exact' or a boolean");
    // Both "exact" and true ask for the count; false is accepted and turns it off.
    q.count = *c == "exact" || *c == true;
  }
  if (auto r = doc.find("returning"); r != doc.end()) {
    if (!r->is_boolean()) fail("returning must be a boolean");
    q.returning = r->get<bool>();
  }
  parse_write(doc, q);
  return q;
}

Query parse_query(std::string_view body) {
  auto doc = util::parse_json(body);
  // Invalid JSON shows up as a discarded value, so it is caught here to give a clearer message
  // than the object check would.
  if (doc.is_discarded()) fail("body is not valid JSON");
  return parse_query(doc);
}

}  // namespace vorel::query
