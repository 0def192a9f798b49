#include "config/config.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace vorel::config {
namespace {

using Settings = std::map<std::string, std::string>;

// Strips one matching pair of quotes and handles no escapes: 'a b' becomes a b, while a lone quote
// or a mismatched pair stays as it is.
std::string unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Blank lines and lines starting with # are skipped, and a leading "export " is dropped. Spaces
// around = are not trimmed, and a key given twice keeps its last value.
void read_file(const std::string& path, Settings& out) {
  std::ifstream in(path);
  if (!in) throw ConfigError("cannot read config file " + path);
  std::string line;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    if (line.rfind("export ", 0) == 0) line = line.substr(7);
    // The first = splits the line, so a value may contain more of them, as connection URLs often
    // do.
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw ConfigError("config file " + path + ": expected KEY=value: " + line);
    out[line.substr(0, eq)] = unquote(line.substr(eq + 1));
  }
}

// A missing or empty value gives the fallback, which is returned unchecked and may therefore be
// negative.
int to_int(const Settings& s, const std::string& key, int fallback) {
  const auto it = s.find(key);
  if (it == s.end() || it->second.empty()) return fallback;
  try {
    std::size_t used = 0;
    const int v = std::stoi(it->second, &used);
    // stoi stops at the first non-digit, so "12x" uses 2 of 3 characters and is refused. This
    // throw lands in the catch below, which supplies the full message for this case and for
    // overflow.
    if (used != it->second.size() || v < 0) throw ConfigError(key);
    return v;
  } catch (const std::exception&) {
    throw ConfigError(key + " must be a non-negative whole number");
  }
}

// The fallback applies just to a missing key. A key set to an empty value returns the empty
// string, unlike in to_int.
std::string get(const Settings& s, const std::string& key, const std::string& fallback = "") {
  const auto it = s.find(key);
  return it == s.end() ? fallback : it->second;
}

void parse_listen(const std::string& value, Config& c) {
  // Searching from the right keeps IPv6 colons in the host: [::1]:8080 splits into [::1] and 8080,
  // and the brackets are then removed.
  const auto colon = value.rfind(':');
  if (colon == std::string::npos) throw ConfigError("VOREL_LISTEN must be host:port");
  c.listen_host = value.substr(0, colon);
  if (c.listen_host.size() > 2 && c.listen_host.front() == '[') c.listen_host = c.listen_host.substr(1, c.listen_host.size() - 2);
  Settings one{{"port", value.substr(colon + 1)}};
  // The -1 fallback makes an empty port fail the range check below.
  const int port = to_int(one, "port", -1);
  if (port <= 0 || port > 65535) throw ConfigError("VOREL_LISTEN has a bad port");
  c.listen_port = static_cast<std::uint16_t>(port);
}

