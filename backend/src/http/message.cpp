#include "http/message.hpp"

#include <nlohmann/json.hpp>

namespace vorel::http {

Response json_response(const Request& req, int status, std::string body) {
  Response res{static_cast<bhttp::status>(status), req.version()};
  res.set(bhttp::field::content_type, "application/json; charset=utf-8");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  // Derives Content-Length from the body, so it has to come after the body is set.
  res.prepare_payload();
  return res;
}

Response error_response(const Request& req, int status, const std::string& code, const std::string& message) {
  return error_response(req, status, code, message, nullptr);
}

Response error_response(const Request& req, int status, const std::string& code, const std::string& message,
                        const nlohmann::json& details) {
  nlohmann::json body = {{"error", {{"message", message}, {"code", code}, {"status", status}}}};
  if (!details.is_null()) body["error"]["details"] = details;
  return json_response(req, status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string header(const Request& req, std::string_view name) {
  const auto it = req.find(boost::beast::string_view(name.data(), name.size()));
  return it == req.end() ? std::string() : std::string(it->value());
}

}  // namespace vorel::http
