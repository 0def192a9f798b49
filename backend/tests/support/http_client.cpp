/*
 * Sends one request at a time and blocks until its answer is complete. `request` hands the work to
 * `Impl::once`, which connects if there is no open stream, writes, reads and copies the result
 * into an `HttpAnswer`. The stream and its read buffer outlive a call so that the next one can
 * reuse the connection. A client therefore must not be shared by threads without a lock.
 */
#include "support/http_client.hpp"

#include <chrono>
#include <optional>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vorel::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

// Applies to the write and to the read separately, not to the request as a whole.
constexpr std::chrono::seconds kAnswerTimeout{60};

struct HttpClient::Impl {
  std::string host;
  unsigned short port;
  asio::io_context io;
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;

  void connect() {
    stream.emplace(io);
    asio::ip::tcp::resolver resolver(io);
    stream->connect(resolver.resolve(host, std::to_string(port)));
    // Bytes left over from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer.clear();
  }

  // Runs one exchange step under a deadline, so a server that never answers fails the test
  // instead of stalling it.
  template <class Start>
  void within(Start start) {
    boost::system::error_code result;
    // Beast applies this deadline only to asynchronous operations, which is why a blocking client
    // starts one and runs the context until it ends.
    stream->expires_after(kAnswerTimeout);
    start([&](boost::system::error_code ec, std::size_t) { result = ec; });
    // The context stops when `run` is out of work; without a restart the next `run` would return
    // at once and do nothing.
    io.restart();
    io.run();
    if (result) throw beast::system_error(result);
  }

  HttpAnswer once(const std::string& method, const std::string& target, const std::string& body,
                  const std::map<std::string, std::string>& headers) {
    if (!stream) connect();
    bhttp::request<bhttp::string_body> req{bhttp::string_to_verb(method), target, 11};
    req.set(bhttp::field::host, host);
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    // Sets the length header from the body, so the body must be in place first.
    req.prepare_payload();
    within([&](auto done) { bhttp::async_write(*stream, req, done); });
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // An answer to HEAD may announce a length but carries no body, and the parser would wait for
    // one.
    if (method == "HEAD") parser.skip(true);
    within([&](auto done) { bhttp::async_read(*stream, buffer, parser, done); });
    auto res = parser.release();
    HttpAnswer a;
    a.status = static_cast<int>(res.result_int());
    for (const auto& f : res) {
      std::string name(f.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // When a header is repeated, the last value stays.
      a.headers[name] = std::string(f.value());
    }
    a.body = std::move(res.body());
    if (!res.keep_alive()) stream.reset();
    return a;
  }
};

HttpClient::HttpClient(std::string host, unsigned short port) : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
}

// Defined here because `unique_ptr` needs the complete `Impl` to delete it.
HttpClient::~HttpClient() = default;

HttpAnswer HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                               const std::map<std::string, std::string>& headers) {
  try {
    return impl_->once(method, target, body, headers);
  } catch (const beast::system_error& e) {
    // A stream left over from a failed connect or exchange would be taken as usable by `once`. A
    // timeout is not tried again, as that would only repeat the long wait; a second failure of
    // another kind reaches the caller.
    impl_->stream.reset();
    if (e.code() == beast::error::timeout)
      throw std::runtime_error("no answer to " + method + " " + target + " within " +
                               std::to_string(kAnswerTimeout.count()) + " s");
    return impl_->once(method, target, body, headers);  // the server closed an idle connection; one fresh attempt
  }
}

}  // namespace vorel::test
