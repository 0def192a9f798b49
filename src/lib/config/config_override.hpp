#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vorel::config {

// Reads a deployment's override of the page's `__DANTRO_CONFIG__` block: a JSON object whose
// members are texts. Returns the object, or a message naming the file and what is wrong with it.
std::variant<nlohmann::json, std::string> load_config_override(const std::filesystem::path& file);

// Where the override comes from: `--config FILE`, else $VOREL_CONFIG, else config.json in the
// user's configuration directory for this application when that file exists.
std::optional<std::filesystem::path> config_override_path(const std::optional<std::string>& option,
                                                          const char* env_value,
                                                          const std::filesystem::path& user_config_dir);

// Page script run before the page's own scripts: whatever the page assigns to
// `__DANTRO_CONFIG__` is merged with the override, property by property, the override winning.
std::string config_override_script(const nlohmann::json& override_object);

}  // namespace vorel::config
