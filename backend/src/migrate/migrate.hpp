#pragma once
// Applies backend/sql/NNN_*.sql in name order, each once, each in its own transaction.
#include <string>
#include <vector>

namespace vorel::migrate {

// Answers the versions applied by this run. Throws on the first failing file (which is rolled back).
std::vector<std::string> apply_all(const std::string& admin_url, const std::string& sql_dir);

}  // namespace vorel::migrate
