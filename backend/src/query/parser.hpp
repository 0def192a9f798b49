#pragma once
// Turns the JSON query of the data protocol into a Query, checking its shape only; names are
// checked against the live schema by the planner.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorel::query {

struct QueryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Op { select, count, insert, update, upsert, remove };
enum class Single { none, one, maybe };

struct Filter {
  std::string col;
  std::string op;  // eq neq gt gte lt lte in is
  nlohmann::json value;
};

struct OrderBy {
  std::string col;
  bool desc = false;
  std::optional<bool> nulls_first;
};

struct Embed {
  std::string table;
  std::vector<std::string> columns;  // empty = all
  std::optional<std::string> via;    // foreign-key column naming the relationship when ambiguous
  std::vector<Embed> embed;
  std::vector<OrderBy> order;
};

struct Query {
  Op op = Op::select;
  std::string table;
  std::vector<std::string> columns;  // empty = all
  std::vector<Embed> embed;
  std::vector<Filter> where;
  std::vector<OrderBy> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
  Single single = Single::none;
  bool count = false;  // select: also answer the exact count of matching rows
  nlohmann::json values;
  std::vector<std::string> on_conflict;
  bool returning = false;
};

inline constexpr std::size_t kMaxEmbedDepth = 4;

// Reads the body without building a JSON document of it. Throws QueryError with a message naming
// what is wrong (the first fault in the body's order), JsonTooDeep past that depth.
Query parse_query(std::string_view body);

}  // namespace vorel::query
