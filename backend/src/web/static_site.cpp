#include "web/static_site.hpp"

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "http/gzip.hpp"
#include "web/page_policy.hpp"

namespace vorel::web {
namespace {

namespace fs = std::filesystem;

std::string content_type_of(const fs::path& p) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".mp3", "audio/mpeg"}, {".wav", "audio/wav"}, {".woff2", "font/woff2"},
      {".woff", "font/woff"}, {".ttf", "font/ttf"}, {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"}, {".wasm", "application/wasm"}};
  // The lookup is case-sensitive, so a name ending in .PNG is sent as application/octet-stream.
  const auto it = types.find(p.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<std::string> read_file(const fs::path& p) {
  std::error_code ec;
  // The error_code overload reports a missing path as false instead of throwing. Directories fail
  // here too, so a request for one ends at the index page.
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only plain relative segments reach the file system.
std::optional<fs::path> relative_of(const std::string& path) {
  fs::path out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A parent segment refuses the whole path rather than being resolved, so even a/../b gives
    // nullopt.
    if (seg == ".." || seg.find('\0') != std::string::npos || seg.find('\\') != std::string::npos) return std::nullopt;
    // Empty and single-dot segments are dropped: /assets//./app.js becomes assets/app.js, and /
    // becomes an empty path.
    if (!seg.empty() && seg != ".") out /= seg;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string websocket_url(const std::string& public_url) {
  if (public_url.rfind("https://", 0) == 0) return "wss://" + public_url.substr(8) + "/ws";
  if (public_url.rfind("http://", 0) == 0) return "ws://" + public_url.substr(7) + "/ws";
  return public_url + "/ws";
}

}  // namespace

StaticSite::StaticSite(const config::Config& c)
    : root_(c.web_root), diner_root_(c.diner_root), backend_origin_(origin_of(c.public_url)),
      gateway_origin_(origin_of(websocket_url(c.public_url))) {
  const nlohmann::json block = {{"url", c.public_url},
                                {"anonKey", c.anon_key},
                                {"name", "Local"},
                                {"frontUrl", c.public_url + "/diner/"},
                                {"merchantUrl", c.public_url + "/"},
                                {"webSocketUrl", websocket_url(c.public_url)}};
  config_json_ = block.dump();
  // A value must never close the surrounding script element.
  for (std::size_t at = 0; (at = config_json_.find("</", at)) != std::string::npos; at += 3) config_json_.replace(at, 2, "<\\/");
}

std::string StaticSite::inject_config(const std::string& page, const std::string& config_json) {
  const std::string marker = "window.__DANTRO_CONFIG__";
  const auto start = page.find(marker);
  const std::string replacement = marker + " = " + config_json + ";";
  // A page without the marker gets a script of its own right after <head>, ahead of scripts that
  // follow there, or at the very front when there is no such tag.
  if (start == std::string::npos) {
    const auto head = page.find("<head>");
    const std::string script = "<script>" + replacement + "</script>";
    return head == std::string::npos ? script + page : page.substr(0, head + 6) + script + page.substr(head + 6);
  }
  // The block ends at the first brace directly followed by a semicolon, and both characters are
  // replaced with it. Without that ending the page is returned unchanged.
  const auto end = page.find("};", start);
  if (end == std::string::npos) return page;
  return page.substr(0, start) + replacement + page.substr(end + 2);
}

http::Response StaticSite::serve(const http::Request& req, const std::string& decoded_path) const {
  constexpr std::string_view diner = "/diner";
  // The prefix must end at a slash or at the end of the path: /diner/app.js goes to the diner root
  // as /app.js, while /dinerx stays with the main root.
  if (decoded_path.rfind(diner, 0) == 0 && (decoded_path.size() == diner.size() || decoded_path[diner.size()] == '/'))
    return serve_from(req, diner_root_, decoded_path.substr(diner.size()));
  return serve_from(req, root_, decoded_path);
}

// Only the console compiles WebAssembly (its QR reader).
std::string StaticSite::policy_of(const std::string& page, bool console) const {
  return page_policy(page, {backend_origin_, gateway_origin_, console});
}

http::Response StaticSite::serve_from(const http::Request& req, const std::string& root_dir,
                                      const std::string& rel_path) const {
  if (root_dir.empty()) return http::error_response(req, 404, "not_found", "Not found");
  const auto rel = relative_of(rel_path);
  if (!rel) return http::error_response(req, 400, "invalid_path", "Invalid path");
  const fs::path root(root_dir);
  fs::path file = root / *rel;
  auto body = rel->empty() ? std::nullopt : read_file(file);
  bool is_index = false;
  if (!body) {
    file = root / "index.html";
    body = read_file(file);
    is_index = true;
  }
  if (!body) return http::error_response(req, 404, "not_found", "The web build is not present");
  if (file.filename() == "index.html") {
    body = inject_config(*body, config_json_);
    is_index = true;
  }
  http::Response res{http::bhttp::status::ok, req.version()};
  res.set(http::bhttp::field::content_type, content_type_of(file));
  res.set(http::bhttp::field::cache_control, is_index ? "no-cache" : "public, max-age=3600");
  if (is_index) res.set("Content-Security-Policy", policy_of(*body, root_dir == root_));
  res.keep_alive(req.keep_alive());
  res.body() = std::move(*body);
  http::compress_if_accepted(req, res);
  res.prepare_payload();
  if (req.method() == http::bhttp::verb::head) res.body().clear();
  return res;
}

}  // namespace vorel::web
