#include "functions/modules/translation.hpp"

#include <cctype>

#include "util/json_text.hpp"

namespace vorel::functions::translation {
namespace {

using nlohmann::json;

// The answer shape asked for here is the one checked_translations reads, so the two must change
// together.
constexpr const char* kInstructions =
    "You translate a restaurant's menu texts. The user message is a JSON object with source_lang, "
    "target_langs, name and description. Answer with one JSON object and nothing else: one key per "
    "language tag of target_langs, exactly as given, each holding {\"name\": ..., \"description\": ...}. "
    "For the source language give a polished version of the source text. Keep names short; when the "
    "description is empty, keep it empty.";

std::vector<std::string> headers_for(const Provider& p) {
  std::vector<std::string> h{"Content-Type: application/json", "Accept: application/json"};
  if (!p.key.empty()) h.push_back("Authorization: Bearer " + p.key);
  return h;
}

json parsed(const std::string& text, const char* what) {
  json doc = util::parse_json_or_discarded(text);
  if (doc.is_discarded()) throw UnusableAnswer(std::string(what) + " is not JSON");
  return doc;
}

void require_ok(const OutboundAnswer& a) {
  if (a.status < 200 || a.status >= 300)
    throw UnusableAnswer("it answered status " + std::to_string(a.status));
}

// Chat models like to fence JSON in ``` blocks; the object inside is what counts.
std::string unfenced(const std::string& content) {
  // Cuts from the first opening brace to the last closing one, which also drops chatter around the
  // object: 'Here: {"fr":{}} Enjoy' becomes '{"fr":{}}'. Text without such a pair goes back whole
  // for the JSON check to judge.
  const auto open = content.find('{');
  const auto close = content.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return content;
  return content.substr(open, close - open + 1);
}

json chat_completion(const Provider& p, const Request& r, const Sender& send) {
  const json user = {{"source_lang", r.source_lang},
                     {"target_langs", r.target_langs},
                     {"name", r.source.name},
                     {"description", r.source.description}};
  json body = {{"messages", json::array({{{"role", "system"}, {"content", kInstructions}},
                                         {{"role", "user"}, {"content", user.dump()}}})},
               {"model", p.model},
               {"response_format", {{"type", "json_object"}}}};
  // Some models accept only their own temperature, so one is sent only when the server sets it.
  if (p.temperature) body["temperature"] = *p.temperature;
  const auto answer = send({"POST", p.url, headers_for(p), body.dump()});
  require_ok(answer);
  const json doc = parsed(answer.body, "the answer");
  const json* content = nullptr;
  if (doc.is_object() && doc.contains("choices") && doc["choices"].is_array() && !doc["choices"].empty()) {
    const json& choice = doc["choices"][0];
    if (choice.is_object() && choice.contains("message") && choice["message"].is_object() &&
        choice["message"].contains("content") && choice["message"]["content"].is_string())
      content = &choice["message"]["content"];
  }
  if (!content) throw UnusableAnswer("the answer holds no message");
  return parsed(unfenced(content->get<std::string>()), "the message");
}

std::string lower(std::string text) {
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// LibreTranslate knows bare language codes ("fr", "zh"), and "zt" for Chinese in traditional script.
std::string primary(const std::string& tag) {
  const std::string t = lower(tag);
  if (t.rfind("zh-hant", 0) == 0 || t == "zh-tw" || t == "zh-hk" || t == "zh-mo") return "zt";
  return t.substr(0, t.find('-'));
}

json libre_translate(const Provider& p, const Request& r, const Sender& send) {
  json out = json::object();
  json texts = json::array({r.source.name});
  if (!r.source.description.empty()) texts.push_back(r.source.description);
  for (const auto& tag : r.target_langs) {
    if (primary(tag) == primary(r.source_lang)) {
      out[tag] = {{"name", r.source.name}, {"description", r.source.description}};
      continue;
    }
    json body = {
        {"q", texts}, {"source", primary(r.source_lang)}, {"target", primary(tag)}, {"format", "text"}};
    if (!p.key.empty()) body["api_key"] = p.key;
    const auto answer =
        send({"POST", p.url, {"Content-Type: application/json", "Accept: application/json"}, body.dump()});
    require_ok(answer);
    const json doc = parsed(answer.body, "the answer");
    if (!doc.is_object() || !doc.contains("translatedText") || !doc["translatedText"].is_array() ||
        doc["translatedText"].size() != texts.size())
      throw UnusableAnswer("the answer for " + tag + " holds no translated texts");
    out[tag] = {{"name", doc["translatedText"][0]},
                {"description", texts.size() > 1 ? doc["translatedText"][1] : json("")}};
  }
  return out;
}

std::string bounded_text(const json& v, std::size_t max, const std::string& what, bool required) {
  if (v.is_null() && !required) return {};
  if (!v.is_string()) throw UnusableAnswer(what + " is not a text");
  const std::string s = v.get<std::string>();
  if (required && s.find_first_not_of(" \t\r\n") == std::string::npos)
    throw UnusableAnswer(what + " is empty");
  if (s.size() > max) throw UnusableAnswer(what + " is too long");
  return s;
}

}  // namespace

Source split_source(const std::string& text) {
  const auto bar = text.find(" | ");
  if (bar == std::string::npos) return {text, ""};
  // Only the first separator splits, and its three characters are dropped: "Soup | Hot | spicy"
  // gives the name "Soup" and the description "Hot | spicy".
  return {text.substr(0, bar), text.substr(bar + 3)};
}

bool known(const std::string& kind) { return kind == "openai" || kind == "libretranslate"; }

json checked_translations(const json& answer, const Request& request) {
  if (!answer.is_object()) throw UnusableAnswer("the translations are not an object");
  json out = json::object();
  for (const auto& tag : request.target_langs) {
    const auto entry = answer.find(tag);
    if (entry == answer.end() || !entry->is_object())
      throw UnusableAnswer("the language " + tag + " is missing");
    const json description = entry->contains("description") ? (*entry)["description"] : json(nullptr);
    out[tag] = {
        {"name",
         bounded_text(entry->value("name", json(nullptr)), kMaxNameBytes, "the name in " + tag, true)},
        {"description", bounded_text(description, kMaxDescriptionBytes, "the description in " + tag, false)}};
  }
  return out;
}

json translate(const Provider& provider, const Request& request, const Sender& send) {
  const json answer = provider.kind == "libretranslate" ? libre_translate(provider, request, send)
                                                        : chat_completion(provider, request, send);
  return checked_translations(answer, request);
}

}  // namespace vorel::functions::translation
