#pragma once
// Builds the call of a public function with named arguments, types taken from the catalog.
#include <string>

#include <nlohmann/json.hpp>

#include "query/catalog.hpp"
#include "query/planner.hpp"

namespace vorel::rpc {

// Throws query::QueryError (400) for unknown functions or arguments and for values of the wrong shape.
query::Statement plan_call(const std::string& name, const nlohmann::json& args, const query::Catalog& cat,
                           query::Role role);

}  // namespace vorel::rpc
