#pragma once
// What the Square functions share: their settings, the sender bound to the functions' time-out, and
// the failure answer the console shows.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "functions/modules/square_client.hpp"
#include "functions/registry.hpp"

namespace vorel::functions::square {

inline nlohmann::json failure(const std::string& message) { return {{"success", false}, {"error", message}}; }

template <class AnyCall>
Settings settings_of(const AnyCall& call) {
  return settings_from([&](const std::string& name) { return call.setting(name); }, call.ctx.config.public_url);
}

template <class AnyCall>
Sender sender_of(const AnyCall& call) {
  return [&call](const OutboundRequest& r) { return call.send(r); };
}

// Runs `work` when Square is configured; a refusal or an unreachable Square becomes a failure answer.
inline Reply guarded(const Call& call, const std::function<nlohmann::json(const Settings&)>& work) {
  const Settings s = settings_of(call);
  if (!s.configured()) return {200, failure("Square is not configured on this server")};
  try {
    return {200, work(s)};
  } catch (const SquareError& e) {
    return {200, failure(e.what())};
  }
}

}  // namespace vorel::functions::square
