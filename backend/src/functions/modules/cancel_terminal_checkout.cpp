// cancel-terminal-checkout: staff take the money another way. The order's checkout still waiting on
// the Square Terminal is cancelled at Square, and only then released here, so the counter may pay it.
#include <regex>

#include "functions/modules/square_common.hpp"
#include "functions/modules/square_link.hpp"
#include "http/message.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

const std::regex kUuid("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");

json cancel(const Call& call, const Settings& s, const std::string& order_id) {
  auto lease = call.ctx.pool.acquire();
  const db::Result pending = lease->exec("SELECT private.square_pending_checkout($1::uuid, $2::uuid)", {call.merchant_id, order_id});
  if (pending.is_null(0, 0)) return failure("No terminal checkout is waiting on this order", "no_terminal_checkout");
  const std::string checkout_id = pending.get(0, 0);
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  const Checkout checkout = cancel_terminal_checkout(s, sender_of(call), link.access, checkout_id);
  // A card already taken is recorded by Square's notification; the checkout stays held until then.
  if (checkout.status != "CANCELED" && checkout.status != "CANCEL_REQUESTED")
    return failure("The terminal checkout could not be cancelled: it is " + checkout.status, "terminal_cancel_refused",
                   {{"status", checkout.status}});
  lease->exec("SELECT private.square_checkout_canceled($1)", {checkout_id});
  return {{"success", true}, {"checkout_id", checkout_id}, {"status", checkout.status}};
}

const bool registered = register_function("cancel-terminal-checkout", [](const Call& call) {
  const auto order = call.body.find("order_id");
  if (order == call.body.end() || !order->is_string() || !std::regex_match(order->get<std::string>(), kUuid))
    throw http::HttpError(400, "invalid_request", "order_id must be an order's id");
  return guarded(call, [&](const Settings& s) { return cancel(call, s, order->get<std::string>()); });
});

}  // namespace
}  // namespace vorel::functions::square
