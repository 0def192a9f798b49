/*
 * Queues mail as outbox rows and prints unsent rows to standard output in batches.
 */
#include "auth/mailer.hpp"

#include <iostream>

namespace vorel::auth {

void send_mail(db::Connection& conn, const std::string& to, const std::string& subject, const std::string& body) {
  conn.exec("INSERT INTO auth.mail_outbox (recipient, subject, body) VALUES ($1, $2, $3)", {to, subject, body});
}

// With 120 unsent rows and one instance, successive calls return 50, 50, 20 and then 0. The
// claimed rows stay locked until the commit, so a concurrent call skips them; an exception before
// it rolls the claim back.
int deliver_mail(db::Connection& conn, const std::string& instance) {
  db::Transaction tx(conn);
  const auto r = conn.exec(
      "UPDATE auth.mail_outbox SET sent_at = now(), delivered_by = $1 WHERE id IN ("
      "  SELECT id FROM auth.mail_outbox WHERE sent_at IS NULL ORDER BY id LIMIT 50 FOR UPDATE SKIP LOCKED) "
      "RETURNING recipient, subject, body",
      {instance});
  // Written before the commit: a crash in between sends the batch again, never loses it.
  for (int i = 0; i < r.rows(); ++i)
    std::cout << "[mail] to " << r.get(i, 0) << ": " << r.get(i, 1) << "\n" << r.get(i, 2) << std::endl;
  tx.commit();
  return r.rows();
}

}  // namespace vorel::auth
