#pragma once
// Sends raw bytes on a fresh connection and reads until the server closes it: for requests no
// well-behaved client would write.
#include <string>

namespace vorel::test {

struct RawAnswer {
  int status = 0;        // 0 when no HTTP answer came
  bool closed = false;   // the server ended the connection after answering
  std::string text;
};

RawAnswer raw_exchange(unsigned short port, const std::string& bytes);

}  // namespace vorel::test
