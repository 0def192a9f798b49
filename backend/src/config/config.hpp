#pragma once
// Server settings, read from the environment and optionally a `KEY=value` file; the environment wins.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorel::config {

struct Config {
  std::string listen_host = "127.0.0.1";
  std::uint16_t listen_port = 54321;
  std::string database_url;        // the server's own role (vorel_app)
  std::string database_admin_url;  // migrations only
  std::string jwt_secret;
  std::string anon_key;
  std::string public_url;          // how clients reach this server, e.g. http://127.0.0.1:54321
  std::string storage_dir;
  std::string mail_mode = "log";   // log | outbox
  std::string web_root;            // browser mode; empty = off
  std::string diner_root;          // the diners' ordering page, served under /diner/; empty = off
  bool email_confirm = false;
  std::vector<std::string> redirect_allow;  // extra URL prefixes allowed as auth redirects
  std::string instance;            // this process's name among several over one database
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-For names the client
  int db_pool_size = 8;
  int workers = 8;
  int statement_timeout_ms = 5000;
  int max_rows = 10000;
  std::size_t max_body_bytes = 1536 * 1024;
  int max_connections = 4096;              // open HTTP connections in all
  int max_connections_per_address = 256;   // from one client address
  int head_timeout_ms = 20000;     // from a request's first byte to the end of its header
  int rate_per_address = 10;       // auth attempts per address per minute
  int rate_per_client = 60;        // auth attempts per client address per minute
  int access_token_ttl = 3600;
  int diner_misses_per_address = 20;  // unknown table codes per client address per minute
  int diner_misses_total = 200;       // unknown table codes from everyone per minute
  int diner_rounds_per_minute = 30;   // rounds one table session may send per minute (several phones)
  int diner_lines_per_round = 50;
  int diner_quantity_per_line = 99;
  int diner_session_notes = 4000;     // characters of kitchen and line notes in one table session
  int function_timeout_ms = 20000;  // a server function's calls to outside services
  int function_rate_per_user = 60;  // calls of one server function per user per minute
  // Every VOREL_* setting as given, for server functions' own settings (which may be secrets).
  std::map<std::string, std::string> settings;
};

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads `file` (when given) then the environment. Throws ConfigError on malformed values.
Config load(const std::optional<std::string>& file);

// Checks what `serve` needs; throws ConfigError naming the first missing setting.
void require_for_serve(const Config& c);

}  // namespace vorel::config
