#include "api/db_errors.hpp"

#include <iostream>

namespace vorel::api {

http::HttpError to_http_error(const db::DbError& e) {
  const std::string& s = e.sqlstate;
  const std::string cls = s.substr(0, std::min<std::size_t>(2, s.size()));
  if (s == "42501") return {403, s, e.what()};                   // privilege or row-level security
  if (s == "57014") return {504, s, "statement timed out"};
  if (cls == "22" || s == "42804" || s == "42883" || s == "42P10" || s == "P0001")
    return {400, s, e.what()};                                   // bad values, raised by a procedure
  if (s == "23505" || s == "23P01") return {409, s, e.what()};   // unique violations
  if (cls == "23") return {400, s, e.what()};                    // other integrity violations
  if (s == "40001" || s == "40P01") return {409, s, "concurrent update, try again"};
  std::cerr << "[db] " << (s.empty() ? "connection" : s) << ": " << e.what() << "\n";
  // An empty state is logged as a connection failure and answered with 503, like classes 08 and
  // 57.
  if (s.empty() || cls == "08" || cls == "57") return {503, "database_unavailable", "database unavailable"};
  return {500, s, "database error"};
}

nlohmann::json refusal_details(const db::DbError& e) {
  if (e.sqlstate != "P0001" || e.detail.empty()) return nullptr;
  nlohmann::json detail = nlohmann::json::parse(e.detail, nullptr, false);
  if (!detail.is_object() || !detail.contains("code") || !detail["code"].is_string()) return nullptr;
  return {{"code", detail["code"]}, {"params", detail.value("params", nlohmann::json::object())}};
}

}  // namespace vorel::api
