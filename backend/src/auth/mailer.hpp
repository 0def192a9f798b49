#pragma once
// Outgoing mail is written to the outbox table inside the caller's transaction, so a message exists
// only if the work that sent it committed. In "log" mode every instance runs `deliver_mail`, which
// claims unsent rows with SKIP LOCKED: each message is written to exactly one instance's log (local
// stacks have no mail relay, and the link must reach the developer). In "outbox" mode the rows wait
// for an outside relay.
#include <string>

#include "db/pool.hpp"

namespace vorel::auth {

void send_mail(db::Connection& conn, const std::string& to, const std::string& subject, const std::string& body);

// Delivers up to one batch of unsent mail to the log, marking it sent by `instance`; answers how many.
int deliver_mail(db::Connection& conn, const std::string& instance);

}  // namespace vorel::auth
