#pragma once
// Turns a checked Query into one parameterised SQL statement. PostgreSQL builds the JSON answer.
// The statement answers one row: (data json text, number of rows) and, for counted selects, the count.
#include <string>

#include "db/pool.hpp"
#include "query/catalog.hpp"
#include "query/parser.hpp"

namespace vorel::query {

struct Statement {
  std::string sql;
  db::Params params;
  Single single = Single::none;
  bool has_count = false;      // third column carries the exact count
  bool data_is_null = false;   // count op, or a write without returning
  long long row_cap = 0;       // more rows than this means the caller must page
  bool read_only = false;      // select or count: may commit in the same round trip
};

struct Limits {
  long long max_rows = 10000;
};

// Throws QueryError naming the unknown table/column or the refused construct.
Statement plan(const Query& q, const Catalog& cat, Role role, const Limits& limits);

}  // namespace vorel::query
