/*
 * Performs one blocking HTTP request with libcurl and returns its status and body. Each call has
 * its own handle, header list and sink, and shares only the one-time library set-up. Transport
 * failures and oversized answers throw OutboundError, while an HTTP error status is returned as a
 * normal answer for the caller to judge.
 */
#include "functions/outbound.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace vorel::functions {
namespace {

struct Sink {
  std::string body;
  std::size_t limit;
  bool overflow = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // With a limit of 1000 and 900 bytes held, a piece of 100 still fits and one of 101 ends the
  // transfer.
  if (sink->body.size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

OutboundAnswer send(const OutboundRequest& request) {
  global_init();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw OutboundError("could not start an outbound request");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, &curl_slist_free_all);
  for (const auto& h : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) throw OutboundError("could not start an outbound request");
    // curl_slist_append returns the head of the list, usually the pointer already owned. Ownership
    // is released first, as reset would otherwise free the list it is about to keep. If appending
    // fails, the old list is still owned and gets freed.
    headers.release();
    headers.reset(grown);
  }
  Sink sink{{}, request.max_answer_bytes};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms > 0 ? request.timeout_ms : 20000));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method != "GET") {
    // libcurl keeps only this pointer, so the request's body must outlive the transfer. The
    // explicit size lets the body contain NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl_easy_perform(c);
  // Tested before rc, because an overflow also shows up there as a mere write error.
  if (sink.overflow) throw OutboundError("the service's answer is larger than allowed");
  if (rc != CURLE_OK) throw OutboundError(curl_easy_strerror(rc));
  OutboundAnswer answer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace vorel::functions
