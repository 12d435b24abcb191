/*
 * Checks and rewrites outgoing HTTP requests. request_problem rejects a method or header name that
 * is not an HTTP token and a header value holding CR, LF or NUL; request_origin gives an origin
 * with explicit port for comparing hops; redirect_request turns a request into its next hop,
 * changing method and dropping headers as the status and origin call for.
 */
#include "host/platform/plugins/http_request.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <curl/curl.h>

namespace host::platform {
namespace {

bool is_token(const std::string& text) {
  static const std::string extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos;
  });
}

bool is_header_value(const std::string& text) {
  // The length 3 puts the NUL into the set; a plain literal would end before it.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Status request_problem(const HttpRequest& request) {
  if (!is_token(request.method)) return fail("invalid method");
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name) || !is_header_value(value)) return fail("invalid header " + name);
  }
  return success();
}

std::string request_origin(const std::string& address) {
  CURLU* url = curl_url();
  if (!url) return {};
  std::string origin;
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = lower(scheme) + "://" + lower(host) + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(url);
  return origin;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void redirect_request(HttpRequest& r, long status, const std::string& next, bool left_first_origin) {
  // 303 turns all but HEAD into GET; 301 and 302 only POST, so a PUT answered by 302 keeps its
  // method and body.
  const bool to_get = (status == 303 && r.method != "HEAD") ||
                      ((status == 301 || status == 302) && r.method == "POST");
  if (to_get) {
    r.method = "GET";
    r.body.reset();
    std::erase_if(r.headers, [](const auto& h) {
      const std::string name = lower(h.first);
      return name == "content-type" || name == "content-length" || name == "content-encoding" ||
             name == "content-language" || name == "content-location";
    });
  }
  // Headers named in kOriginBoundHeaders are dropped once the chain has left its first origin.
  if (left_first_origin) {
    std::erase_if(r.headers, [](const auto& h) {
      const std::string name = lower(h.first);
      return std::any_of(std::begin(kOriginBoundHeaders), std::end(kOriginBoundHeaders),
                         [&](const char* bound) { return name == bound; });
    });
  }
  r.url = next;
}

}  // namespace host::platform
