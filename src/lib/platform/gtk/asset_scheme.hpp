#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "assets/asset_source.hpp"

namespace vorel::platform::gtk {

// Serves the `vorel` scheme of `context` from `table`, which must outlive the context, as a secure
// origin that the console's requests may reach.
void register_asset_scheme(WebKitWebContext* context, const assets::AssetTable& table);

// The address of one of the console's pages ("index.html", "/splashscreen.html") under that scheme.
std::string app_url(std::string_view page);

}  // namespace vorel::platform::gtk
