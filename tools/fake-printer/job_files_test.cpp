#include "job_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using vorel::fake_printer::last_job_number;

TEST(JobFiles, NumbersOnAfterTheHighestSavedJob) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("fake-printer-jobs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  EXPECT_EQ(last_job_number(dir), 0);  // no folder yet
  fs::create_directories(dir);
  EXPECT_EQ(last_job_number(dir), 0);
  for (const char* name : {"job-0001.bin", "job-0012.bin", "job-0012.png", "job-0040.txt", "job-x.bin",
                           "notes.bin", "job-.bin"}) {
    std::ofstream(dir / name) << "x";
  }
  EXPECT_EQ(last_job_number(dir), 12);
  fs::remove_all(dir);
}
