/*
 * Packs a table and session into a signed JWT and turns such a token back into a DinerTicket.
 * Issuing works out the expiry and passes it to signing; reading leaves signature and expiry to
 * verify(), then applies the ticket's own rules.
 */
#include "auth/diner_ticket.hpp"

#include <nlohmann/json.hpp>

#include "auth/jwt.hpp"

namespace vorel::auth {

using nlohmann::json;

// An empty session_id is written as JSON null, which reading turns back into an empty string.
std::string sign_diner_ticket(const DinerTicket& ticket, std::string_view secret) {
  return sign_jwt({{"sub", "diner"},
                   {"role", "diner"},
                   {"table_id", ticket.table_id},
                   {"session_id", ticket.session_id.empty() ? json(nullptr) : json(ticket.session_id)},
                   {"exp", ticket.exp}},
                  secret);
}

std::string issue_diner_ticket(const std::string& table_id, const std::string& session_id, std::string_view secret,
                               std::chrono::system_clock::time_point now) {
  // With `now` at 1,700,000,000 s, twelve hours add 43,200, so exp is 1,700,043,200.
  const auto exp = std::chrono::duration_cast<std::chrono::seconds>((now + kDinerTicketLife).time_since_epoch()).count();
  return sign_diner_ticket({table_id, session_id, exp}, secret);
}

std::optional<DinerTicket> read_diner_ticket(std::string_view token, std::string_view secret,
                                             std::chrono::system_clock::time_point now) {
  const auto claims = verify(token, secret, now);
  if (!claims || claims->role != "diner") return std::nullopt;
  // A missing claim becomes null, so absence and a wrong type share one check: a bad table refuses
  // the ticket, a bad session just leaves session_id empty.
  const auto table = claims->payload.value("table_id", json());
  const auto session = claims->payload.value("session_id", json());
  if (!table.is_string() || table.get<std::string>().empty()) return std::nullopt;
  return DinerTicket{table.get<std::string>(), session.is_string() ? session.get<std::string>() : std::string(),
                     claims->exp};
}

}  // namespace vorel::auth
