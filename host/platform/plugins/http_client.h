#pragma once
// The HTTP facility the page's requests to other origins go through: one request at a time per
// id, sent with libcurl on a worker thread, TLS verified against the system's CA store, the body
// handed out in pieces as the page reads it. Redirects are followed here, each hop checked
// against the caller's address check. Each request belongs to the document that made it and goes
// with it; one whose page stops sending or reading for a while is dropped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/result.h"
#include "host/platform/plugins/http_request.h"
#include "host/platform/plugins/resource_ids.h"

namespace host::platform {

struct HttpHead {
  long status = 0;
  std::string status_text;
  std::string url;  // after redirects
  HeaderList headers;
};

struct BodyPiece {
  std::string data;
  bool end = false;
};

inline const std::string kRequestCancelled = "Request cancelled";

class HttpClient {
 public:
  struct Options {
    std::chrono::milliseconds connect_timeout{15000};
    std::string ca_file;                  // empty: the system's CA store
    std::size_t buffer_limit = 1 << 20;   // body bytes held before the transfer waits for reads
    std::size_t piece_limit = 256 << 10;  // at most this much per piece
    int max_redirects = 20;
    // A request whose page neither sends it nor reads its body for this long is dropped, so a
    // body nobody reads is not held (paused) for the life of the process.
    std::chrono::milliseconds unread_limit{60000};
    // The numbering shared with the page's other host-side objects; null: one of its own.
    ResourceIds* ids = nullptr;
  };
  // Whether an address may be reached; asked for the first address and every redirect.
  using AddressCheck = std::function<bool(const std::string& address)>;
  using OnHead = std::function<void(Result<HttpHead>)>;
  using OnPiece = std::function<void(Result<BodyPiece>)>;

  HttpClient();
  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Checks the request and keeps it under a new id for its owner (the window whose document made
  // it); nothing is sent yet.
  Result<std::uint64_t> fetch(HttpRequest request, AddressCheck check, std::string owner = {});
  // Sends the request; on_head gets the final answer's head or the failure. Callbacks run on the
  // worker thread or, when the answer is known at once, on the calling thread.
  void send(std::uint64_t rid, OnHead on_head);
  // The next piece of the body: what has arrived (waiting for some when nothing has), with end
  // set on the last one. One read at a time per id.
  void read_body(std::uint64_t rid, OnPiece on_piece);
  // Drops the request at whatever stage; a waiting send or read is answered "Request cancelled".
  void cancel(std::uint64_t rid);
  // Drops every request of an owner (its document has gone), as cancel does.
  void cancel_owner(const std::string& owner);

  // Requests currently held, for tests.
  std::size_t held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::platform
