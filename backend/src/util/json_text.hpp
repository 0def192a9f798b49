#pragma once
// Reading JSON text that came from outside. nlohmann's parser itself is iterative, but copying,
// comparing and dumping a document recurse once per level, so a few kilobytes of brackets could
// overflow the stack long after parsing. Every JSON text is read here, with its depth bounded.
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorel::util {

// Far deeper than any document the console, the diners' page or the database produce.
inline constexpr int kMaxJsonDepth = 128;

struct JsonTooDeep : std::runtime_error {
  JsonTooDeep()
      : std::runtime_error("JSON is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep") {}
};

// The document in `text`: a discarded value when it is not JSON, JsonTooDeep when it nests
// objects and arrays more than kMaxJsonDepth levels deep.
inline nlohmann::json parse_json(std::string_view text) {
  // `depth` counts the containers already open around the one starting.
  const auto bound = [](int depth, nlohmann::json::parse_event_t event, const nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= kMaxJsonDepth) throw JsonTooDeep();
    return true;
  };
  return nlohmann::json::parse(text, bound, false);
}

// The same for readers that refuse a document nested too deeply like any other invalid one.
inline nlohmann::json parse_json_or_discarded(std::string_view text) {
  try {
    return parse_json(text);
  } catch (const JsonTooDeep&) {
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
}

}  // namespace vorel::util
