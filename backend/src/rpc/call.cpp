#include "rpc/call.hpp"

#include <algorithm>

#include "util/json_reader.hpp"
#include "util/json_text.hpp"

namespace vorel::rpc {
namespace {

using nlohmann::json;
using query::QueryError;

bool plain_name(std::string_view s) {
  if (s.empty() || s.size() > 63) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool takes(const query::Function& f, std::string_view name) {
  return std::any_of(f.args.begin(), f.args.end(), [&](const auto& a) { return a.name == name; });
}

// The overload whose parameters cover exactly the given names (required ones all present).
const query::Function* pick(const query::Catalog& cat, const std::string& name, const Arguments& args, query::Role role) {
  const auto [from, to] = cat.functions.equal_range(name);
  if (from == to) throw QueryError("unknown function '" + name + "'");
  for (auto it = from; it != to; ++it) {
    const auto& f = it->second;
    const bool allowed = role == query::Role::anon ? f.callable_anon : f.callable_authenticated;
    if (!allowed) continue;
    const std::size_t required = f.args.size() - static_cast<std::size_t>(f.defaults);
    std::size_t required_present = 0;
    for (std::size_t i = 0; i < required; ++i) required_present += args.find(f.args[i].name) ? 1 : 0;
    const bool all_known = std::all_of(args.values.begin(), args.values.end(), [&](const auto& v) { return takes(f, v.first); });
    if (all_known && required_present == required) return &f;
  }
  if (std::next(from) == to) {
    const auto& f = from->second;
    for (const auto& [key, _] : args.values) {
      if (!takes(f, key)) throw QueryError("function '" + name + "' has no argument '" + key + "'");
    }
    for (std::size_t i = 0; i + static_cast<std::size_t>(f.defaults) < f.args.size(); ++i) {
      if (!args.find(f.args[i].name)) throw QueryError("function '" + name + "' needs argument '" + f.args[i].name + "'");
    }
  }
  throw QueryError("no callable function '" + name + "' takes these arguments");
}

// A list argument's items as a JSON list of their texts, for jsonb_array_elements_text.
std::string list_texts(const query::Argument& a, const Value& v) {
  if (v.kind != Value::Kind::list) throw QueryError("argument '" + a.name + "' must be a list");
  json texts = json::array();
  for (const auto& e : util::parse_json(v.text)) {
    if (!(e.is_string() || e.is_number() || e.is_boolean())) throw QueryError("argument '" + a.name + "' must be a list of plain values");
    texts.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  }
  return texts.dump();
}

std::string argument_sql(const query::Argument& a, const Value& v, db::Params& params) {
  const auto bind = [&](std::optional<std::string> text) {
    params.push_back(std::move(text));
    return "$" + std::to_string(params.size());
  };
  using Kind = Value::Kind;
  if (v.kind == Kind::null) return bind(std::nullopt) + "::" + a.type;
  if (a.is_json) return bind(v.kind == Kind::string ? json(v.text).dump() : v.text) + "::" + a.type;
  if (a.is_array) return "ARRAY(SELECT jsonb_array_elements_text(" + bind(list_texts(a, v)) + "::jsonb))::" + a.type;
  if (v.kind == Kind::object || v.kind == Kind::list) throw QueryError("argument '" + a.name + "' must be a plain value");
  return bind(v.text) + "::" + a.type;
}

Value value_of(util::sj::element e) {
  using Kind = Value::Kind;
  switch (e.type()) {
    case util::sj::element_type::NULL_VALUE: return {Kind::null, {}};
    case util::sj::element_type::STRING: return {Kind::string, std::string(std::string_view(e))};
    case util::sj::element_type::ARRAY: return {Kind::list, util::text_of(e)};
    case util::sj::element_type::OBJECT: return {Kind::object, util::text_of(e)};
    default: return {Kind::plain, util::text_of(e)};
  }
}

}  // namespace

const Value* Arguments::find(std::string_view name) const {
  const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
  return it == values.end() ? nullptr : &it->second;
}

Arguments read_arguments(std::string_view body) {
  Arguments args;
  if (body.empty()) return args;
  args.is_object = util::read_object(body, [&](util::sj::object obj) {
    for (const auto field : obj) {
      const std::string_view key = field.key;
      auto value = value_of(field.value);
      auto it = std::find_if(args.values.begin(), args.values.end(), [&](const auto& v) { return v.first == key; });
      if (it == args.values.end()) args.values.emplace_back(key, std::move(value));
      else it->second = std::move(value);
    }
  });
  return args;
}

query::Statement plan_call(const std::string& name, const Arguments& args, const query::Catalog& cat, query::Role role) {
  if (!plain_name(name)) throw QueryError("function name '" + name + "' is not valid");
  if (!args.is_object) throw QueryError("arguments must be a JSON object");
  const query::Function& f = *pick(cat, name, args, role);
  query::Statement st;
  std::string call;
  for (const auto& a : f.args) {
    const Value* value = args.find(a.name);
    if (!value) continue;
    if (!plain_name(a.name)) throw QueryError("function '" + name + "' has an argument that cannot be named");
    call += (call.empty() ? "" : ", ") + std::string("\"") + a.name + "\" => " + argument_sql(a, *value, st.params);
  }
  st.sql = "SELECT coalesce(public.\"" + f.name + "\"(" + call + ")::text, 'null'), 1";
  return st;
}

}  // namespace vorel::rpc
