// A request's opening statements (BEGIN, the caller's role and claims) travel with its first real
// statement; these cases pin down that they still behave as if each had been sent on its own.
#include <gtest/gtest.h>

#include "db/pool.hpp"
#include "db/scope.hpp"
#include "support/stack_env.hpp"

namespace vorel::db {
namespace {

const std::string kClaims = R"({"sub":"00000000-0000-4000-8000-000000000001","role":"authenticated"})";

struct HeldBack : ::testing::Test {
  Connection conn{test::stack_env().database_url};

  std::string one(const std::string& sql) { return conn.exec(sql).get(0, 0); }
};

TEST_F(HeldBack, TheStatementRunsInsideTheTransactionAsTheCaller) {
  Transaction tx(conn);
  become(conn, "vorel_authenticated", kClaims, 5000);
  EXPECT_EQ(one("SELECT current_user || ' ' || (current_setting('request.jwt.claims')::json->>'sub')"),
            "vorel_authenticated 00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(one("SELECT current_setting('statement_timeout')"), "5s");
  unbecome(conn);
  EXPECT_NE(one("SELECT current_user"), "vorel_authenticated");
  tx.commit();
  EXPECT_TRUE(conn.healthy());
  EXPECT_NE(one("SELECT current_user"), "vorel_authenticated");
}

TEST_F(HeldBack, AFailingOpeningStatementIsThrownByTheNextAndStopsIt) {
  {
    Transaction tx(conn);
    become(conn, "no_such_role", kClaims, 5000);
    try {
      conn.exec("SELECT set_config('vorel.test', 'ran', false)");
      FAIL() << "the statement after a refused role ran";
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlstate, "22023");
    }
  }
  EXPECT_TRUE(conn.healthy());
  EXPECT_EQ(one("SELECT coalesce(current_setting('vorel.test', true), '')"), "");
}

TEST_F(HeldBack, AShapeSeenFirstIsParsedInItsPlaceAfterWhatWasHeldBack) {
  Transaction tx(conn);
  become(conn, "vorel_authenticated", kClaims, 5000);
  EXPECT_EQ(one("SELECT current_user"), "vorel_authenticated");
  unbecome(conn);
  // Parsed as the caller this would be refused: the caller may not look into the private schema.
  EXPECT_EQ(one("SELECT count(*) FROM private.idempotency_keys WHERE key = 'held-back-shape'"), "0");
  try {
    conn.exec("SELEC 1");
    FAIL() << "a statement that does not parse ran";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlstate, "42601");
  }
  try {
    conn.exec("SELECT 1");
    FAIL() << "the transaction went on after an error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlstate, "25P02");
  }
}

TEST_F(HeldBack, AnUncommittedTransactionIsRolledBackAndOneNeverStartedCostsNothing) {
  conn.exec("CREATE TEMP TABLE held_back (n int)");
  {
    Transaction tx(conn);
    conn.exec("INSERT INTO held_back VALUES (1)");
  }
  EXPECT_EQ(one("SELECT count(*) FROM held_back"), "0");
  {
    Transaction tx(conn);
    become(conn, "vorel_authenticated", kClaims, 5000);
  }
  EXPECT_TRUE(conn.healthy());
  EXPECT_NE(one("SELECT current_user"), "vorel_authenticated");
}

}  // namespace
}  // namespace vorel::db
