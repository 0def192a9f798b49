/*
 * Runs one print job over a TCP connection: encode the text, parse the address, connect, send,
 * close. A failed address, connect or send ends the job at once with a message that starts with
 * the failing step.
 */
#include "network_print.hpp"

#include <cstdio>

#include "text_encoding.hpp"

namespace vorel::printers {
namespace {

// The label as an optional value: None, or Some("label") with quotes and control characters escaped.
std::string describe_label(const std::optional<std::string>& label) {
  if (!label) return "None";
  std::string out = "Some(\"";
  // Read as unsigned so that bytes from 0x80 up do not count as control characters; they are
  // copied unchanged.
  for (unsigned char c : *label) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\")";
}

}  // namespace

std::optional<std::string> print_to_network(TcpConnection& connection, const NetworkJob& job,
                                            std::ostream& log) {
  log << "Attempting to print to " << job.ip << ":" << job.port << " with encoding "
      << describe_label(job.encoding) << std::endl;
  const std::string bytes = encode_text(job.content, job.encoding);
  const std::string address_text = job.ip + ":" + job.port;
  const auto address = parse_socket_address(address_text);
  // Checked before connecting, so a malformed address opens no socket.
  if (!address) return "Invalid address: " + address_text;
  if (auto error = connection.connect(*address, k_connect_limit)) return "Connection failed: " + *error;
  if (auto error = connection.send_all(bytes)) {
    // A failed send leaves the connection open, unlike a failed connect in the POSIX client, which
    // closes it itself.
    connection.close();
    return "Write failed: " + *error;
  }
  log << "Print successful (" << bytes.size() << " bytes sent)" << std::endl;
  connection.close();
  return std::nullopt;
}

}  // namespace vorel::printers
