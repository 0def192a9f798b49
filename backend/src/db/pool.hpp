#pragma once
// libpq connections: a fixed pool shared by the worker threads, and RAII transactions.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libpq-fe.h>

namespace vorel::db {

// A statement failed; `sqlstate` is PostgreSQL's five-character code ("" for connection trouble).
struct DbError : std::runtime_error {
  DbError(std::string message, std::string state, std::string detail = {})
      : std::runtime_error(std::move(message)), sqlstate(std::move(state)), detail(std::move(detail)) {}
  std::string sqlstate;
  std::string detail;
};

using Param = std::optional<std::string>;  // nullopt binds SQL NULL
using Params = std::vector<Param>;

class Result {
 public:
  explicit Result(PGresult* r) : res_(r, &PQclear) {}
  int rows() const { return PQntuples(res_.get()); }
  bool is_null(int row, int col) const { return PQgetisnull(res_.get(), row, col) != 0; }
  std::string get(int row, int col) const {
    return std::string(PQgetvalue(res_.get(), row, col), static_cast<std::size_t>(PQgetlength(res_.get(), row, col)));
  }
  // Valid while this result lives.
  std::string_view view(int row, int col) const {
    return {PQgetvalue(res_.get(), row, col), static_cast<std::size_t>(PQgetlength(res_.get(), row, col))};
  }
  std::optional<std::string> opt(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    return get(row, col);
  }
  long affected() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> res_;
};

class Connection {
 public:
  explicit Connection(const std::string& url);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs as a statement prepared once per connection: the console repeats a few query shapes, and
  // parsing and planning them with row security is most of a small read's cost.
  Result exec(const std::string& sql, const Params& params = {});
  // Held back and sent with the next statement, in one round trip: the opening statements of a
  // request (BEGIN, the caller's role and claims) need no answer of their own. An error in one
  // is thrown by that next statement, and the statements after it do not run.
  void defer(std::string sql, Params params = {});
  // Several statements in one round trip, no parameters (values must already be escaped).
  void exec_script(const std::string& sql);
  std::string escape_literal(const std::string& value);
  bool healthy() const;
  // False when the server has gone: reads what it may have sent (a shutdown notice, end of stream)
  // without waiting, and with `round_trip` also asks it, which finds a silently dropped link.
  bool alive(bool round_trip);
  void reset();

 private:
  friend class Pool;
  friend class Transaction;
  struct Deferred {
    std::string sql;
    Params params;
  };
  struct Step {
    bool prepare;  // else a statement's run
    std::string sql, name;
  };
  Result exec_and_commit(const std::string& sql, const Params& params);
  Result pipelined(const std::vector<Deferred>& statements, std::size_t answer);
  Result collect(const std::vector<Step>& steps, std::size_t answer_step);
  void flush_deferred();
  template <class Send>
  auto resent_if_gone(Send send);
  PGconn* conn_;
  // The first statement of a lease is sent again, once, on a reopened connection when the server
  // turns out to have gone: nothing of the request has reached the database yet.
  bool first_of_lease_ = false;
  bool found_dead_ = false;
  std::chrono::steady_clock::time_point returned_at_ = std::chrono::steady_clock::now();
  unsigned long losses_seen_ = 0;  // the pool's loss count when this connection was last checked
  std::unordered_map<std::string, std::string> statements_;
  unsigned long next_statement_ = 0;
  std::vector<Deferred> deferred_;
};

class Pool;

class Lease {
 public:
  Lease(Pool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
  Lease(Lease&&) = default;
  Lease& operator=(Lease&&) = delete;
  ~Lease();
  Connection* operator->() { return conn_.get(); }
  Connection& operator*() { return *conn_; }

 private:
  Pool* pool_;
  std::unique_ptr<Connection> conn_;
};

// Hands out connections it has checked: one that sat idle for a while, or that was idle when another
// connection was found dead (a database restart ends them all), is asked first, and reopened if gone.
class Pool {
 public:
  Pool(std::string url, int size);
  Lease acquire();

 private:
  friend class Lease;
  void release(std::unique_ptr<Connection> conn);
  unsigned long losses_ = 0;  // connections found dead so far
  std::string url_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int free_slots_;
};

// BEGIN (sent with the first statement), ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  void commit();
  // The statement and COMMIT in one round trip, for a statement that leaves nothing to check before
  // committing (a read).
  Result commit_with(const std::string& sql, const Params& params);
  Connection& conn() { return c_; }

 private:
  Connection& c_;
  bool done_ = false;
};

}  // namespace vorel::db
