// ai-translate: a menu text ("name | description") in the store's languages, through the
// translation provider named in the backend's settings:
//   VOREL_TRANSLATE_PROVIDER  "openai" (any OpenAI-compatible chat-completions endpoint, local model
//                             servers included) or "libretranslate"; unset = no provider
//   VOREL_TRANSLATE_URL       the endpoint (…/v1/chat/completions, or …/translate)
//   VOREL_TRANSLATE_KEY       the provider's key, when it wants one (a secret: never logged)
//   VOREL_TRANSLATE_MODEL     the model, for chat completions (required there)
//   VOREL_TRANSLATE_TEMPERATURE  a sampling temperature from 0 to 2 for chat completions; unset =
//                             the model's own
// A provider's answer reaches the console only after every language was found in it with bounded
// texts; anything else is a failure, never a guess.
#include <algorithm>
#include <regex>

#include "functions/modules/translation.hpp"
#include "functions/registry.hpp"
#include "http/message.hpp"

namespace vorel::functions {
namespace {

using nlohmann::json;

const std::regex kLanguageTag("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8}){0,3}$");

std::string language_tag(const json& v, const char* field) {
  if (!v.is_string() || !std::regex_match(v.get<std::string>(), kLanguageTag))
    throw http::HttpError(400, "invalid_request",
                          std::string(field) + " must hold language tags such as \"fr-FR\"");
  return v.get<std::string>();
}

translation::Request read_request(const json& body) {
  translation::Request r;
  const auto text = body.find("source_text");
  if (text == body.end() || !text->is_string() || text->get<std::string>().empty())
    throw http::HttpError(400, "invalid_request", "source_text must be a non-empty text");
  if (text->get<std::string>().size() > translation::kMaxSourceBytes)
    throw http::HttpError(400, "invalid_request", "source_text is too long");
  r.source = translation::split_source(text->get<std::string>());
  r.source_lang = language_tag(body.value("source_lang", json("en-US")), "source_lang");
  const auto targets = body.find("target_langs");
  if (targets == body.end() || !targets->is_array() || targets->empty() ||
      targets->size() > translation::kMaxLanguages)
    throw http::HttpError(
        400, "invalid_request",
        "target_langs must list 1 to " + std::to_string(translation::kMaxLanguages) + " languages");
  for (const auto& t : *targets) {
    const std::string tag = language_tag(t, "target_langs");
    if (std::find(r.target_langs.begin(), r.target_langs.end(), tag) == r.target_langs.end())
      r.target_langs.push_back(tag);
  }
  return r;
}

json failure(const std::string& message) { return {{"success", false}, {"error", message}}; }

// A temperature from 0 to 2, or none when the setting is empty; nullopt with `ok` false when it is not one.
std::optional<double> temperature_of(const std::string& text, bool& ok) {
  ok = true;
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
  }
  ok = used == text.size() && value >= 0 && value <= 2;
  return ok ? std::optional<double>(value) : std::nullopt;
}

Reply ai_translate(const Call& call) {
  const translation::Request request = read_request(call.body);
  bool temperature_ok = true;
  const translation::Provider provider{
      call.setting("VOREL_TRANSLATE_PROVIDER"), call.setting("VOREL_TRANSLATE_URL"),
      call.setting("VOREL_TRANSLATE_KEY"), call.setting("VOREL_TRANSLATE_MODEL"),
      temperature_of(call.setting("VOREL_TRANSLATE_TEMPERATURE"), temperature_ok)};
  if (provider.kind.empty() || provider.url.empty())
    return {200, failure("No translation service is configured on this server")};
  if (!translation::known(provider.kind))
    return {200, failure("The translation service setting names an unknown kind of provider")};
  if (provider.kind == "openai" && provider.model.empty())
    return {200, failure("The translation service needs a model: set VOREL_TRANSLATE_MODEL on the server")};
  if (!temperature_ok)
    return {200, failure("VOREL_TRANSLATE_TEMPERATURE must be a number from 0 to 2")};
  try {
    const auto sender = [&](const OutboundRequest& r) { return call.send(r); };
    const json translations = translation::translate(provider, request, sender);
    return {200, {{"success", true}, {"data", {{"translations", translations}}}}};
  } catch (const OutboundError&) {
    return {200, failure("The translation service could not be reached")};
  } catch (const translation::UnusableAnswer& e) {
    return {200, failure(std::string("The translation service gave an unusable answer: ") + e.what())};
  }
}

const bool registered = register_function("ai-translate", ai_translate);

}  // namespace
}  // namespace vorel::functions
