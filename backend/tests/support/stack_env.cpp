/*
 * Collects the settings of the local test stack from environment variables and a file of KEY=value
 * lines. The file is read first, then each setting is looked up, with the environment taking
 * precedence. A setting found in neither place throws.
 */
#include "support/stack_env.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#ifndef VOREL_SOURCE_DIR
#define VOREL_SOURCE_DIR "."
#endif

namespace vorel::test {
namespace {

StackEnv load() {
  std::map<std::string, std::string> kv;
  const char* file = std::getenv("VOREL_STACK_ENV");
  std::ifstream in(file ? file : VOREL_SOURCE_DIR "/.local/stack.env");
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first equals sign, so a value may contain more: `K="a=b"` gives a=b once the
    // matching quotes are removed.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
      value = value.substr(1, value.size() - 2);
    kv[line.substr(0, eq)] = value;
  }
  auto get = [&](const char* key) {
    // An empty variable counts as unset and falls back to the file.
    if (const char* v = std::getenv(key); v && *v) return std::string(v);
    const auto it = kv.find(key);
    if (it == kv.end() || it->second.empty())
      throw std::runtime_error(std::string(key) + " is unknown: start the local stack with scripts/stack up");
    return it->second;
  };
  return StackEnv{get("VOREL_BACKEND_URL"), get("VOREL_ANON_KEY"), get("VOREL_DATABASE_URL"),
                  get("VOREL_DATABASE_ADMIN_URL"), get("VOREL_JWT_SECRET"), get("VOREL_DEMO_EMAIL"),
                  get("VOREL_DEMO_PASSWORD"), get("VOREL_OTHER_EMAIL"), get("VOREL_OTHER_PASSWORD"),
                  get("VOREL_TRANSLATOR_URL"), get("VOREL_SQUARE_STANDIN_URL"), get("VOREL_SQUARE_APP_SECRET"),
                  get("VOREL_SQUARE_WEBHOOK_SIGNATURE_KEY")};
}

}  // namespace

// Loaded once, so later changes to the environment have no effect. If loading throws, the next
// call tries again.
const StackEnv& stack_env() {
  static const StackEnv env = load();
  return env;
}

}  // namespace vorel::test
