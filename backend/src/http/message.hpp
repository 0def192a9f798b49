#pragma once
// Request/response types shared by the router and the endpoint modules, and the error answer.
#include <stdexcept>
#include <string>

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace vorel::http {

namespace bhttp = boost::beast::http;
using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;

// Thrown by endpoint code to answer `{"error":{message,code,status}}` with that status.
struct HttpError : std::runtime_error {
  HttpError(int status, std::string code, const std::string& message)
      : std::runtime_error(message), status(status), code(std::move(code)) {}
  int status;
  std::string code;
};

Response json_response(const Request& req, int status, std::string body);
Response error_response(const Request& req, int status, const std::string& code, const std::string& message);
// The same, with `details` in the error object when they are not null.
Response error_response(const Request& req, int status, const std::string& code, const std::string& message,
                        const nlohmann::json& details);

// The request target (path and query) as text.
inline std::string_view target(const Request& req) { return {req.target().data(), req.target().size()}; }

// The value of a header, "" when absent.
std::string header(const Request& req, std::string_view name);

}  // namespace vorel::http
