// libFuzzer target: any bytes through the query parser and planner. Refusals must be QueryError or
// JsonTooDeep (which the server answers as structured 400s); anything else — a crash, a sanitizer
// report or another exception — is a finding.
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
      vorel::rpc::plan_call(fn.is_string() ? fn.get<std::string>() : "", args, catalog, Role::authenticated);
    } catch (const QueryError&) {
    }
  }
  return 0;
}
