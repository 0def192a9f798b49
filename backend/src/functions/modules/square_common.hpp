#pragma once
// What the Square functions share: their settings, the sender bound to the functions' time-out, and
// the failure answer the console shows, coded when staff should read it in their own language.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "functions/modules/square_client.hpp"
#include "functions/registry.hpp"

namespace vorel::functions::square {

inline nlohmann::json failure(const std::string& message) { return {{"success", false}, {"error", message}}; }

inline nlohmann::json failure(const std::string& message, const std::string& code,
                              nlohmann::json params = nlohmann::json::object()) {
  nlohmann::json answer = failure(message);
  answer["code"] = code;
  answer["params"] = std::move(params);
  return answer;
}

// A procedure's refusal as the function's failure, its code and parameters kept.
inline nlohmann::json failure_of(const nlohmann::json& refused, const std::string& fallback) {
  const std::string message = refused.value("message", fallback);
  const auto code = refused.find("code");
  if (code == refused.end() || !code->is_string()) return failure(message);
  return failure(message, code->get<std::string>(), refused.value("params", nlohmann::json::object()));
}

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
  if (!s.configured()) return {200, failure("Square is not configured on this server", "terminal_not_configured")};
  try {
    return {200, work(s)};
  } catch (const SquareError& e) {
    return {200, failure(e.what())};
  }
}

}  // namespace vorel::functions::square
