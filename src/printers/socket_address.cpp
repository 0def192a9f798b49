/*
 * Parses a numeric IPv4 or bracketed IPv6 address with its port into bytes in network order. The
 * first character decides the form, then the address and the port go to separate parsers. Any
 * helper that answers nullopt ends the whole parse. IPv6 text is first read as 16-bit groups,
 * which are then laid out as sixteen bytes.
 */
#include "socket_address.hpp"

#include <vector>

namespace vorel::printers {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is not a hex digit; the result must be tested before it is shifted
// into a value.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Dotted decimal with four parts of one to three digits, no leading zeros, each at most 255.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && is_digit(text[digits])) value = value * 10 + (text[digits++] - '0');
    // "0" passes, while "01", "256" and an empty part are refused. A long run of digits may wrap
    // `value`, but the digit count refuses it anyway.
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
    text.remove_prefix(digits);
  }
  // Text left after the fourth part, as in "1.2.3.4.5", is an error.
  if (!text.empty()) return std::nullopt;
  return out;
}

// Colon-separated groups of one to four hex digits; the last may be an embedded IPv4 address.
std::optional<std::vector<std::uint16_t>> parse_groups(std::string_view text, bool allow_ipv4_tail) {
  // Empty text gives an empty list and not an error; parse_ipv6 needs this for "::1", which has
  // nothing before the gap.
  std::vector<std::uint16_t> groups;
  while (!text.empty()) {
    const auto colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && allow_ipv4_tail && group.find('.') != std::string_view::npos) {
      const auto v4 = parse_ipv4(group);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return groups;
    }
    // An empty group also refuses a second "::": in "1::2::3" the text after the first gap is
    // "2::3", whose second group is empty.
    if (group.empty() || group.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : group) {
      if (hex_value(c) < 0) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(hex_value(c));
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
    // A colon must be followed by another group, so "1:2:" is refused.
    if (text.empty()) return std::nullopt;
  }
  return groups;
}

std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
  const auto gap = text.find("::");
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  if (gap == std::string_view::npos) {
    auto groups = parse_groups(text, true);
    if (!groups || groups->size() != 8) return std::nullopt;
    head = std::move(*groups);
  } else {
    // The dotted form may stand only at the end of an address, so it is not allowed before the
    // gap.
    auto before = parse_groups(text.substr(0, gap), false);
    auto after = parse_groups(text.substr(gap + 2), true);
    // "::" stands for at least one zero group.
    if (!before || !after || before->size() + after->size() > 7) return std::nullopt;
    head = std::move(*before);
    tail = std::move(*after);
  }
  std::array<std::uint8_t, 16> out{};
  const auto put = [&](std::size_t index, std::uint16_t group) {
    out[index * 2] = static_cast<std::uint8_t>(group >> 8);
    out[index * 2 + 1] = static_cast<std::uint8_t>(group & 0xFF);
  };
  for (std::size_t i = 0; i < head.size(); ++i) put(i, head[i]);
  // The tail is aligned to the end and the groups between stay zero. For fe80::1 the head fills
  // group 0 and the tail's single group goes to 8 - 1 + 0 = 7, the last two bytes.
  for (std::size_t i = 0; i < tail.size(); ++i) put(8 - tail.size() + i, tail[i]);
  return out;
}

// Decimal digits only (leading zeros allowed), at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Tested after each digit, so `value` cannot overflow however long the text is. "09100" gives
    // 9100, and "70000" is refused at its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  SocketAddress result;
  std::string_view port_text;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    // Takes what lies between the brackets: the bracket is at 0 and `close` is the index of "]",
    // so the length is close - 1.
    const auto v6 = parse_ipv6(text.substr(1, close - 1));
    if (!v6) return std::nullopt;
    result.is_ipv6 = true;
    result.address = *v6;
    port_text = text.substr(close + 2);
  } else {
    // IPv6 without brackets fails here: "::1:80" splits at the last colon and leaves "::1", which
    // is not dotted decimal.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto v4 = parse_ipv4(text.substr(0, colon));
    if (!v4) return std::nullopt;
    // The other twelve bytes keep their zeros.
    std::copy(v4->begin(), v4->end(), result.address.begin());
    port_text = text.substr(colon + 1);
  }
  const auto port = parse_port(port_text);
  if (!port) return std::nullopt;
  result.port = *port;
  return result;
}

}  // namespace vorel::printers
