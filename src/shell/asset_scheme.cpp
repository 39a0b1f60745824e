/*
 * Answers the web view's requests on the asset scheme. serve_asset resolves the path against the
 * shell's embedded page table, and its result goes back as a memory stream with status, content
 * type and headers. An exception thrown while serving, such as a damaged asset, finishes the
 * request with that error instead.
 */
#include <string>

#include "config/app_config.h"
#include "shell/asset_server.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse response;
  try {
    // A request with no path is served as the empty path, which serve_asset maps to index.html.
    response = serve_asset(state->shell->context().assets, path != nullptr ? path : "",
                           config::kAssetOrigin);
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap so the GBytes can point at it without a copy; the free function
  // deletes the string once the last reference to the bytes is dropped.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  // fetch() sees only what the headers carry, so the type goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace quorvi::shell
