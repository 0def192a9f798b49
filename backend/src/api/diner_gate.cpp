#include "api/diner_gate.hpp"

#include <iostream>

#include <nlohmann/json.hpp>

#include "api/data_api.hpp"
#include "auth/diner_ticket.hpp"
#include "http/gzip.hpp"
#include "util/json_text.hpp"

namespace vorel::api {
namespace {

using nlohmann::json;

constexpr const char* kUnknownTable = "table_not_found";  // the procedures' refusal code

std::string text_or_empty(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The table a successful answer speaks for: diner_get_table nests it, the others name it.
std::string table_of(const json& answer) {
  if (const auto t = answer.find("table"); t != answer.end() && t->is_object()) return text_or_empty(*t, "id");
  return text_or_empty(answer, "table_id");
}

}  // namespace

// The caller must hold `mutex_`. Windows are whole minutes of the steady clock: 119 s falls in
// window 1 and 120 s in window 2, which clears the counts.
void TokenMisses::roll(Clock::time_point now) {
  const auto window = std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
  if (window == window_) return;
  window_ = window;
  all_ = 0;
  total_logged_ = false;
  by_address_.clear();
}

bool TokenMisses::miss(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  roll(now);
  const int from_address = ++by_address_[address];
  ++all_;
  if (from_address == per_address_ + 1) {
    std::clog << "[diner] " << per_address_ << " unknown table codes from " << address
              << " within a minute; refusing its unknown codes until the minute ends\n";
  }
  if (all_ > total_ && !total_logged_) {
    total_logged_ = true;
    std::clog << "[diner] " << total_ << " unknown table codes within a minute from " << by_address_.size()
              << " addresses; refusing unknown codes until the minute ends\n";
  }
  return from_address > per_address_ || all_ > total_;
}

DinerGate::DinerGate(Context& ctx)
    : ctx_(ctx),
      misses_(ctx.config.diner_misses_per_address, ctx.config.diner_misses_total),
      claims_(json{{"role", "anon"},
                   {"diner_limits", {{"rounds_per_minute", ctx.config.diner_rounds_per_minute},
                                     {"lines_per_round", ctx.config.diner_lines_per_round},
                                     {"quantity_per_line", ctx.config.diner_quantity_per_line},
                                     {"session_notes", ctx.config.diner_session_notes}}}}
                  .dump()) {}

// Diners' answers (a menu runs to tens of kilobytes) go gzip-encoded to a phone that takes it.
http::Response DinerGate::handle(const http::Request& req, const auth::Caller& caller, const std::string& name,
                                 const std::string& client) {
  http::Response res = answer(req, caller, name, client);
  http::compress_if_accepted(req, res);
  res.prepare_payload();
  return res;
}

http::Response DinerGate::answer(const http::Request& req, const auth::Caller& caller, const std::string& name,
                                 const std::string& client) {
  auth::Caller diner = caller;
  if (diner.role == query::Role::anon) diner.claims_json = claims_;
  http::Response res = handle_rpc(ctx_, req, diner, name);
  if (res.result_int() != 200) return res;
  auto answer = util::parse_json_or_discarded(res.body());
  if (!answer.is_object()) return res;
  if (answer.value("success", true) == false) {
    if (text_or_empty(answer, "code") == kUnknownTable && misses_.miss(client, TokenMisses::Clock::now())) {
      return http::error_response(req, 429, "over_request_rate_limit",
                                  "Too many unknown table codes. Please wait a minute and try again.");
    }
    return res;
  }
  const std::string table_id = table_of(answer);
  if (table_id.empty()) return res;
  answer["live_ticket"] = auth::issue_diner_ticket(table_id, text_or_empty(answer, "session_id"), ctx_.config.jwt_secret,
                                                   std::chrono::system_clock::now());
  res.body() = answer.dump();
  res.prepare_payload();
  return res;
}

}  // namespace vorel::api