// Empty items are dropped, so "a,,b" gives a and b. Spaces around items are kept.
std::vector<std::string> split_list(const std::string& v) {
  std::vector<std::string> out;
  std::stringstream ss(v);
  std::string item;
  while (std::getline(ss, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

}  // namespace

Config load(const std::optional<std::string>& file) {
  Settings s;
  if (file) read_file(*file, s);
  for (char** env = environ; *env; ++env) {
    std::string kv(*env);
    if (kv.rfind("VOREL_", 0) != 0) continue;
    const auto eq = kv.find('=');
    s[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  Config c;
  parse_listen(get(s, "VOREL_LISTEN", "127.0.0.1:54321"), c);
  c.database_url = get(s, "VOREL_DATABASE_URL");
  c.database_admin_url = get(s, "VOREL_DATABASE_ADMIN_URL");
  c.jwt_secret = get(s, "VOREL_JWT_SECRET");
  c.anon_key = get(s, "VOREL_ANON_KEY");
  c.public_url = get(s, "VOREL_PUBLIC_URL", "http://" + c.listen_host + ":" + std::to_string(c.listen_port));
  while (!c.public_url.empty() && c.public_url.back() == '/') c.public_url.pop_back();
  c.storage_dir = get(s, "VOREL_STORAGE_DIR");
  c.mail_mode = get(s, "VOREL_MAIL_MODE", "log");
  if (c.mail_mode != "log" && c.mail_mode != "outbox") throw ConfigError("VOREL_MAIL_MODE must be log or outbox");
  c.web_root = get(s, "VOREL_WEB_ROOT");
  c.diner_root = get(s, "VOREL_DINER_ROOT");
  c.email_confirm = get(s, "VOREL_EMAIL_CONFIRM", "0") == "1";
  c.redirect_allow = split_list(get(s, "VOREL_REDIRECT_ALLOW"));
  c.instance = get(s, "VOREL_INSTANCE", host_name() + ":" + std::to_string(c.listen_port));
  c.trusted_proxies = split_list(get(s, "VOREL_TRUSTED_PROXIES"));
  c.db_pool_size = std::max(1, to_int(s, "VOREL_DB_POOL", c.db_pool_size));
  c.workers = std::max(1, to_int(s, "VOREL_WORKERS", c.workers));
  c.statement_timeout_ms = to_int(s, "VOREL_STATEMENT_TIMEOUT_MS", c.statement_timeout_ms);
  c.max_rows = std::max(1, to_int(s, "VOREL_MAX_ROWS", c.max_rows));
  c.max_connections = std::max(1, to_int(s, "VOREL_MAX_CONNECTIONS", c.max_connections));
  c.max_connections_per_address =
      std::max(1, to_int(s, "VOREL_MAX_CONNECTIONS_PER_ADDRESS", c.max_connections_per_address));
  c.head_timeout_ms = std::max(100, to_int(s, "VOREL_HEAD_TIMEOUT_MS", c.head_timeout_ms));
  c.rate_per_address = to_int(s, "VOREL_AUTH_RATE_PER_ADDRESS", c.rate_per_address);
  c.rate_per_client = to_int(s, "VOREL_AUTH_RATE_PER_CLIENT", c.rate_per_client);
  c.access_token_ttl = std::max(60, to_int(s, "VOREL_ACCESS_TOKEN_TTL", c.access_token_ttl));
  c.diner_misses_per_address = std::max(1, to_int(s, "VOREL_DINER_MISSES_PER_ADDRESS", c.diner_misses_per_address));
  c.diner_misses_total = std::max(1, to_int(s, "VOREL_DINER_MISSES_TOTAL", c.diner_misses_total));
  c.diner_rounds_per_minute = std::max(1, to_int(s, "VOREL_DINER_ROUNDS_PER_MINUTE", c.diner_rounds_per_minute));
  c.diner_lines_per_round = std::clamp(to_int(s, "VOREL_DINER_LINES_PER_ROUND", c.diner_lines_per_round), 1, 100);
  c.diner_quantity_per_line = std::clamp(to_int(s, "VOREL_DINER_QUANTITY_PER_LINE", c.diner_quantity_per_line), 1, 999);
  c.diner_session_notes = std::max(0, to_int(s, "VOREL_DINER_SESSION_NOTES", c.diner_session_notes));
  c.function_timeout_ms = std::max(100, to_int(s, "VOREL_FUNCTION_TIMEOUT_MS", c.function_timeout_ms));
  c.function_rate_per_user = to_int(s, "VOREL_FUNCTION_RATE_PER_USER", c.function_rate_per_user);
  c.settings = s;
  return c;
}

// Kept apart from load() so that a configuration without these values can still be loaded. The
// array order decides which missing name is reported.
void require_for_serve(const Config& c) {
  const std::pair<const char*, const std::string*> required[] = {
      {"VOREL_DATABASE_URL", &c.database_url},
      {"VOREL_JWT_SECRET", &c.jwt_secret},
      {"VOREL_ANON_KEY", &c.anon_key},
      {"VOREL_STORAGE_DIR", &c.storage_dir},
  };
  for (const auto& [name, value] : required) {
    if (value->empty()) throw ConfigError(std::string(name) + " is not set");
  }
  if (c.jwt_secret.size() < 32) throw ConfigError("VOREL_JWT_SECRET must be at least 32 characters");
}

}  // namespace vorel::config
