// Packs the console's files into sources compiled into the shell: every file Brotli-compressed
// into one byte blob, and a gperf keyword file mapping "/path" to its slice of the blob. Outputs
// are rewritten only when their content changes, so an unchanged UI does not relink the shell.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

// skipped holds canonical paths, so is_skipped can compare them directly.
struct Options {
  fs::path out;
  std::vector<fs::path> sources;
  std::set<fs::path> skipped;
  int quality = BROTLI_MAX_QUALITY;
};

// A file's slice of the blob. offset and compressed_size count Brotli bytes, and size is the
// length before compression.
struct Entry {
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Every option takes a value, so a flag in last place is an error whatever its name.
    if (i + 1 >= argc) {
      throw std::runtime_error("missing value after " + flag);
    }
    const std::string value = argv[++i];
    if (flag == "--out") {
      options.out = value;
    } else if (flag == "--source") {
      options.sources.emplace_back(value);
    } else if (flag == "--skip") {
      // Resolves links and ".." where it can and accepts a path that does not exist.
      options.skipped.insert(fs::weakly_canonical(value));
    } else if (flag == "--quality") {
      options.quality = std::stoi(value);
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (options.out.empty() || options.sources.empty()) {
    throw std::runtime_error(
        "usage: vorel-asset-packer --out DIR --source DIR... [--skip FILE|DIR]... [--quality N]");
  }
  return options;
}

std::string read_file(const fs::path& file) {
  // Binary mode stops Windows from translating line ends, which would change both the content and
  // the recorded size.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string compress(const std::string& bytes, int quality) {
  // Allocates the worst case. size goes in as the capacity and comes out as the real length, to
  // which the string is then cut. A bound of 0 means the input is too large to compress, hence the
  // check for an empty buffer.
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  const auto* input = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (out.empty() || !BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                            input, &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Keys go into gperf's keyword list inside double quotes; refuse names that would break it.
std::string key_for(const fs::path& root, const fs::path& file) {
  // generic_string gives forward slashes on Windows too: ui/css/a.css under the source ui becomes
  // "/css/a.css".
  const std::string key = "/" + fs::relative(file, root).generic_string();
  // Taken as unsigned char, because a byte above 0x7F could be negative as a char and be refused
  // as a control character.
  if (std::ranges::any_of(key,
                          [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == ','; })) {
    throw std::runtime_error("unsupported character in asset name " + key);
  }
  return key;
}

// A skipped folder skips everything beneath it.
bool is_skipped(const Options& options, const fs::path& file) {
  // Tries the file, then each parent up to the root: for /a/b/c.js it looks up /a/b/c.js, /a/b and
  // /a.
  for (auto path = fs::weakly_canonical(file); path.has_relative_path(); path = path.parent_path()) {
    if (options.skipped.contains(path)) {
      return true;
    }
  }
  return false;
}

std::map<std::string, fs::path> collect(const Options& options) {
  // Sorted by key, so the blob and the index come out in the same order whatever order the file
  // system lists files in. Without that, write_if_changed could see changes where there are none.
  std::map<std::string, fs::path> files;
  for (const auto& root : options.sources) {
    if (!fs::is_directory(root)) {
      throw std::runtime_error("asset folder missing: " + root.string());
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file() || is_skipped(options, item.path())) {
        continue;
      }
      const auto key = key_for(root, item.path());
      // emplace keeps the first file on a clash, so files[key] in the message is the earlier of
      // the two. Clashes arise between source folders that hold the same relative path.
      if (!files.emplace(key, item.path()).second) {
        throw std::runtime_error("two files would be served as " + key + ": " + files[key].string() +
                                 " and " + item.path().string());
      }
    }
  }
  if (!files.contains("/index.html")) {
    throw std::runtime_error("no /index.html among the assets (has the web build run?)");
  }
  return files;
}

void write_if_changed(const fs::path& file, const std::string& content) {
  // Returning without opening the file keeps its timestamp, which build tools go by.
  if (fs::exists(file) && read_file(file) == content) {
    return;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

// Writes the blob as a C++ array of decimal numbers, 32 to a line. The extern declaration comes
// first because a const array at namespace scope is otherwise private to its source file, and the
// index refers to it from another.
std::string blob_source(std::span<const char> blob) {
  std::string text =
      "#include <cstdint>\n\nnamespace vorel::assets {\n\nextern const std::uint8_t kAssetBlob[];\n"
      "alignas(16) const std::uint8_t kAssetBlob[] = {\n";
  text.reserve(text.size() + blob.size() * 4 + 64);
  for (std::size_t i = 0; i < blob.size(); ++i) {
    // Without the cast, a byte such as 0xFF could print as -1.
    text += std::to_string(static_cast<unsigned char>(blob[i]));
    text += (i % 32 == 31) ? ",\n" : ",";
  }
  // The closing 0 keeps the array valid when the blob is empty. No entry covers it.
  text += "0};\n\n}  // namespace vorel::assets\n";
  return text;
}

// Builds the gperf input: declarations, one line per file, then the lookup function copied into
// the output. A file at offset 0 with 120 packed and 300 original bytes gives "/index.html", 0,
// 120, 300. The order of the numbers must match the fields of AssetSlot, and the initializer
// suffix supplies zeros for those three fields in unused table slots.
std::string keyword_source(const std::map<std::string, Entry>& entries) {
  std::string text =
      "%{\n#include <cstring>\n\n#include \"assets/asset_source.hpp\"\n\n"
      "namespace vorel::assets {\nextern const std::uint8_t kAssetBlob[];\n}\n%}\n"
      "%language=C++\n%readonly-tables\n%struct-type\n%define class-name AssetIndex\n"
      "%define lookup-function-name find\n%define initializer-suffix ,0,0,0\n"
      "struct AssetSlot { const char* name; std::size_t offset; std::size_t compressed_size; std::size_t "
      "size; };\n"
      "%%\n";
  for (const auto& [key, entry] : entries) {
    text += "\"" + key + "\", " + std::to_string(entry.offset) + ", " +
            std::to_string(entry.compressed_size) + ", " + std::to_string(entry.size) + "\n";
  }
  text +=
      "%%\n"
      "std::optional<vorel::assets::PackedAsset> vorel::assets::find_embedded_asset(std::string_view key) {\n"
      "  const AssetSlot* slot = AssetIndex::find(key.data(), key.size());\n"
      "  if (slot == nullptr) {\n    return std::nullopt;\n  }\n"
      "  return PackedAsset{{kAssetBlob + slot->offset, slot->compressed_size}, slot->size};\n}\n";
  return text;
}

// Collects, reads and compresses everything before writing, so a failure in those steps leaves the
// earlier outputs as they were.
void pack(const Options& options) {
  std::string blob;
  std::map<std::string, Entry> entries;
  std::size_t original = 0;
  for (const auto& [key, file] : collect(options)) {
    const auto bytes = read_file(file);
    const auto packed = compress(bytes, options.quality);
    // The offset is the blob's length before this file is appended. Files packed to 100 and 40
    // bytes get offsets 0 and 100, and the blob ends at 140.
    entries.emplace(key, Entry{blob.size(), packed.size(), bytes.size()});
    blob += packed;
    original += bytes.size();
  }
  fs::create_directories(options.out);
  write_if_changed(options.out / "asset_blob.cpp", blob_source(blob));
  write_if_changed(options.out / "asset_index.gperf", keyword_source(entries));
  std::printf("asset-packer: %zu files, %zu bytes packed into %zu\n", entries.size(), original, blob.size());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Bad options, unreadable files and a --quality that is not a number all arrive here as
    // exceptions, and the failing exit code lets the build stop.
    pack(parse_options(argc, argv));
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "asset-packer: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
