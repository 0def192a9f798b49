// fake-printer: a network receipt printer for development and tests. It listens on 127.0.0.1, keeps each
// job's exact bytes and shows what the paper would look like, as text and as a PNG picture.
//
//   fake-printer [--port N] [--out DIR] [--encoding LABEL]   serve jobs (default port 9100, DIR ./printed)
//   fake-printer render JOB.bin [--encoding LABEL] [--png FILE]   print one saved job as text
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "escpos.hpp"
#include "job_files.hpp"
#include "job_listener.hpp"

namespace fs = std::filesystem;
using namespace vorel::fake_printer;

namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t g_stop = 0;

struct Options {
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
  std::string get(const std::string& key, std::string fallback) const {
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option takes the next argument as its value whatever it looks like: `--port 9100` stores
    // "9100" under "port". If an option is repeated, the last value wins.
    if (arg.rfind("--", 0) == 0 && i + 1 < argc) {
      options.values[arg.substr(2)] = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      throw std::invalid_argument("missing value for " + arg);
    } else {
      options.positional.push_back(arg);
    }
  }
  return options;
}

// Replaces a file that already exists, and throws if the file cannot be opened or the write fails.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int render(const Options& options) {
  // Position 0 holds the word "render", so the job file is at 1; main has checked that there are
  // exactly two.
  std::ifstream in(options.positional.at(1), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + options.positional.at(1));
  std::stringstream bytes;
  bytes << in.rdbuf();
  const auto paper = interpret(bytes.str(), options.get("encoding", "UTF-8"));
  std::cout << render_text(paper);
  // The text always goes to standard output; the picture is drawn only when --png names a file.
  if (options.values.contains("png")) render_png(paper, options.get("png", ""));
  return 0;
}

int serve(const Options& options) {
  const fs::path out_dir = options.get("out", "printed");
  const std::string encoding = options.get("encoding", "UTF-8");
  fs::create_directories(out_dir);
  int count = last_job_number(out_dir);
  JobListener listener(static_cast<std::uint16_t>(std::stoul(options.get("port", "9100"))),
                       [&](std::string job) {
                         // A status check connects and leaves without sending: no paper comes out.
                         if (job.empty()) return;
                         char stem[32];
                         std::snprintf(stem, sizeof stem, "job-%04d", ++count);
                         const fs::path base = out_dir / stem;
                         try {
                           write_file(base.string() + ".bin", job);
                           const auto paper = interpret(job, encoding);
                           write_file(base.string() + ".txt", render_text(paper));
                           render_png(paper, base.string() + ".png");
                           std::cout << "fake-printer: job " << count << ", " << job.size() << " bytes -> "
                                     << base.string() << ".png" << std::endl;
                         } catch (const std::exception& error) {
                           std::cerr << "fake-printer: job " << count << ": " << error.what() << std::endl;
                         }
                       });
  std::cout << "fake-printer: listening on 127.0.0.1:" << listener.port() << ", pictures in "
            << fs::absolute(out_dir).string() << std::endl;
  std::signal(SIGINT, [](int) { g_stop = 1; });
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  while (!g_stop) pause();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    if (!options.positional.empty() && options.positional[0] == "render" && options.positional.size() == 2) {
      return render(options);
    }
    if (!options.positional.empty()) throw std::invalid_argument("unknown arguments");
    return serve(options);
  } catch (const std::exception& error) {
    std::cerr << "fake-printer: " << error.what()
              << "\nusage: fake-printer [--port N] [--out DIR] [--encoding LABEL]\n"
              << "       fake-printer render JOB.bin [--encoding LABEL] [--png FILE]\n";
    // Bad arguments, an unreadable job file and a port that cannot be bound all end here with
    // status 2.
    return 2;
  }
}
