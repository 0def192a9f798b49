#pragma once
// Brings a database to the tree's schema: the numbered migrations backend/sql/NNN_*.sql in name order,
// each once, then every file of backend/sql/definitions (functions, triggers, policies) whose text
// differs from the one last applied there, in name order. Each file runs in its own transaction.
#include <string>
#include <vector>

namespace vorel::migrate {

struct Applied {
  std::vector<std::string> migrations;   // versions (file stems)
  std::vector<std::string> definitions;  // definitions file names
};

// Throws on the first failing file (which is rolled back).
Applied apply_all(const std::string& admin_url, const std::string& sql_dir);

}  // namespace vorel::migrate
