#pragma once
// The translation providers ai-translate speaks to, and the checks their answers must pass.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "functions/outbound.hpp"

namespace vorel::functions::translation {

inline constexpr std::size_t kMaxSourceBytes = 4000;
inline constexpr std::size_t kMaxLanguages = 20;
inline constexpr std::size_t kMaxNameBytes = 400;
inline constexpr std::size_t kMaxDescriptionBytes = 4000;

struct Source {
  std::string name, description;
};

// The console sends "name | description"; the description may be empty.
Source split_source(const std::string& text);

struct Request {
  Source source;
  std::string source_lang;
  std::vector<std::string> target_langs;
};

struct Provider {
  std::string kind;  // "openai" | "libretranslate"
  std::string url, key, model;
  std::optional<double> temperature;  // sent to chat models only when set
};

bool known(const std::string& kind);

// The provider's answer cannot be used (bad status, not JSON, a language missing, a text too long).
struct UnusableAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Sender = std::function<OutboundAnswer(const OutboundRequest&)>;

// Language tag → {name, description} for every target language. Throws UnusableAnswer, OutboundError.
nlohmann::json translate(const Provider& provider, const Request& request, const Sender& send);

// The map kept from a provider's map: exactly the target languages, each checked.
nlohmann::json checked_translations(const nlohmann::json& answer, const Request& request);

}  // namespace vorel::functions::translation
