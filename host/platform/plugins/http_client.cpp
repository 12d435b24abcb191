/*
 * Runs HTTP requests for pages on one libcurl multi handle driven by a worker thread. fetch stores
 * a Transfer under a new id, send queues a start action, and the worker builds an easy handle per
 * hop whose header and write callbacks fill the transfer's head and buffer under Impl::mutex.
 * Answers to the caller are collected as Deliveries while the mutex is held and run only after it
 * is let go, so a callback can call back into the client without blocking on the non-recursive
 * mutex. Redirects are followed by hand: a hop ends, the request is rewritten and a new hop
 * begins. An entry in transfers means the request is still live; erasing it ends it for every
 * caller.
 */
#include "host/platform/plugins/http_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <curl/curl.h>

namespace host::platform {
namespace {

// curl_global_init must run once before any handle is made; call_once gives every Impl the one
// call.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

// Answers collected under the lock and given after it is let go.
using Deliveries = std::vector<std::function<void()>>;

// Only ever called after the mutex has been released.
void run_all(Deliveries& deliveries) {
  for (auto& d : deliveries) d();
}

}  // namespace

// One request and what has come back of it. Guarded by Impl::mutex, except the curl handles and
// error buffer, which only the worker thread touches.
struct HttpClient::Impl {
  // Shared by transfers, active and queued actions, so it lives until the last of them lets go;
  // enable_shared_from_this lets give_piece queue a resume holding only a reference.
  struct Transfer : std::enable_shared_from_this<Transfer> {
    // Back pointer for the static curl callbacks, which get only the Transfer.
    Impl* impl = nullptr;
    std::uint64_t rid = 0;
    // Groups requests for cancel_owner.
    std::string owner;
    // When the page last sent or read, or its waiting read was answered.
    std::chrono::steady_clock::time_point touched = std::chrono::steady_clock::now();
    HttpRequest request;
    AddressCheck check;
    // Origin of the first URL as request_origin gives it; once a hop leaves it, left_first_origin
    // stays true even if a later hop returns.
    std::string first_origin;
    bool left_first_origin = false;
    int redirects = 0;

    // Set by send, so a second send for the same id is answered "unknown request"; also tells
    // cancel whether the worker may hold a handle.
    bool sent = false;
    bool cancelled = false;
    // The send has been answered, with a head or a failure; it is never answered twice.
    bool head_given = false;

    // The answer being received.
    HttpHead head;
    bool head_complete = false;
    bool redirecting = false;  // this hop's answer is a redirect; its body is dropped

    // Body bytes received and not yet read; ended means the final hop finished with CURLE_OK,
    // failure is text for the next read.
    std::string buffer;
    bool ended = false;
    std::optional<std::string> failure;
    // The write callback returned CURL_WRITEFUNC_PAUSE and the worker must be asked to resume once
    // the buffer drains.
    bool paused = false;
    OnHead on_head;
    OnPiece on_piece;

    // Worker thread only.
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    // Cleared per hop; hop_done prefers it to curl_easy_strerror when curl has filled it.
    char error_text[CURL_ERROR_SIZE] = {};
  };
  using TransferPtr = std::shared_ptr<Transfer>;

  Options options;
  mutable std::mutex mutex;
  std::map<std::uint64_t, TransferPtr> transfers;
  ResourceIds own_ids;
  // Uses the shared numbering when Options gives one, so ids do not clash with the page's other
  // objects.
  ResourceIds& ids() { return options.ids ? *options.ids : own_ids; }

  // Work for the worker thread, queued under the mutex.
  enum class Action { start, resume, remove };
  // The only way other threads reach curl handles; the worker swaps it out under the mutex each
  // pass.
  std::deque<std::pair<Action, TransferPtr>> actions;
  CURLM* multi = nullptr;
  // Atomic because the destructor's thread sets it while the worker loop reads it.
  std::atomic<bool> stopping{false};
  std::thread worker;
  // Lets hop_done find a transfer from a CURLMsg, and keeps the transfer alive while curl may
  // still call its callbacks.
  std::map<CURL*, TransferPtr> active;  // worker thread only

