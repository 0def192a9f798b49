#pragma once
// What every endpoint module shares: settings, the connection pool and the schema catalogue.
#include "config/config.hpp"
#include "db/pool.hpp"
#include "query/catalog.hpp"

namespace vorel::api {

struct Context {
  config::Config config;
  db::Pool pool;
  query::CatalogCache catalog;

  explicit Context(config::Config c)
      : config(std::move(c)), pool(config.database_url, config.db_pool_size), catalog(pool) {}
};

}  // namespace vorel::api
