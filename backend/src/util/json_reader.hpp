#pragma once
// Reading request bodies whose shape is known with simdjson: its parser checks the whole text at the
// CPU's vector width and lays it out on a tape it keeps per thread, so a body costs no allocation and
// no tree of nodes; the readers walk the tape. Depth is bounded as in json_text.hpp.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "util/json_text.hpp"

namespace vorel::util {

namespace sj = simdjson::dom;

// Runs `read` over the object that `text` holds; false, without calling it, when the text is JSON but
// no object. Throws InvalidJson when the text is not JSON, and JsonTooDeep as parse_json does; what
// `read` throws passes through. What it reads is valid until the thread's next read_object.
bool read_object(std::string_view text, const std::function<void(sj::object)>& read);

// One value in nlohmann's form, for the values the callers keep (a filter's value, a write's rows).
nlohmann::json value_of(sj::element v);

// One value as compact JSON text.
std::string text_of(sj::element v);

}  // namespace vorel::util
