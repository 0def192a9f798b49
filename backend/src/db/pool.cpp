#include "db/pool.hpp"

#include <algorithm>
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

// On failure this frees `r` and throws, after copying its fields into the error; on success the
// caller still owns `r`. A null `r` counts as a fatal error, described by the connection's own
// message.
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

// Commands without a row count give an empty string, reported as 0.
long Result::affected() const {
  const char* n = PQcmdTuples(res_.get());
  return (n && *n) ? std::strtol(n, nullptr, 10) : 0;
}

Connection::Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(conn_);
    // The destructor does not run when a constructor throws, so the handle is closed here, after
    // its message has been copied.
    PQfinish(conn_);
    throw DbError("database connection failed: " + msg, "");
  }
}

Connection::~Connection() { PQfinish(conn_); }

// Just the first send of a reused connection gets a second try, since the link may have dropped
// while it sat idle. Later sends may depend on session state, such as an open transaction, that a
// new session would not have.
template <class Send>
auto Connection::resent_if_gone(Send send) {
  if (!std::exchange(first_of_lease_, false)) return send();
  try {
    return send();
  } catch (const DbError&) {
    // If the link still works, the error came from the statement itself and is passed on.
    if (alive(false)) throw;
    // Remembered until release(), which then raises the pool's loss counter.
    found_dead_ = true;
    reset();
    if (PQstatus(conn_) != CONNECTION_OK) throw;
    return send();
  }
}

// Moving the deferred statements into a local list lets a resend repeat the whole batch, although
// reset() empties deferred_. With BEGIN waiting, the list is BEGIN and `sql`, and the answer is
// index 1.
Result Connection::exec(const std::string& sql, const Params& params) {
  auto statements = std::exchange(deferred_, {});
  statements.push_back({sql, params});
  return resent_if_gone([&] { return pipelined(statements, statements.size() - 1); });
}

Result Connection::exec_and_commit(const std::string& sql, const Params& params) {
  auto statements = std::exchange(deferred_, {});
  statements.push_back({sql, params});
  statements.push_back({"COMMIT", {}});
  // For BEGIN, `sql`, COMMIT the size is 3, so the answer is index 1, the rows of `sql` and not of
  // COMMIT.
  return resent_if_gone([&] { return pipelined(statements, statements.size() - 2); });
}

void Connection::defer(std::string sql, Params params) { deferred_.push_back({std::move(sql), std::move(params)}); }

void Connection::flush_deferred() {
  if (deferred_.empty()) return;
  auto statements = std::exchange(deferred_, {});
  resent_if_gone([&] { return pipelined(statements, statements.size() - 1); });
}

// One round trip: each statement (prepared first, in its place, when this connection has not seen its
// shape: parsing checks the role of that moment), then a sync; after an error the server skips the rest.
// The result is the rows of statement `answer`.
Result Connection::pipelined(const std::vector<Deferred>& statements, std::size_t answer) {
  // Query shapes are bounded in practice; the cap only guards against a client inventing endless ones.
  const auto unknown = std::count_if(statements.begin(), statements.end(),
                                     [&](const Deferred& st) { return statements_.count(st.sql) == 0; });
  // With 250 known and 7 new statements, 257 passes the cap and everything is deallocated. This
  // must happen before pipeline mode starts, because exec_script reads its results to the end
  // without a sync.
  if (statements_.size() + static_cast<std::size_t>(unknown) > kMaxPreparedStatements) {
    exec_script("DEALLOCATE ALL");
    statements_.clear();
  }
  if (!PQenterPipelineMode(conn_)) throw DbError(PQerrorMessage(conn_), "");
  std::vector<Step> steps;
  std::size_t answer_step = 0;
  for (const auto& st : statements) {
    const int n = static_cast<int>(st.params.size());
    const auto known = statements_.find(st.sql);
    // The counter does not restart when statements_ is cleared, so a name is not used twice on
    // this connection.
    const std::string name = known != statements_.end() ? known->second : "v" + std::to_string(next_statement_++);
    if (known == statements_.end()) {
      if (!PQsendPrepare(conn_, name.c_str(), st.sql.c_str(), n, nullptr)) throw DbError(PQerrorMessage(conn_), "");
      steps.push_back({true, st.sql, name});
    }
    std::vector<const char*> values;
    // A parameter without a value becomes a null pointer, which libpq sends as SQL NULL.
    for (const auto& p : st.params) values.push_back(p ? p->c_str() : nullptr);
    if (!PQsendQueryPrepared(conn_, name.c_str(), n, values.data(), nullptr, nullptr, 0))
      throw DbError(PQerrorMessage(conn_), "");
    // Prepares take steps of their own: if BEGIN and `sql` are both new, the steps are prepare,
    // BEGIN, prepare, `sql`, and answer 1 is step 3.
    if (&st == &statements[answer]) answer_step = steps.size();
    steps.push_back({false, {}, {}});
  }
  if (!PQpipelineSync(conn_)) throw DbError(PQerrorMessage(conn_), "");
  return collect(steps, answer_step);
}

