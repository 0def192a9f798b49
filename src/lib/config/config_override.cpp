/*
 * Finds a deployment's configuration file, checks it and turns it into a page script. The path is
 * chosen first, loading then yields either the object or an error text, and an accepted object is
 * embedded in JavaScript that intercepts assignments to one window property.
 */
#include "config/config_override.hpp"

#include <fstream>
#include <sstream>

namespace vorel::config {

std::variant<nlohmann::json, std::string> load_config_override(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return "cannot read configuration file " + file.string();
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad syntax or an empty file gives a discarded value instead of a throw.
  auto object = nlohmann::json::parse(text.str(), nullptr, false);
  if (object.is_discarded()) {
    return "configuration file " + file.string() + " is not valid JSON";
  }
  if (!object.is_object()) {
    return "configuration file " + file.string() + " must hold a JSON object";
  }
  for (const auto& [name, value] : object.items()) {
    if (!value.is_string()) {
      return "configuration file " + file.string() + ": `" + name + "` must be a string";
    }
  }
  return object;
}

std::optional<std::filesystem::path> config_override_path(const std::optional<std::string>& option,
                                                          const char* env_value,
                                                          const std::filesystem::path& user_config_dir) {
  // A path from the option or the environment is returned without checking that it exists, so a
  // wrong one fails at loading instead of being skipped.
  if (option) {
    return std::filesystem::path(*option);
  }
  if (env_value != nullptr && *env_value != '\0') {
    return std::filesystem::path(env_value);
  }
  auto user_file = user_config_dir / "config.json";
  // With an error_code, a directory that cannot be examined counts as having no file instead of
  // throwing.
  std::error_code ignored;
  if (std::filesystem::exists(user_file, ignored)) {
    return user_file;
  }
  return std::nullopt;
}

std::string config_override_script(const nlohmann::json& override_object) {
  // dump() escapes every character that could end the literal; non-ASCII is escaped too.
  const auto literal = override_object.dump(-1, ' ', true);
  // The property already holds the override before the page assigns anything. Later sources win in
  // Object.assign: with override {url: b}, assigning {url: a, x: 1} leaves {url: b, x: 1}.
  return "(() => {\n"
         "  const override = " +
         literal +
         ";\n"
         "  let current = Object.assign({}, override);\n"
         "  Object.defineProperty(window, '__DANTRO_CONFIG__', {\n"
         "    configurable: true,\n"
         "    enumerable: true,\n"
         "    get: () => current,\n"
         "    set: (value) => { current = Object.assign({}, value, override); },\n"
         "  });\n"
         "})();\n";
}

}  // namespace vorel::config
