// square-catalog-sync: the seller's Square catalogue (every page) turned into one import document,
// written by one database procedure: categories and modifier lists first, then items linked to them.
#include <cmath>
#include <cstdio>

#include "functions/modules/square_common.hpp"
#include "functions/modules/square_link.hpp"

namespace vorel::functions::square {
namespace {

using nlohmann::json;

// A missing, null or non-string field reads as empty text, so callers need a single emptiness test
// for all of these.
std::string text(const json& o, const char* field) {
  const auto it = o.find(field);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Square's money is whole cents; the menu keeps a decimal price.
std::string price_of(const json& money) {
  // A missing price, or an amount that is not an integer, is stored as zero and the entry is kept.
  // Otherwise 1250 becomes "12.50" and 5 becomes "0.05".
  if (!money.is_object() || !money.contains("amount") || !money["amount"].is_number_integer()) return "0.00";
  const long long cents = money["amount"].get<long long>();
  // Refused before formatting, because the remainder of a negative number is negative too and
  // would put a second minus sign after the point.
  if (cents < 0) throw SquareError("Square sent a negative price");
  char out[32];
  std::snprintf(out, sizeof out, "%lld.%02lld", cents / 100, cents % 100);
  return out;
}

// Always gives an object, empty when the field is absent, null or of another type, so text and
// value can be used on the result without a further check.
json data_of(const json& o, const char* field) {
  const json d = o.value(field, json::object());
  return d.is_object() ? d : json::object();
}

// A modifier without an id or a name, or marked deleted, is dropped while its list stays, possibly
// with no modifiers. Any selection type other than "MULTIPLE", a missing one included, counts as
// single.
json modifier_list(const json& o) {
  const json d = data_of(o, "modifier_list_data");
  json modifiers = json::array();
  for (const json& m : d.value("modifiers", json::array())) {
    const json md = data_of(m, "modifier_data");
    if (text(m, "id").empty() || text(md, "name").empty() || m.value("is_deleted", false)) continue;
    modifiers.push_back({{"id", text(m, "id")}, {"name", text(md, "name")}, {"price", price_of(md.value("price_money", json()))}});
  }
  return {{"id", text(o, "id")}, {"name", text(d, "name")},
          {"selection_type", text(d, "selection_type") == "MULTIPLE" ? "multiple" : "single"}, {"modifiers", modifiers}};
}

json item(const json& o) {
  const json d = data_of(o, "item_data");
  std::string category = text(d, "category_id");
  const json categories = d.value("categories", json::array());
  // The first entry of the categories array takes precedence over category_id; further categories
  // are ignored, since an imported item holds just one.
  if (categories.is_array() && !categories.empty() && categories[0].is_object()) category = text(categories[0], "id");
  json lists = json::array();
  for (const json& info : d.value("modifier_list_info", json::array()))
    if (info.is_object() && info.value("enabled", true) && !text(info, "modifier_list_id").empty())
      lists.push_back(text(info, "modifier_list_id"));
  const json variations = d.value("variations", json::array());
  // The first variation alone sets the item's price: with variations at 300 and 450 cents the item
  // is imported at "3.00".
  const json first = variations.is_array() && !variations.empty() ? data_of(variations[0], "item_variation_data") : json::object();
  return {{"id", text(o, "id")}, {"name", text(d, "name")}, {"description", text(d, "description")},
          {"price", price_of(first.value("price_money", json()))}, {"category_id", category}, {"modifier_list_ids", lists}};
}

// Deleted objects and objects without an id or a name are left out.
json import_document(const std::vector<json>& objects) {
  // All three arrays exist from the start, so an empty catalogue still produces a document with
  // every key.
  json doc = {{"categories", json::array()}, {"modifier_lists", json::array()}, {"items", json::array()}};
  for (const json& o : objects) {
    if (!o.is_object() || text(o, "id").empty() || o.value("is_deleted", false)) continue;
    const std::string type = text(o, "type");
    json entry;
    if (type == "CATEGORY") entry = {{"id", text(o, "id")}, {"name", text(data_of(o, "category_data"), "name")}};
    else if (type == "MODIFIER_LIST") entry = modifier_list(o);
    else if (type == "ITEM") entry = item(o);
    else continue;
    // Each builder sets "name", if only to empty text, so this one test serves the three types.
    if (entry["name"].get<std::string>().empty()) continue;
    doc[type == "CATEGORY" ? "categories" : type == "ITEM" ? "items" : "modifier_lists"].push_back(entry);
  }
  return doc;
}

// The whole catalogue is fetched and converted before the transaction opens, so no transaction
// waits on Square and a failed page leaves the menu untouched. tx is declared after lease and is
// therefore destroyed first, while the connection is still held; if the import or the parsing of
// its counts throws, that destructor rolls back.
json sync(const Call& call, const Settings& s) {
  auto lease = call.ctx.pool.acquire();
  const Link link = current_link(*lease, s, sender_of(call), call.merchant_id);
  const json doc = import_document(list_catalog(s, sender_of(call), link.access));
  db::Transaction tx(*lease);
  const json counts = json::parse(
      lease->exec("SELECT private.square_import_catalog($1::uuid, $2::jsonb)", {call.merchant_id, doc.dump()}).get(0, 0));
  tx.commit();
  return counts;
}

const bool registered = register_function("square-catalog-sync", [](const Call& call) {
  return guarded(call, [&](const Settings& s) { return sync(call, s); });
});

}  // namespace
}  // namespace vorel::functions::square
