#include "gateway/event.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace vorel::gateway {
namespace {

constexpr std::array<std::string_view, 8> kKinds{"ORDER_NEW",          "ORDER_UPDATED",
                                                 "SERVICE_REQUEST_INSERT", "SERVICE_REQUEST_UPDATE",
                                                 "TABLE_STATUS_CHANGED", "MERCHANT_UPDATED", "MENU_CHANGED",
                                                 "CART_CHANGED"};

// Checks the 8-4-4-4-12 layout with hex digits of either case.
bool is_uuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = s[i];
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<std::string> string_field(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Orders and their kinds share one record; so do both service-request kinds.
std::string record_key(const Notification& n) {
  // ORDER_NEW and ORDER_UPDATED both give "ORDER:<id>"; the kind is cut at its first underscore.
  return n.kind.substr(0, n.kind.find('_')) + ':' + n.record_id;
}

}  // namespace

std::optional<Notification> parse_notification(std::string_view payload) {
  const auto j = util::parse_json_or_discarded(payload);
  if (!j.is_object()) return std::nullopt;
  auto kind = string_field(j, "k");
  auto merchant = string_field(j, "m");
  auto id = string_field(j, "id");
  if (!kind || !merchant || !id) return std::nullopt;
  if (std::find(kKinds.begin(), kKinds.end(), *kind) == kKinds.end()) return std::nullopt;
  if (!is_uuid(*merchant) || !is_uuid(*id)) return std::nullopt;
  // "x" is optional: absent or not a string, it becomes empty, and the fold then lets the
  // notification through.
  return Notification{std::move(*kind), std::move(*merchant), std::move(*id),
                      string_field(j, "x").value_or("")};
}

// If ORDER_NEW and then ORDER_UPDATED come for one id, only the first passes. A different
// transaction id clears the set, so just one transaction is remembered at a time.
bool TransactionFold::first_of_transaction(const Notification& n) {
  if (n.transaction.empty()) return true;
  if (n.transaction != transaction_) {
    transaction_ = n.transaction;
    seen_.clear();
  }
  return seen_.insert(record_key(n)).second;
}

std::string loader_argument(const std::vector<Notification>& batch) {
  auto array = nlohmann::json::array();
  for (const auto& n : batch) array.push_back({{"k", n.kind}, {"m", n.merchant_id}, {"id", n.record_id}});
  return array.dump();
}

}  // namespace vorel::gateway
