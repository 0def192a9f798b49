/*
 * Turns a label into an encoding name, then picks the encoder for that name. Encodings with a code
 * page table share one encoder, three others have their own, and whatever is left is written as
 * UTF-8. The encoders append to the string that encode_text returns.
 */
#include "text_encoding.hpp"

#include "encoding/code_page.hpp"
#include "encoding/labels.hpp"
#include "encoding/utf8.hpp"

namespace vorel::printers {

std::string_view output_encoding(std::optional<std::string_view> label) {
  const auto encoding = label ? encoding::encoding_for_label(*label) : std::nullopt;
  if (!encoding || *encoding == "UTF-16LE" || *encoding == "UTF-16BE" || *encoding == "replacement")
    return "UTF-8";
  return *encoding;
}

std::string encode_text(std::string_view text, std::optional<std::string_view> label) {
  const std::string_view name = output_encoding(label);
  std::string out;
  if (const auto* code_page = encoding::find_code_page(name)) {
    encoding::encode_with(*code_page, text, out);
  } else if (name == "gb18030") {
    encoding::encode_gb18030(text, out);
  } else if (name == "ISO-2022-JP") {
    encoding::encode_iso_2022_jp(text, out);
  } else if (name == "x-user-defined") {
    encoding::encode_x_user_defined(text, out);
  } else {
    // UTF-8: re-encoded so that ill-formed input reaches the printer as U+FFFD, as the Standard's decoder
    // would have produced it.
    out.reserve(text.size());
    // next_code_point moves at forward, so the loop has no step of its own. Output can outgrow the
    // reserve: one stray 0xFF byte becomes the three bytes of U+FFFD.
    for (std::size_t at = 0; at < text.size();)
      encoding::append_utf8(out, encoding::next_code_point(text, at));
  }
  return out;
}

}  // namespace vorel::printers
