#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vorel::printers::encoding {

struct Label {
  std::string_view label;     // lower case, as the Encoding Standard lists it
  std::string_view encoding;  // the encoding's canonical name
};

// Every label of the Encoding Standard with the encoding it names.
std::span<const Label> all_labels();

// Case-insensitive lookup after trimming ASCII white space; nullopt for a label the Standard does not know.
std::optional<std::string_view> encoding_for_label(std::string_view label);

}  // namespace vorel::printers::encoding
