#include "platform/gtk/asset_scheme.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <vector>

namespace vorel::platform::gtk {

namespace {

constexpr const char* kScheme = "vorel";
constexpr const char* kOrigin = "vorel://app";

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& table = *static_cast<const assets::AssetTable*>(data);
  gchar* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  const std::string request_path = path != nullptr ? path : "/";
  g_free(path);
  auto result = assets::serve_asset(table, request_path.empty() ? "/" : request_path);
  if (auto* message = std::get_if<std::string>(&result)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message->c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto& asset = std::get<assets::ServedAsset>(result);
  const auto size = static_cast<gint64>(asset.bytes.size());
  auto* bytes = new std::vector<std::uint8_t>(std::move(asset.bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, std::string(asset.content_type).c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const assets::AssetTable& table) {
  webkit_web_context_register_uri_scheme(context, kScheme, serve_request, const_cast<assets::AssetTable*>(&table),
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

std::string app_url(std::string_view page) {
  return std::string(kOrigin) + (page.starts_with('/') ? "" : "/") + std::string(page);
}

}  // namespace vorel::platform::gtk
