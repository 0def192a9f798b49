// Change notifications as the database triggers send them, and the folding of repeats within
// one transaction (an order inserted with its lines must reach consoles once, as a new order).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorel::gateway {

inline constexpr std::string_view kEventChannel = "vorel_events";

struct Notification {
  std::string kind;         // ORDER_NEW, ORDER_UPDATED, SERVICE_REQUEST_INSERT, ..., MERCHANT_UPDATED
  std::string merchant_id;
  std::string record_id;
  std::string transaction;  // id of the writing transaction; empty when unknown
};

// nullopt for anything that is not a well-formed notification of a known kind.
std::optional<Notification> parse_notification(std::string_view payload);

// Notifications of one transaction arrive together; only the first per record passes.
class TransactionFold {
 public:
  bool first_of_transaction(const Notification& n);

 private:
  std::string transaction_;
  std::unordered_set<std::string> seen_;
};

// The JSON array the row loader takes: [{"k","m","id"}, ...].
std::string loader_argument(const std::vector<Notification>& batch);

}  // namespace vorel::gateway
