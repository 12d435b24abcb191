// Serves app://localhost/<path> from the embedded WebAssetTable; HTML pages carry the content
// security policy as a response header. Every request is finished exactly once.
#include <libsoup/soup.h>

#include "host/platform/gtk/backend.h"
#include "host/platform/origin.h"

namespace host::platform::gtk {

namespace {

void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

void handle_app_request(WebKitURISchemeRequest* request, gpointer) {
  if (origin_of(webkit_uri_scheme_request_get_uri(request)) != kAppOrigin)
    return fail(request, "unknown host");
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  gchar* path = g_uri_unescape_string(raw_path ? raw_path : "", nullptr);
  const auto served = backend_settings().assets.resolve(path ? path : "");
  g_free(path);
  if (!served) return fail(request, "not found");

  GBytes* bytes = g_bytes_new(served->body.data(), served->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->body.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->mime.c_str());
  if (served->is_html())
    soup_message_headers_append(headers, "Content-Security-Policy",
                                backend_settings().content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace host::platform::gtk
