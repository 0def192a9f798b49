#include "util/json_reader.hpp"

namespace vorel::util {

namespace {

sj::parser bounded_parser() {
  sj::parser p;
  if (p.allocate(4096, kMaxJsonDepth)) throw std::bad_alloc();
  return p;
}

// The parser's buffers grow to the largest text it has read, about fourteen bytes a byte of text, and a
// worker thread keeps them: after a large text (a menu import) they are given back.
constexpr std::size_t kKeptText = 64 * 1024;

struct Scratch {
  sj::parser parser = bounded_parser();
  std::string padded;
};

struct GiveBackLarge {
  Scratch& scratch;
  ~GiveBackLarge() {
    if (scratch.padded.size() <= kKeptText) return;
    scratch.parser = bounded_parser();
    std::string().swap(scratch.padded);
  }
};

}  // namespace

bool read_object(std::string_view text, const std::function<void(sj::object)>& read) {
  // Per thread: the parser keeps its tape and buffers, and bounds the depth itself, while it checks
  // the text; the text is copied once, with the padding the parser may read past its end.
  thread_local Scratch scratch;
  const GiveBackLarge give_back{scratch};
  scratch.padded.assign(text);
  scratch.padded.append(simdjson::SIMDJSON_PADDING, '\0');
  sj::element doc;
  if (const auto error = scratch.parser.parse(scratch.padded.data(), text.size(), false).get(doc)) {
    if (error == simdjson::DEPTH_ERROR) throw JsonTooDeep();
    // JSON itself sets numbers no bound; this parser keeps them to 64 bits.
    const bool number = error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE;
    if (number && nlohmann::json::accept(text)) throw InvalidJson("body holds a number out of range");
    throw InvalidJson();
  }
  if (!doc.is_object()) return false;
  read(sj::object(doc));
  return true;
}

nlohmann::json value_of(sj::element v) {
  switch (v.type()) {
    case sj::element_type::OBJECT: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto field : sj::object(v)) out[std::string(field.key)] = value_of(field.value);
      return out;
    }
    case sj::element_type::ARRAY: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto item : sj::array(v)) out.push_back(value_of(item));
      return out;
    }
    case sj::element_type::STRING: return std::string(std::string_view(v));
    case sj::element_type::INT64: return std::int64_t(v);
    case sj::element_type::UINT64: return std::uint64_t(v);
    case sj::element_type::DOUBLE: return double(v);
    case sj::element_type::BOOL: return bool(v);
    case sj::element_type::NULL_VALUE: return nullptr;
  }
  return nullptr;
}

std::string text_of(sj::element v) { return simdjson::minify(v); }

}  // namespace vorel::util
