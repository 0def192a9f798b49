#pragma once
// Talks to a vorel-backend of this build (started once per test program) as the console does.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/backend_process.hpp"
#include "support/http_client.hpp"

namespace vorel::test {

inline constexpr const char* kFastFoodTemplate = "e1b10000-0000-4000-a000-000000000001";

// The shared server of this test program.
BackendProcess& shared_backend();

struct Account {
  std::string email, password;
  nlohmann::json session;  // access_token, refresh_token, user
  std::string token() const { return session.at("access_token"); }
  std::string user_id() const { return session.at("user").at("id"); }
  std::string merchant_id() const;
};

class Api {
 public:
  explicit Api(const BackendProcess& server = shared_backend());
  HttpAnswer call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                  const std::string& token = {}, std::map<std::string, std::string> headers = {});
  HttpAnswer query(const std::string& token, const nlohmann::json& q, std::map<std::string, std::string> headers = {});
  HttpAnswer rpc(const std::string& token, const std::string& name, const nlohmann::json& args,
                 std::map<std::string, std::string> headers = {});
  // A new account with a unique address (no store yet).
  Account sign_up(const std::string& label);
  // A new account with a store made from `template_id`, its session refreshed to carry the store.
  Account new_store(const std::string& label, const std::string& template_id = kFastFoodTemplate);
  nlohmann::json refresh(const std::string& refresh_token);
  // An active item of the caller's store in no option group, so an order line needs only its id.
  nlohmann::json plain_item(const std::string& token);

 private:
  HttpClient client_;
};

std::string unique_email(const std::string& label);

}  // namespace vorel::test
