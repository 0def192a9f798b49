// push-order-to-square: a Square Terminal checkout for the order's amount due on the store's saved
// device. The payment is recorded when Square's notification says the checkout completed.
#include <optional>
#include <regex>

#include "functions/modules/square_common.hpp"
#include "functions/modules/square_link.hpp"
#include "http/message.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

// Checked before any SQL runs, so a malformed id gives a 400 here instead of a failed ::uuid cast
// in the database.
const std::regex kUuid("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");

// An optional amount of the body (the page's discount or tip) as text for the database, which checks it.
std::optional<std::string> amount_of(const json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_number()) throw http::HttpError(400, "invalid_request", std::string(name) + " must be a number");
  return found->dump();
}

json push(const Call& call, const Settings& s, const std::string& order_id) {
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  if (link.device.empty()) return failure("No Square Terminal device is saved for this store", "terminal_no_device");
  // Earlier versions saved the device list's own id, which Terminal checkouts refuse.
  if (link.device.rfind("device:", 0) == 0)
    return failure("The saved Terminal id is not one Square accepts for payments. Pair the Terminal again from the Square page.",
                   "terminal_device_outdated");
  // The terminal asks for the amount due the console shows: its discount and tip included.
  const db::Result due = lease->exec(
      "SELECT d::text, ((d->>'amount')::numeric * 100)::bigint "
      "FROM private.square_amount_due($1::uuid, $2::uuid, $3::numeric, $4::numeric) d",
      {call.merchant_id, order_id, amount_of(call.body, "discount"), amount_of(call.body, "tip")});
  const json answer = json::parse(due.get(0, 0));
  if (!answer.value("success", false)) return failure_of(answer, "The order cannot be paid");
  const long long cents = std::stoll(due.get(0, 1));
  if (cents <= 0) return failure("Nothing is due on this order", "nothing_due");
  // A retried attempt may learn only now that its checkout ended; then the staff's retry is a new attempt.
  Checkout checkout;
  for (int attempt = 0; attempt < 2 && (attempt == 0 || checkout.status == "CANCELED"); ++attempt) {
    const std::string key = lease->exec("SELECT private.square_checkout_attempt($1::uuid, $2::uuid, $3::bigint)",
                                        {call.merchant_id, order_id, std::to_string(cents)}).get(0, 0);
    try {
      checkout = create_terminal_checkout(s, sender_of(call), link.access, key, cents, answer.value("currency", "USD"),
                                          link.device, order_id);
    } catch (const SquareRefusal&) {
      // A refused attempt is over; an unanswered one is retried under its key.
      lease->exec("SELECT private.square_checkout_answered($1, NULL, 'REFUSED')", {key});
      throw;
    }
    lease->exec("SELECT private.square_checkout_answered($1, $2, $3)", {key, checkout.id, checkout.status});
  }
  lease->exec("SELECT private.square_checkout_started($1::uuid, $2::uuid, $3, $4::numeric, $5::numeric, $6::numeric, $7::numeric)",
              {call.merchant_id, order_id, checkout.id, answer["amount"].dump(), answer["share"].dump(),
               answer["discount"].dump(), answer["tip"].dump()});
  return {{"success", true}, {"checkout_id", checkout.id}, {"status", checkout.status}};
}

const bool registered = register_function("push-order-to-square", [](const Call& call) {
  const auto order = call.body.find("order_id");
  if (order == call.body.end() || !order->is_string() || !std::regex_match(order->get<std::string>(), kUuid))
    throw http::HttpError(400, "invalid_request", "order_id must be an order's id");
  return guarded(call, [&](const Settings& s) { return push(call, s, order->get<std::string>()); });
});

}  // namespace
}  // namespace vorel::functions::square
