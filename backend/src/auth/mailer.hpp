#pragma once
// Outgoing mail goes to the outbox table; in "log" mode it is also written to the server log
// (local stacks have no mail relay, and the link must reach the developer).
#include <string>

#include "db/pool.hpp"

namespace vorel::auth {

void send_mail(db::Connection& conn, const std::string& mode, const std::string& to, const std::string& subject,
               const std::string& body);

}  // namespace vorel::auth
