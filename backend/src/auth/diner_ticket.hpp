#pragma once
// What admits a diner's page to the live events of one table session: a short-lived HS256 token
// the diner procedures' answers carry. Its role is "diner", so neither the data API nor a console's
// gateway admission accepts it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::auth {

inline constexpr std::chrono::hours kDinerTicketLife{12};

struct DinerTicket {
  std::string table_id;
  std::string session_id;  // empty while the table has no open session
  std::int64_t exp = 0;
};

std::string sign_diner_ticket(const DinerTicket& ticket, std::string_view secret);
// A ticket for `table_id` / `session_id` that expires kDinerTicketLife after `now`.
std::string issue_diner_ticket(const std::string& table_id, const std::string& session_id, std::string_view secret,
                               std::chrono::system_clock::time_point now);
std::optional<DinerTicket> read_diner_ticket(std::string_view token, std::string_view secret,
                                             std::chrono::system_clock::time_point now);

}  // namespace vorel::auth
