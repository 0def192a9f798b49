// Which media requests of a page the shell grants: the camera, to the console's own pages, and nothing
// else (no microphone, no screen capture, no other origin).
#pragma once

#include <string_view>

namespace vorel::platform {

inline constexpr std::string_view kAppOrigin = "vorel://app";

struct MediaRequest {
  std::string_view page_uri;  // the address of the page asking
  bool video = false;
  bool audio = false;
  bool display = false;
};

bool is_app_page(std::string_view page_uri);
bool grant_media(const MediaRequest& request);

}  // namespace vorel::platform
