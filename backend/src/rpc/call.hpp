#pragma once
// Builds the call of a public function with named arguments, types taken from the catalog.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/catalog.hpp"
#include "query/planner.hpp"

namespace vorel::rpc {

// A call's body, read without building a document: each argument's kind and text (a string's own
// text, anything else as compact JSON), since the function's types say how each is bound.
struct Value {
  enum class Kind { null, string, plain, list, object } kind;  // plain: a number or a boolean
  std::string text;
  bool operator==(const Value&) const = default;
};

struct Arguments {
  bool is_object = true;
  std::vector<std::pair<std::string, Value>> values;  // a repeated name keeps its last value

  const Value* find(std::string_view name) const;
};

// An empty body is a call without arguments. Throws util::InvalidJson, util::JsonTooDeep.
Arguments read_arguments(std::string_view body);

// Throws query::QueryError (400) for unknown functions or arguments and for values of the wrong shape.
query::Statement plan_call(const std::string& name, const Arguments& args, const query::Catalog& cat,
                           query::Role role);

}  // namespace vorel::rpc
