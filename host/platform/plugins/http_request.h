#pragma once
// A request of the HTTP facility on its own: what may be sent, the origin an address belongs
// to, and how a redirect turns a request into its next hop. The transfers live in http_client.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/result.h"

namespace host::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
};

// Dropped from a request once a redirect leaves the origin of its first address.
inline constexpr const char* kOriginBoundHeaders[] = {"x-device-token", "authorization"};

// Refuses a method or a header that cannot be sent as given (a line break would let the page
// write headers of its own), with the reason.
Status request_problem(const HttpRequest& request);

// "scheme://host:port" with the default port filled in; empty when the address does not parse.
std::string request_origin(const std::string& address);

// Whether an answer with this status sends the request elsewhere (with a Location header).
bool is_redirect_status(long status);

// Turns the request into the next hop of a redirect with this status to next: a 303, or a 301
// or 302 after a POST, goes on as a GET without its body and content headers; once a hop has
// left the first origin (left_first_origin), the origin-bound headers are dropped.
void redirect_request(HttpRequest& request, long status, const std::string& next, bool left_first_origin);

// Text in lower case (ASCII).
std::string lower(std::string text);

}  // namespace host::platform
