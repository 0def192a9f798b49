#pragma once
// Test side of gzip: what a browser does with a gzip-encoded body.
#include <zlib.h>

#include <string>

namespace vorel::test {

// The decoded text, or a marker that cannot pass for it when the stream is broken or cut short.
inline std::string gunzip(const std::string& data) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char chunk[16384];
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : "<not a complete gzip stream>";
}

}  // namespace vorel::test
