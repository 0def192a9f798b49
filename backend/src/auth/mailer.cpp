#include "auth/mailer.hpp"

#include <iostream>

namespace vorel::auth {

void send_mail(db::Connection& conn, const std::string& mode, const std::string& to, const std::string& subject,
               const std::string& body) {
  conn.exec("INSERT INTO auth.mail_outbox (recipient, subject, body) VALUES ($1, $2, $3)", {to, subject, body});
  if (mode == "log") std::cout << "[mail] to " << to << ": " << subject << "\n" << body << std::endl;
}

}  // namespace vorel::auth
