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

struct InvalidJson : std::runtime_error {
  explicit InvalidJson(const std::string& message = "body is not valid JSON") : std::runtime_error(message) {}
};

// Whether `text` opens more than kMaxJsonDepth objects and arrays inside one another, brackets in
// strings aside. A scan of the text before parsing it: a parser callback would cost a call, and a
// copy of each key, for every value of every request.
inline bool nests_too_deeply(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// The document in `text`: a discarded value when it is not JSON, JsonTooDeep when it nests
// objects and arrays more than kMaxJsonDepth levels deep.
inline nlohmann::json parse_json(std::string_view text) {
  if (nests_too_deeply(text)) throw JsonTooDeep();
  return nlohmann::json::parse(text, nullptr, false);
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