// Reads one answer per step and the sync; the first error is thrown.
Result Connection::collect(const std::vector<Step>& steps, std::size_t answer_step) {
  std::optional<DbError> failure;
  std::optional<Result> last;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    PGresult* r = PQgetResult(conn_);
    if (!r) {
      if (!failure) failure = DbError(PQerrorMessage(conn_), "");
      break;
    }
    // Steps after a failed one come back as aborted and carry no error of their own, so the first
    // failure is the one kept.
    if (PQresultStatus(r) == PGRES_PIPELINE_ABORTED) {
      PQclear(r);
    } else {
      try {
        check(conn_, r);
        // A name is recorded once the server has accepted the prepare, so a failed one is prepared
        // again next time.
        if (steps[k].prepare) statements_.emplace(steps[k].sql, steps[k].name);
        // The Result takes over the answer's PGresult; the others are freed here.
        if (k == answer_step) last.emplace(r); else PQclear(r);
      } catch (const DbError& e) {
        if (!failure) failure = e;
      }
    }
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
  }
  if (PGresult* sync = PQgetResult(conn_)) PQclear(sync);
  // Fails only on a broken link, and a connection left in pipeline mode is never lent again.
  PQexitPipelineMode(conn_);
  // Thrown after the results and the sync have been read, so a plain SQL error leaves the
  // connection usable.
  if (failure) throw *failure;
  if (!last) throw DbError(PQerrorMessage(conn_), "");
  return std::move(*last);
}

// Deferred statements go first to keep their order. The text may hold several statements; their
// results are all read before the first error is thrown, and rows are discarded.
void Connection::exec_script(const std::string& sql) {
  flush_deferred();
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

// The returned text already includes the surrounding quotes.
std::string Connection::escape_literal(const std::string& value) {
  char* esc = PQescapeLiteral(conn_, value.data(), value.size());
  if (!esc) throw DbError(PQerrorMessage(conn_), "");
  std::string out(esc);
  PQfreemem(esc);
  return out;
}

// Looks at local state without asking the server. An open transaction or unsent deferred
// statements make a connection unfit for reuse.
bool Connection::healthy() const {
  return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE &&
         PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && deferred_.empty();
}

bool Connection::alive(bool round_trip) {
  // libpq's socket never blocks, so this only takes in what has already arrived.
  if (PQstatus(conn_) != CONNECTION_OK || !PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) return false;
  if (!round_trip) return true;
  // An empty query is the cheapest full round trip, and it has its own result status.
  PGresult* r = PQexec(conn_, "");
  const bool answered = r && PQresultStatus(r) == PGRES_EMPTY_QUERY;
  PQclear(r);
  return answered && PQstatus(conn_) == CONNECTION_OK;
}

void Connection::reset() {
  PQreset(conn_);
  statements_.clear();  // a new server session knows none of them
  deferred_.clear();
}

// A lease that has been moved from holds no connection and returns nothing.
Lease::~Lease() {
  if (conn_) pool_->release(std::move(conn_));
}

// Nothing is opened here; `size` is the number of connections that may be opened later, on demand.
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
    // Any other goes out unchecked: reading the socket first would cost every request a system call,
    // and a lease's first statement is sent again on a reopened connection if the server has gone.
    if (!conn->healthy() || (ask && !conn->alive(true))) {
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
  // A connection still inside a transaction fails this test and is closed, so its state cannot
  // reach the next borrower.
  if (conn->healthy()) {
    idle_.push_back(std::move(conn));
  } else {
    ++free_slots_;  // drop it; a fresh one is opened on demand
  }
  cv_.notify_one();
}

// BEGIN is queued and leaves with the first statement, so opening a transaction costs no round
// trip of its own.
Transaction::Transaction(Connection& c) : c_(c) { c_.defer("BEGIN"); }

Transaction::~Transaction() {
  if (done_) return;
  // Unsent statements are dropped first, or exec_script would flush them ahead of ROLLBACK.
  c_.deferred_.clear();
  if (PQtransactionStatus(c_.conn_) == PQTRANS_IDLE) return;  // BEGIN never went out
  try {
    c_.exec_script("ROLLBACK");
  } catch (...) {
  }
}

void Transaction::commit() {
  c_.exec_script("COMMIT");
  // Set after COMMIT succeeds; if it throws, the destructor still attempts a rollback.
  done_ = true;
}

// Sends the last statement and COMMIT in one round trip. If the statement fails, the server skips
// COMMIT, done_ stays false and the destructor rolls back.
Result Transaction::commit_with(const std::string& sql, const Params& params) {
  auto result = c_.exec_and_commit(sql, params);
  done_ = true;
  return result;
}

}  // namespace vorel::db
