#include "http/gzip.hpp"

#include <zlib.h>

#include <boost/asio/ip/address.hpp>

#include <cstdlib>
#include <stdexcept>

namespace vorel::http {
namespace {

constexpr std::size_t kWorthCompressing = 1024;
// Level 1 keeps nearly all of level 6's saving on JSON at less than half its CPU (bench-backend).
constexpr int kAnswerLevel = 1;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool on_this_host(std::string_view client) {
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(client, ec);
  if (ec) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  return address.is_loopback();
}

bool compressible(std::string_view type) {
  // Prefixes are compared, so parameters such as "; charset=utf-8" do not matter.
  return type.starts_with("text/") || type.starts_with("application/json") || type.starts_with("image/svg+xml") ||
         type.starts_with("application/wasm");
}

}  // namespace

bool accepts_gzip(const Request& req) {
  const auto field = req[bhttp::field::accept_encoding];
  std::string_view list(field.data(), field.size());
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const auto semi = entry.find(';');
    const auto coding = trim(entry.substr(0, semi));
    // The first entry naming gzip or * settles the answer. In "br, gzip;q=0.5" br is skipped and
    // 0.5 > 0 gives true; "gzip;q=0.000" gives false.
    if (coding != "gzip" && coding != "*") continue;
    if (semi == std::string_view::npos) return true;
    const auto param = trim(entry.substr(semi + 1));
    if (!param.starts_with("q=")) return true;
    return std::strtod(std::string(param.substr(2)).c_str(), nullptr) > 0;
  }
  return false;
}

std::string gzip(std::string_view data, int level) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer rather than zlib's.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: deflateInit2 failed");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
  return out;
}

namespace {

void compress_at(const Request& req, Response& res, int level) {
  const auto type = res[bhttp::field::content_type];
  if (!compressible(std::string_view(type.data(), type.size()))) return;
  res.set(bhttp::field::vary, "Accept-Encoding");
  if (res.body().size() < kWorthCompressing || !accepts_gzip(req)) return;
  res.body() = gzip(res.body(), level);
  res.set(bhttp::field::content_encoding, "gzip");
}

}  // namespace

void compress_if_accepted(const Request& req, Response& res) { compress_at(req, res, Z_DEFAULT_COMPRESSION); }

void compress_answer(const Request& req, Response& res, std::string_view client) {
  if (res.count(bhttp::field::content_encoding) || on_this_host(client)) return;
  compress_at(req, res, kAnswerLevel);
  res.prepare_payload();
}

}  // namespace vorel::http