  // The multi handle exists before the worker starts, since run uses it at once.
  explicit Impl(Options o) : options(std::move(o)) {
    global_init();
    multi = curl_multi_init();
    worker = std::thread([this] { run(); });
  }

  // The wakeup makes curl_multi_poll return now rather than after its 1000 ms timeout; after join
  // only this thread touches active.
  ~Impl() {
    stopping = true;
    curl_multi_wakeup(multi);
    worker.join();
    while (!active.empty()) release(*active.begin()->second);
    curl_multi_cleanup(multi);
  }

  // Caller holds the mutex.
  void queue(Action action, TransferPtr t) {
    actions.emplace_back(action, std::move(t));
    // Without the wakeup the action would wait up to a second for the poll to time out.
    curl_multi_wakeup(multi);
  }

  // Each pass: take queued actions, let curl progress, handle finished hops, drop stale requests,
  // then wait up to 1000 ms for socket activity or a wakeup.
  void run() {
    while (!stopping) {
      std::deque<std::pair<Action, TransferPtr>> todo;
      {
        std::lock_guard lock(mutex);
        // Swapping keeps the lock short; the actions run unlocked because begin_hop and release
        // lock on their own where needed.
        todo.swap(actions);
      }
      for (auto& [action, t] : todo) {
        switch (action) {
          case Action::start: begin_hop(t); break;
          case Action::resume:
            // The transfer may have been released since it paused, hence the handle check.
            if (t->easy) curl_easy_pause(t->easy, CURLPAUSE_CONT);
            break;
          // Queued by cancel; frees the handle even while the hop is in flight.
          case Action::remove: release(*t); break;
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        // hop_done may start the next hop, whose handle is driven from the next pass.
        if (msg->msg == CURLMSG_DONE) hop_done(msg->easy_handle, msg->data.result);
      }
      // Runs every pass, so a stale request goes at most about a second after unread_limit.
      drop_unread();
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  // Drops the requests whose page has stopped sending and reading. Worker thread.
  void drop_unread() {
    // With unread_limit 60000 ms, a request last touched 61 s ago and with no send or read waiting
    // is stale; one with a read waiting stays however slow the network is. A fetched but never
    // sent request ages from its creation.
    const auto before = std::chrono::steady_clock::now() - options.unread_limit;
    std::vector<std::uint64_t> stale;
    {
      std::lock_guard lock(mutex);
      for (const auto& [rid, t] : transfers) {
        if (!t->on_head && !t->on_piece && t->touched < before) stale.push_back(rid);
      }
    }
    // cancel takes the mutex itself, so ids are gathered first and cancelled after unlocking.
    for (auto rid : stale) cancel(rid);
  }

  // Erasing the id first makes later send or read calls answer "unknown request" and a repeated
  // cancel do nothing; cancelled makes the worker's callbacks stop. A request never sent has no
  // handle, so no remove is queued.
  void cancel(std::uint64_t rid) {
    Deliveries out;
    {
      std::lock_guard lock(mutex);
      auto it = transfers.find(rid);
      if (it == transfers.end()) return;
      TransferPtr t = it->second;
      transfers.erase(it);
      t->cancelled = true;
      if (t->on_head) {
        out.push_back([cb = std::move(t->on_head)] { cb(fail(kRequestCancelled)); });
        t->on_head = nullptr;
      }
      if (t->on_piece) {
        out.push_back([cb = std::move(t->on_piece)] { cb(fail(kRequestCancelled)); });
        t->on_piece = nullptr;
      }
      if (t->sent) queue(Action::remove, t);
    }
    run_all(out);
  }

  void release(Transfer& t) {
    if (!t.easy) return;
    // The handle leaves the multi before cleanup; the header list is freed only after the handle
    // that reads it.
    curl_multi_remove_handle(multi, t.easy);
    active.erase(t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.header_list);
    // A second call finds easy null and does nothing, as when remove arrives after hop_done
    // already released.
    t.easy = nullptr;
    t.header_list = nullptr;
  }

  // Sets up and adds the easy handle for the transfer's current request. Worker thread.
  void begin_hop(const TransferPtr& t) {
    // Copied under the lock because redirect_locked rewrites t->request; the head is reset so a
    // redirect's headers do not carry into the next hop.
    HttpRequest request;
    {
      std::lock_guard lock(mutex);
      if (t->cancelled) return;
      request = t->request;
      t->head = HttpHead{};
      t->head_complete = false;
      t->redirecting = false;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
      Deliveries out;
      {
        std::lock_guard lock(mutex);
        // A failed handle allocation answers the waiting send with "out of memory".
        fail_locked(*t, "out of memory", out);
      }
      return run_all(out);
    }
    t->easy = easy;
    t->error_text[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // curl does not follow redirects itself, so each hop passes the address check and header
    // stripping in redirect_locked.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals, which matters off the main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Peer certificate and host name are verified; ca_file, when set, is used as the CA bundle.
    if (!options.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error_text);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    // A raw pointer is handed to curl; the entry in active keeps the Transfer alive while the
    // handle exists.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());

    // HEAD uses NOBODY so curl does not wait for a body; any other method, or a GET with a body,
    // is sent by name, e.g. "PATCH".
    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
      has_content_type = has_content_type || lower(name) == "content-type";
      // "Name;" is how curl sends a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->header_list = curl_slist_append(t->header_list, line.c_str());
    }
    if (request.body) {
      // The size is set before COPYPOSTFIELDS so curl copies exactly that many bytes, zero bytes
      // included, instead of measuring a C string.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body->data());
      // Neither a made-up content type nor a wait for "100 Continue".
      if (!has_content_type) t->header_list = curl_slist_append(t->header_list, "Content-Type:");
      t->header_list = curl_slist_append(t->header_list, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->header_list);
    active[easy] = t;
    curl_multi_add_handle(multi, easy);
  }

  // Called on the worker thread for each header line, status lines and the blank line ending each
  // block included; returning the full length lets the transfer go on.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    Deliveries out;
    {
      std::lock_guard lock(t->impl->mutex);
      t->impl->header_line(*t, line, out);
    }
    run_all(out);
    return size * count;
  }

  // Caller holds the mutex.
  void header_line(Transfer& t, const std::string& line, Deliveries& out) {
    // e.g. "HTTP/1.1 404 Not Found" gives status 404 and status_text "Not Found"; "HTTP/2 200" has
    // no second space, so status_text stays empty.
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line: an informational answer or a proxy's answer came before.
      t.head = HttpHead{};
      auto first = line.find(' ');
      if (first != std::string::npos) {
        t.head.status = std::strtol(line.c_str() + first + 1, nullptr, 10);
        auto second = line.find(' ', first + 1);
        if (second != std::string::npos) t.head.status_text = line.substr(second + 1);
      }
      return;
    }
    if (!line.empty()) {
      auto colon = line.find(':');
      // Lines without a colon are skipped; the name is kept as sent.
      if (colon == std::string::npos) return;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      // An all-blank value becomes empty: npos plus one wraps to 0.
      value.erase(value.find_last_not_of(" \t") + 1);
      t.head.headers.emplace_back(line.substr(0, colon), value);
      return;
    }
    // The blank line that ends a header block.
    const long status = t.head.status;
    // Informational blocks such as 100 Continue are skipped; the next status line resets the head.
    if (status >= 100 && status < 200) return;
    const bool redirect = is_redirect_status(status);
    const bool has_location =
        std::any_of(t.head.headers.begin(), t.head.headers.end(),
                    [](const auto& h) { return lower(h.first) == "location"; });
    // A redirect status without Location is handed over as the final answer.
    if (redirect && has_location) {
      t.redirecting = true;
      return;
    }
    // Only a final answer reaches on_head; its url is the current hop's address as curl reports
    // it.
    t.head_complete = true;
    char* url = nullptr;
    if (t.easy && curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
      t.head.url = url;
    }
    give_head(t, out);
  }

  // Caller holds the mutex.
  void give_head(Transfer& t, Deliveries& out) {
    // Nothing happens when the send was already answered, e.g. with a failure.
    if (t.head_given || !t.on_head) return;
    t.head_given = true;
    t.touched = std::chrono::steady_clock::now();
    // The head is copied into the delivery, so later changes to t.head do not reach the callback.
    out.push_back([cb = std::move(t.on_head), head = t.head] { cb(Result<HttpHead>(head)); });
    t.on_head = nullptr;
  }

  static size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    Deliveries out;
    {
      std::lock_guard lock(t->impl->mutex);
      // Returning 0 instead of length makes curl end the transfer with an error.
      if (t->cancelled) return 0;  // ends the transfer
      // A redirect's body bytes are accepted and thrown away.
      if (!t->redirecting) {
        // The check comes before appending, so the buffer can pass buffer_limit by one chunk;
        // after a pause curl hands the same bytes again on resume.
        if (t->buffer.size() >= t->impl->options.buffer_limit) {
          t->paused = true;
          return CURL_WRITEFUNC_PAUSE;  // handed over again once the page has read
        }
        t->buffer.append(data, length);
        t->impl->give_piece(*t, out);
      }
    }
    run_all(out);
    return length;
  }

  // Hands the waiting read what there is to give, if anything. Caller holds the mutex.
  void give_piece(Transfer& t, Deliveries& out) {
    // A read is answered only with data, the end or a failure; otherwise on_piece stays stored and
    // on_write or hop_done answers it later.
    if (!t.on_piece) return;
    if (t.buffer.empty() && !t.ended && !t.failure) return;
    auto cb = std::move(t.on_piece);
    t.on_piece = nullptr;
    t.touched = std::chrono::steady_clock::now();
    if (!t.buffer.empty()) {
      // With 600 KiB buffered and piece_limit 256 KiB, three reads get 256, 256 and 88 KiB; only
      // the last can carry end, and only once ended is set.
      const size_t n = std::min(t.buffer.size(), options.piece_limit);
      BodyPiece piece{t.buffer.substr(0, n), false};
      t.buffer.erase(0, n);
      piece.end = t.buffer.empty() && t.ended;
      // The id is forgotten once the end is handed out, so a further read answers "unknown
      // request".
      if (piece.end) transfers.erase(t.rid);
      // The resume goes through the worker, since curl calls stay on its thread.
      if (t.paused && t.buffer.size() < options.buffer_limit) {
        t.paused = false;
        queue(Action::resume, t.shared_from_this());
      }
      out.push_back([cb, piece = std::move(piece)] { cb(Result<BodyPiece>(piece)); });
    } else if (t.failure) {
      transfers.erase(t.rid);
      out.push_back([cb, text = *t.failure] { cb(fail(text)); });
    } else {
      transfers.erase(t.rid);
      out.push_back([cb] { cb(Result<BodyPiece>(BodyPiece{"", true})); });
    }
  }

  // Ends the transfer with a failure: a waiting send or read gets the text. Mutex held.
  void fail_locked(Transfer& t, const std::string& text, Deliveries& out) {
    t.failure = text;
    // Before the head, the send gets the failure and the id is dropped, since no read is accepted
    // without a head.
    if (!t.head_given && t.on_head) {
      t.head_given = true;
      out.push_back([cb = std::move(t.on_head), text] { cb(fail(text)); });
      t.on_head = nullptr;
      transfers.erase(t.rid);
      return;
    }
    // After the head, a waiting read gets the failure now; otherwise it is kept for the next read.
    give_piece(t, out);
  }

  // One hop has ended: follow a redirect, or mark the body's end or failure. Worker thread.
  void hop_done(CURL* easy, CURLcode code) {
    auto found = active.find(easy);
    if (found == active.end()) return;
    TransferPtr t = found->second;
    std::string curl_text = t->error_text[0] ? t->error_text : curl_easy_strerror(code);
    char* location = nullptr;
    std::string next;
    // Read before release, which frees the handle.
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      next = location;
    }
    release(*t);
    Deliveries out;
    bool again = false;
    {
      std::lock_guard lock(mutex);
      // cancel has already answered a cancelled transfer's callbacks, so nothing is delivered.
      if (t->cancelled) return;
      if (code != CURLE_OK) {
        fail_locked(*t, curl_text, out);
      } else if (t->redirecting) {
        again = redirect_locked(*t, next, out);
      } else {
        t->ended = true;
        // When no final header block ended, the head as it stands is given now so the send is
        // still answered.
        if (!t->head_complete) {
          t->head_complete = true;
          give_head(*t, out);
        }
        give_piece(*t, out);
      }
    }
    run_all(out);
    // Started after the deliveries and outside the lock, since begin_hop takes the mutex.
    if (again) begin_hop(t);
  }

