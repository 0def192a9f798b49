/*
 * Turns a call by name with JSON arguments into one SELECT. plan_call() checks the name and the
 * argument object, pick() chooses an overload the role may call, and argument_sql() binds each
 * given value with a cast to the declared type. Named notation ties values to parameters, and
 * refusals are thrown as QueryError.
 */
#include "rpc/call.hpp"

#include <set>

namespace vorel::rpc {
namespace {

using nlohmann::json;
using query::QueryError;

// Names that pass go into the SQL between double quotes without escaping, so the character set
// must stay this narrow; 63 is PostgreSQL's usual identifier length.
bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 63) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The overload whose parameters cover exactly the given names (required ones all present).
const query::Function* pick(const query::Catalog& cat, const std::string& name, const json& args, query::Role role) {
  const auto [from, to] = cat.functions.equal_range(name);
  if (from == to) throw QueryError("unknown function '" + name + "'");
  for (auto it = from; it != to; ++it) {
    const auto& f = it->second;
    const bool allowed = role == query::Role::anon ? f.callable_anon : f.callable_authenticated;
    if (!allowed) continue;
    std::set<std::string> known;
    std::size_t required_present = 0;
    // Defaults belong to the trailing parameters, as PostgreSQL demands. For (a, b, c) with
    // defaults 1, required is 2: {a, b} fits, {a, c} does not.
    const std::size_t required = f.args.size() - static_cast<std::size_t>(f.defaults);
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      known.insert(f.args[i].name);
      if (i < required && args.contains(f.args[i].name)) ++required_present;
    }
    bool all_known = true;
    for (const auto& [key, _] : args.items()) all_known = all_known && known.contains(key);
    if (all_known && required_present == required) return &f;
  }
  // With a single overload the mismatch can be named exactly. If the arguments do fit, the role
  // was the obstacle and the general message below is thrown.
  if (std::next(from) == to) {
    const auto& f = from->second;
    for (const auto& [key, _] : args.items()) {
      bool found = false;
      for (const auto& a : f.args) found = found || a.name == key;
      if (!found) throw QueryError("function '" + name + "' has no argument '" + key + "'");
    }
    for (std::size_t i = 0; i + static_cast<std::size_t>(f.defaults) < f.args.size(); ++i) {
      if (!args.contains(f.args[i].name)) throw QueryError("function '" + name + "' needs argument '" + f.args[i].name + "'");
    }
  }
  throw QueryError("no callable function '" + name + "' takes these arguments");
}

std::string argument_sql(const query::Argument& a, const json& v, db::Params& params) {
  auto bind = [&](std::optional<std::string> text) {
    params.push_back(std::move(text));
    return "$" + std::to_string(params.size());
  };
  // Tested before the type, so null becomes SQL NULL for JSON and array parameters too.
  if (v.is_null()) return bind(std::nullopt) + "::" + a.type;
  if (a.is_json) return bind(v.dump()) + "::" + a.type;
  if (a.is_array) {
    if (!v.is_array()) throw QueryError("argument '" + a.name + "' must be a list");
    json texts = json::array();
    for (const auto& e : v) {
      if (!(e.is_string() || e.is_number() || e.is_boolean())) throw QueryError("argument '" + a.name + "' must be a list of plain values");
      texts.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    }
    // The list is bound as one JSON text, so [1, 2] goes as ["1","2"]; an empty list gives an
    // empty array.
    return "ARRAY(SELECT jsonb_array_elements_text(" + bind(texts.dump()) + "::jsonb))::" + a.type;
  }
  if (v.is_object() || v.is_array()) throw QueryError("argument '" + a.name + "' must be a plain value");
  return bind(v.is_string() ? v.get<std::string>() : v.dump()) + "::" + a.type;
}

}  // namespace

query::Statement plan_call(const std::string& name, const json& args, const query::Catalog& cat, query::Role role) {
  if (!plain_name(name)) throw QueryError("function name '" + name + "' is not valid");
  if (!args.is_object()) throw QueryError("arguments must be a JSON object");
  const query::Function& f = *pick(cat, name, args, role);
  query::Statement st;
  std::string call;
  for (const auto& a : f.args) {
    const auto it = args.find(a.name);
    // Left out of the call, so the function's own default applies.
    if (it == args.end()) continue;
    if (!plain_name(a.name)) throw QueryError("function '" + name + "' has an argument that cannot be named");
    call += (call.empty() ? "" : ", ") + std::string("\"") + a.name + "\" => " + argument_sql(a, *it, st.params);
  }
  // A NULL result becomes the text null, and the constant 1 fills the row count column of the
  // Statement.
  st.sql = "SELECT coalesce(public.\"" + f.name + "\"(" + call + ")::text, 'null'), 1";
  return st;
}

}  // namespace vorel::rpc
