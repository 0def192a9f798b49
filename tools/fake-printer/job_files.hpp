#pragma once

#include <filesystem>

namespace vorel::fake_printer {

// The highest job number among the "job-NNNN.bin" files in `dir` (0 when there is none), so a printer
// restarted on the same folder numbers on instead of overwriting the jobs it printed before.
int last_job_number(const std::filesystem::path& dir);

}  // namespace vorel::fake_printer
