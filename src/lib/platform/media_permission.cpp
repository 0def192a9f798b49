/*
 * Grants a media request when it asks for video alone and comes from the app's own origin.
 */
#include "platform/media_permission.hpp"

namespace vorel::platform {

bool is_app_page(std::string_view page_uri) {
  if (!page_uri.starts_with(kAppOrigin)) return false;
  const std::string_view rest = page_uri.substr(kAppOrigin.size());
  // "vorel://app.example/" or "vorel://app:8080/" name another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool grant_media(const MediaRequest& request) {
  return request.video && !request.audio && !request.display && is_app_page(request.page_uri);
}

}  // namespace vorel::platform
