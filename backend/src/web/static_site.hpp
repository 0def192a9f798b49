#pragma once
// Browser mode: serves the console's web build, with index.html as the fallback for client routes
// and its configuration block rewritten to point at this server. The diners' page is a second
// build with its own fallback, under /diner/.
#include <string>

#include "config/config.hpp"
#include "http/message.hpp"

namespace vorel::web {

class StaticSite {
 public:
  explicit StaticSite(const config::Config& c);
  bool enabled() const { return !root_.empty() || !diner_root_.empty(); }
  http::Response serve(const http::Request& req, const std::string& decoded_path) const;
  // The page with its configuration block replaced; exposed for tests.
  static std::string inject_config(const std::string& page, const std::string& config_json);

 private:
  http::Response serve_from(const http::Request& req, const std::string& root, const std::string& rel_path) const;
  std::string policy_of(const std::string& page, bool console) const;

  std::string root_;
  std::string diner_root_;
  std::string config_json_;
  std::string backend_origin_;
  std::string gateway_origin_;
};

}  // namespace vorel::web
