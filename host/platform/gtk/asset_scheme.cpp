// Serves app://localhost/<path> from the embedded WebAssetTable; HTML pages carry the content
// security policy as a response header. Every request is finished exactly once.
#include <libsoup/soup.h>

#include "host/platform/gtk/backend.h"
#include "host/platform/origin.h"

namespace host::platform::gtk {

namespace {

// Finishes the request with a not-found error carrying why; every rejected request ends here.
void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// What the scheme serves, owned by the web context's registration and freed with it.
struct AppAssets {
  config::WebAssetTable assets;
  std::string content_security_policy;
};

// The data is the AppAssets given at registration, read without copying.
void handle_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& app = *static_cast<const AppAssets*>(data);
  // A request whose origin is not kAppOrigin is refused before any lookup.
  if (origin_of(webkit_uri_scheme_request_get_uri(request)) != kAppOrigin)
    return fail(request, "unknown host");
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // The path is percent-decoded before lookup, so /a%20b.js resolves as /a b.js; a null result is
  // looked up as the empty path.
  gchar* path = g_uri_unescape_string(raw_path ? raw_path : "", nullptr);
  const auto served = app.assets.resolve(path ? path : "");
  g_free(path);
  if (!served) return fail(request, "not found");

  // g_bytes_new copies the body, so the response does not point into the table.
  g_autoptr(GBytes) bytes = g_bytes_new(served->body.data(), served->body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served->body.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->mime.c_str());
  // The policy goes in the response headers; only HTML responses get it, and other assets carry
  // just Content-Type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->mime.c_str());
  if (served->is_html())
    soup_message_headers_append(headers, "Content-Security-Policy",
                                app.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const config::WebAssetTable& assets,
                         const std::string& content_security_policy) {
  // Each registration owns its own copy of the table and policy; the destroy notify deletes it
  // when WebKit drops the scheme handler.
  webkit_web_context_register_uri_scheme(context, "app", handle_app_request,
                                         new AppAssets{assets, content_security_policy},
                                         [](gpointer data) { delete static_cast<AppAssets*>(data); });
}

}  // namespace host::platform::gtk
