#pragma once
// Calls from server functions to outside services over HTTP(S), through libcurl.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::functions {

struct OutboundRequest {
  std::string method = "POST";
  std::string url;                   // http or https only; redirects are not followed
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  int timeout_ms = 0;                // 0: the functions' time-out setting
  std::size_t max_answer_bytes = 1 << 20;
};

struct OutboundAnswer {
  long status = 0;
  std::string body;
};

// The service could not be reached or answered too much. The message names the transport failure
// only, never the address, headers or body, since those may carry a key.
struct OutboundError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

OutboundAnswer send(const OutboundRequest& request);

}  // namespace vorel::functions
