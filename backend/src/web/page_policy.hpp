#pragma once
// The content policy of one of our HTML pages: scripts, styles and everything else from our own origin,
// the page's own inline script and style blocks pinned by their hashes, connections to the backend and
// its gateway only, and no framing.
#include <string>
#include <string_view>

namespace vorel::web {

struct PolicySources {
  std::string backend;  // origin of the backend the page talks to
  std::string gateway;  // origin of the live-updates socket
  bool wasm = false;    // the page compiles WebAssembly (the console's QR reader)
};

std::string page_policy(std::string_view html, const PolicySources& sources);

// "scheme://host[:port]" of an absolute URL; the text as it is when it has no scheme.
std::string origin_of(const std::string& url);

}  // namespace vorel::web