  // Turns the request into the redirect's next hop; false when it may not go on. Mutex held.
  bool redirect_locked(Transfer& t, const std::string& next, Deliveries& out) {
    // Empty when curl found no Location it could resolve.
    if (next.empty()) {
      fail_locked(t, "redirect without a usable Location", out);
      return false;
    }
    // With max_redirects 20, the 21st redirect fails.
    if (++t.redirects > options.max_redirects) {
      fail_locked(t, "too many redirects", out);
      return false;
    }
    // Every redirect target goes through the caller's check, as the first URL does in fetch.
    if (!t.check(next)) {
      fail_locked(t, "url not allowed on the configured scope: " + next, out);
      return false;
    }
    if (request_origin(next) != t.first_origin) t.left_first_origin = true;
    redirect_request(t.request, t.head.status, next, t.left_first_origin);
    return true;
  }
};

HttpClient::HttpClient() : HttpClient(Options{}) {}
HttpClient::HttpClient(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
HttpClient::~HttpClient() = default;

// A bad method or header, or a disallowed URL, fails before any id is made; a null check counts as
// disallowing.
Result<std::uint64_t> HttpClient::fetch(HttpRequest request, AddressCheck check, std::string owner) {
  if (Status sendable = request_problem(request); !sendable.ok()) return fail(sendable.error());
  if (!check || !check(request.url)) {
    return fail("url not allowed on the configured scope: " + request.url);
  }
  auto t = std::make_shared<Impl::Transfer>();
  t->impl = impl_.get();
  t->owner = std::move(owner);
  // Taken before request is moved into the transfer.
  t->first_origin = request_origin(request.url);
  t->request = std::move(request);
  t->check = std::move(check);
  // The id is taken and the entry stored under one lock, so no other thread sees the id without
  // its entry.
  std::lock_guard lock(impl_->mutex);
  t->rid = impl_->ids().next();
  impl_->transfers[t->rid] = t;
  return Result<std::uint64_t>(t->rid);
}

// An unknown, cancelled or already sent id is answered on the calling thread, after the lock is
// let go.
void HttpClient::send(std::uint64_t rid, OnHead on_head) {
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->transfers.find(rid);
    if (it != impl_->transfers.end() && !it->second->sent) {
      it->second->sent = true;
      it->second->on_head = std::move(on_head);
      impl_->queue(Impl::Action::start, it->second);
      return;
    }
  }
  on_head(fail("unknown request " + std::to_string(rid)));
}

void HttpClient::read_body(std::uint64_t rid, OnPiece on_piece) {
  Deliveries out;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->transfers.find(rid);
    // Accepted only once the head was given and while no other read waits; otherwise answered at
    // once with "unknown request".
    if (it != impl_->transfers.end() && it->second->head_given && !it->second->on_piece) {
      Impl::TransferPtr t = it->second;
      t->on_piece = std::move(on_piece);
      impl_->give_piece(*t, out);
      // Cleared so the failure below is skipped; the callback now lives in the transfer.
      on_piece = nullptr;
    }
  }
  if (on_piece) return on_piece(fail("unknown request " + std::to_string(rid)));
  run_all(out);
}

void HttpClient::cancel(std::uint64_t rid) { impl_->cancel(rid); }

// Ids are gathered under the lock and cancelled after, since cancel locks and runs callbacks.
void HttpClient::cancel_owner(const std::string& owner) {
  std::vector<std::uint64_t> rids;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [rid, t] : impl_->transfers) {
      if (t->owner == owner) rids.push_back(rid);
    }
  }
  for (auto rid : rids) impl_->cancel(rid);
}

// Counts requests fetched and not yet ended, failed or cancelled.
std::size_t HttpClient::held() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->transfers.size();
}

}  // namespace host::platform
