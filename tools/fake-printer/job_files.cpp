#include "job_files.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace vorel::fake_printer {

int last_job_number(const std::filesystem::path& dir) {
  int last = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("job-") || !name.ends_with(".bin")) continue;
    const std::string digits = name.substr(4, name.size() - 8);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    last = std::max(last, std::stoi(digits));
  }
  return last;
}

}  // namespace vorel::fake_printer
