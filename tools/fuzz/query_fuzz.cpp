// libFuzzer target: any bytes through the query parser and planner and the call's argument reader.
// Refusals must be QueryError, InvalidJson or JsonTooDeep (which the server answers as structured
// 400s); anything else — a crash, a sanitizer report, another exception, or the argument reader
// disagreeing with nlohmann's parser on what is JSON — is a finding.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "query/planner.hpp"
#include "rpc/call.hpp"
#include "support/fixture_catalog.hpp"
#include "util/json_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorel::query;
  static const Catalog catalog = fixture_catalog();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Query q = parse_query(text);
    for (Role role : {Role::authenticated, Role::anon}) {
      try {
        const Statement st = plan(q, catalog, role, Limits{1000});
        if (st.sql.empty()) std::abort();
      } catch (const QueryError&) {
      }
    }
  } catch (const QueryError&) {
  } catch (const vorel::util::JsonTooDeep&) {
  }
  const auto doc = vorel::util::parse_json_or_discarded(text);
  if (!doc.is_discarded() && doc.is_object()) {
    auto args = doc;
    const auto fn = args.value("fn", nlohmann::json("update_order_status_safe"));
    args.erase("fn");
    try {
      vorel::rpc::plan_call(fn.is_string() ? fn.get<std::string>() : "", vorel::rpc::read_arguments(args.dump()),
                            catalog, Role::authenticated);
    } catch (const QueryError&) {
    }
  }
  // The body readers take as JSON what nlohmann's parser takes, numbers past 64 bits aside, and
  // text after a zero byte, where nlohmann's parser stops reading.
  if (!text.empty() && text.find('\0') == std::string_view::npos && !vorel::util::nests_too_deeply(text)) {
    bool read = true, number = false;
    try {
      vorel::rpc::read_arguments(text);
    } catch (const vorel::util::InvalidJson& e) {
      read = false;
      number = std::string_view(e.what()).find("out of range") != std::string_view::npos;
    } catch (const vorel::util::JsonTooDeep&) {
      std::abort();  // deeper than the limit, which the condition above rules out
    }
    if (read == doc.is_discarded() && !number) std::abort();
  }
  return 0;
}
