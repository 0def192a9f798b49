/*
 * Gives tests a running server and ready accounts to use against it. Requests from `Api` pass
 * through `call`, which adds the key, token and JSON headers and returns the answer whatever its
 * status. The helpers that prepare data throw on a failed step instead, so a broken set-up stops a
 * test early with the server's reply in the message. An account's session is a copy of what the
 * server last issued, and it changes only when a helper stores a new one.
 */
#include "support/api_fixture.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <unistd.h>

#include "support/stack_env.hpp"

namespace vorel::test {

// The static starts the server on the first call, and its destructor stops it at normal program
// exit. If the start throws, the next call tries again.
BackendProcess& shared_backend() {
  static BackendProcess server;
  return server;
}

// Gives an empty string when the claim is there but is not a string, such as null; a missing key
// throws.
std::string Account::merchant_id() const {
  const auto& m = session.at("user").at("app_metadata").at("merchant_id");
  return m.is_string() ? m.get<std::string>() : std::string();
}

// The process id keeps parallel test programs apart, and the counter separates two calls that read
// the same clock value.
std::string unique_email(const std::string& label) {
  static std::atomic<int> n{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return label + "-" + std::to_string(getpid()) + "-" + std::to_string(now) + "-" + std::to_string(n++) + "@test.vorel";
}

Api::Api(const BackendProcess& server) : client_("127.0.0.1", server.port()) {}

HttpAnswer Api::call(const std::string& method, const std::string& path, const nlohmann::json& body,
                     const std::string& token, std::map<std::string, std::string> headers) {
  // `emplace` keeps an entry that is already there, so a caller can replace a default header,
  // provided the name is written in lower case as here.
  headers.emplace("apikey", stack_env().anon_key);
  if (!token.empty()) headers.emplace("authorization", "Bearer " + token);
  if (!body.is_null()) headers.emplace("content-type", "application/json");
  return client_.request(method, path, body.is_null() ? std::string() : body.dump(), headers);
}

HttpAnswer Api::query(const std::string& token, const nlohmann::json& q, std::map<std::string, std::string> headers) {
  return call("POST", "/db/v1/query", q, token, std::move(headers));
}

HttpAnswer Api::rpc(const std::string& token, const std::string& name, const nlohmann::json& args,
                    std::map<std::string, std::string> headers) {
  return call("POST", "/db/v1/rpc/" + name, args, token, std::move(headers));
}

Account Api::sign_up(const std::string& label) {
  Account a{unique_email(label), "pw-" + label + "-secret", nullptr};
  const auto r = call("POST", "/auth/v1/signup",
                      {{"email", a.email}, {"password", a.password},
                       {"data", {{"restaurant_name", label + " kitchen"}, {"region", "na"}}}});
  if (r.status != 200) throw std::runtime_error("sign-up failed: " + r.body);
  a.session = r.json().at("session");
  return a;
}

nlohmann::json Api::refresh(const std::string& refresh_token) {
  const auto r = call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", refresh_token}});
  if (r.status != 200) throw std::runtime_error("refresh failed: " + r.body);
  return r.json();
}

Account Api::new_store(const std::string& label, const std::string& template_id) {
  Account a = sign_up(label);
  const auto r = rpc(a.token(), "apply_merchant_template",
                     {{"p_template_id", template_id}, {"p_restaurant_type", "Restaurant"},
                      {"p_language_code", "en-US"}, {"p_supported_languages", {"en-US"}}});
  // The function can answer 200 and still report failure in its body, so both are checked.
  if (r.status != 200 || !r.json().value("success", false)) throw std::runtime_error("template failed: " + r.body);
  // The first token was issued before the store existed. Refreshing only after the template call
  // gives a session in which `merchant_id()` can find the store.
  a.session = refresh(a.session.at("refresh_token"));
  return a;
}

nlohmann::json Api::plain_item(const std::string& token) {
  const auto r = query(token, {{"table", "items"},
                               {"columns", {"id", "base_price"}},
                               {"embed", {{{"table", "item_modifier_groups"}, {"columns", {"id"}}}}},
                               {"where", {{{"col", "is_active"}, {"op", "is"}, {"value", true}}}},
                               {"order", {{{"col", "default_name"}}}},
                               {"limit", 1000}});
  if (r.status != 200) throw std::runtime_error("items failed: " + r.body);
  const nlohmann::json items = r.json().at("data");
  // Items with groups are skipped here, on the client. The loop works on a copy, so erasing the
  // helper field leaves just the queried columns: an item with `[]` comes back as its id and
  // base_price.
  for (auto item : items) {
    if (item.at("item_modifier_groups").empty()) {
      item.erase("item_modifier_groups");
      return item;
    }
  }
  throw std::runtime_error("the store has no item without option groups");
}

}  // namespace vorel::test
