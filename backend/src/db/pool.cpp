#include "db/pool.hpp"

#include <cstdlib>
#include <utility>

namespace vorel::db {
namespace {

constexpr std::size_t kMaxPreparedStatements = 256;
// A connection idle longer than this is asked before use: links can be dropped without a word.
constexpr auto kIdleCheckAfter = std::chrono::seconds(10);

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

void check(PGconn* conn, PGresult* r) {
  const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
  std::string message = r ? field(r, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(conn);
  if (message.empty()) message = PQerrorMessage(conn);
  DbError err(message, r ? field(r, PG_DIAG_SQLSTATE) : "", r ? field(r, PG_DIAG_MESSAGE_DETAIL) : "");
  if (r) PQclear(r);
  throw err;
}

}  // namespace

long Result::affected() const {
  const char* n = PQcmdTuples(res_.get());
  return (n && *n) ? std::strtol(n, nullptr, 10) : 0;
}

Connection::Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(conn_);
    PQfinish(conn_);
    throw DbError("database connection failed: " + msg, "");
  }
}

Connection::~Connection() { PQfinish(conn_); }

template <class Send>
auto Connection::resent_if_gone(Send send) {
  if (!std::exchange(first_of_lease_, false)) return send();
  try {
    return send();
  } catch (const DbError&) {
    if (alive(false)) throw;
    found_dead_ = true;
    reset();
    if (PQstatus(conn_) != CONNECTION_OK) throw;
    return send();
  }
}

Result Connection::exec(const std::string& sql, const Params& params) {
  return resent_if_gone([&] {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    const int n = static_cast<int>(values.size());
    PGresult* r = PQexecPrepared(conn_, prepared(sql, n).c_str(), n, values.data(), nullptr, nullptr, 0);
    check(conn_, r);
    return Result(r);
  });
}

const std::string& Connection::prepared(const std::string& sql, int params) {
  if (const auto it = statements_.find(sql); it != statements_.end()) return it->second;
  // Query shapes are bounded in practice; the cap only guards against a client inventing endless ones.
  if (statements_.size() >= kMaxPreparedStatements) {
    exec_script("DEALLOCATE ALL");
    statements_.clear();
  }
  std::string name = "v" + std::to_string(next_statement_++);
  PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), params, nullptr);
  check(conn_, r);
  PQclear(r);
  return statements_.emplace(sql, std::move(name)).first->second;
}

void Connection::exec_script(const std::string& sql) {
  resent_if_gone([&] {
    if (!PQsendQuery(conn_, sql.c_str())) throw DbError(PQerrorMessage(conn_), "");
    std::optional<DbError> failure;
    while (PGresult* r = PQgetResult(conn_)) {
      try {
        check(conn_, r);
        PQclear(r);
      } catch (const DbError& e) {
        if (!failure) failure = e;
      }
    }
    if (failure) throw *failure;
  });
}

std::string Connection::escape_literal(const std::string& value) {
  char* esc = PQescapeLiteral(conn_, value.data(), value.size());
  if (!esc) throw DbError(PQerrorMessage(conn_), "");
  std::string out(esc);
  PQfreemem(esc);
  return out;
}

bool Connection::healthy() const {
  return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool Connection::alive(bool round_trip) {
  // libpq's socket never blocks, so this only takes in what has already arrived.
  if (PQstatus(conn_) != CONNECTION_OK || !PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) return false;
  if (!round_trip) return true;
  PGresult* r = PQexec(conn_, "");
  const bool answered = r && PQresultStatus(r) == PGRES_EMPTY_QUERY;
  PQclear(r);
  return answered && PQstatus(conn_) == CONNECTION_OK;
}

void Connection::reset() {
  PQreset(conn_);
  statements_.clear();  // a new server session knows none of them
}

Lease::~Lease() {
  if (conn_) pool_->release(std::move(conn_));
}

Pool::Pool(std::string url, int size) : url_(std::move(url)), free_slots_(size) {}

Lease Pool::acquire() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !idle_.empty() || free_slots_ > 0; });
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    const bool ask = conn->losses_seen_ != losses_ || std::chrono::steady_clock::now() - conn->returned_at_ > kIdleCheckAfter;
    conn->losses_seen_ = losses_;
    lock.unlock();
    if (!conn->healthy() || !conn->alive(ask)) {
      conn->reset();
      lock.lock();
      ++losses_;
      lock.unlock();
    }
    conn->first_of_lease_ = true;
    return Lease(*this, std::move(conn));
  }
  --free_slots_;
  const unsigned long losses = losses_;
  lock.unlock();
  try {
    auto conn = std::make_unique<Connection>(url_);
    conn->losses_seen_ = losses;
    return Lease(*this, std::move(conn));
  } catch (...) {
    std::lock_guard again(mu_);
    ++free_slots_;
    cv_.notify_one();
    throw;
  }
}

void Pool::release(std::unique_ptr<Connection> conn) {
  std::lock_guard lock(mu_);
  // One dead connection means the others probably are too (the database restarted).
  if (std::exchange(conn->found_dead_, false) || PQstatus(conn->conn_) != CONNECTION_OK) ++losses_;
  conn->first_of_lease_ = false;
  conn->returned_at_ = std::chrono::steady_clock::now();
  if (conn->healthy()) {
    idle_.push_back(std::move(conn));
  } else {
    ++free_slots_;  // drop it; a fresh one is opened on demand
  }
  cv_.notify_one();
}

Transaction::Transaction(Connection& c) : c_(c) { c_.exec_script("BEGIN"); }

Transaction::~Transaction() {
  if (done_) return;
  try {
    c_.exec_script("ROLLBACK");
  } catch (...) {
  }
}

void Transaction::commit() {
  c_.exec_script("COMMIT");
  done_ = true;
}

}  // namespace vorel::db
