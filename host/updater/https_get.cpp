/*
 * Runs one blocking GET on a libcurl easy handle set to https only with certificate and host
 * checks, a connect limit, an optional total limit, a stall limit and a size cap. Transfer is
 * shared with two callbacks: on_body counts bytes and passes each piece to the sink, and
 * on_progress polls the stop flag. Either one can end the transfer and leave its reason in
 * Transfer. After the transfer the status is mapped to one message: a callback reason first, then
 * HTTP errors, then the size cap, then curl's own text.
 */
#include "host/updater/https_get.h"

#include <curl/curl.h>

#include <mutex>

namespace host::updater {
namespace {

// Holds pointers to https_get's arguments, so it is only valid while curl_easy_perform runs.
struct Transfer {
  CURL* easy = nullptr;
  const GetLimits* limits = nullptr;
  const BodySink* sink = nullptr;
  const std::atomic<bool>* stop = nullptr;
  std::uint64_t received = 0;
  std::string reason;  // set by the callbacks when they end the transfer
};

// curl reports -1 when the response gives no length, which becomes nullopt here.
std::optional<std::uint64_t> announced_length(CURL* easy) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t length = size * count;
  t->received += length;
  // Counting happens before the sink sees the piece: with max_bytes 100, pieces of 60 and 50 bring
  // the count to 110, and the second piece never reaches the sink. This check also covers bodies
  // that gave no length for MAXFILESIZE to check.
  if (t->received > t->limits->max_bytes) {
    t->reason = "the download is larger than " + std::to_string(t->limits->max_bytes) + " bytes";
    // Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform fail; the reason stored above becomes
    // the message.
    return CURL_WRITEFUNC_ERROR;
  }
  const Status taken = (*t->sink)(std::string_view(data, length), announced_length(t->easy));
  if (taken.ok()) return length;
  t->reason = taken.error();
  return CURL_WRITEFUNC_ERROR;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // curl calls this often during a transfer, including while no data arrives, so stop is seen
  // during a stall too. Any nonzero return aborts.
  if (!t->stop->load()) return 0;
  t->reason = "the download was stopped";
  return 1;
}

}  // namespace

Status https_get(const std::string& url, const GetLimits& limits, const BodySink& sink,
                 const std::atomic<bool>& stop) {
  static std::once_flag once;
  // curl_global_init must run once per process and not alongside other curl calls, so it is
  // guarded by call_once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* easy = curl_easy_init();
  if (!easy) return fail("out of memory");
  Transfer t;
  t.easy = easy;
  t.limits = &limits;
  t.sink = &sink;
  t.stop = &stop;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects may only lead to https (see REDIR_PROTOCOLS_STR above), ten at most.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // A status of 400 or more then ends the transfer as CURLE_HTTP_RETURNED_ERROR, and no error body
  // reaches the sink.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // No signals are used for timeouts, which matters when this runs off the main thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, limits.ca_file.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  if (limits.total) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total->count()));
  // Less than 1 byte per second for stall seconds ends the transfer.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  // When the server gives a length above the cap, curl refuses before any body arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  // Progress callbacks are off by default; without this on_progress never runs and stop would be
  // ignored.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  // The response code must be read before cleanup frees the handle.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  if (code == CURLE_OK) {
    // curl can succeed with a non-2xx status below 400, such as a redirect status that was not
    // followed.
    if (status >= 200 && status < 300) return success();
    return fail("HTTP " + std::to_string(status) + " for " + url);
  }
  // The callback's reason comes first because aborts from callbacks surface only as generic curl
  // codes.
  if (!t.reason.empty()) return fail(t.reason);
  if (code == CURLE_HTTP_RETURNED_ERROR) return fail("HTTP " + std::to_string(status) + " for " + url);
  if (code == CURLE_FILESIZE_EXCEEDED) {
    return fail("the download is larger than " + std::to_string(limits.max_bytes) + " bytes");
  }
  // The error buffer usually names the cause more exactly than the generic text for the code.
  return fail("cannot download " + url + ": " + (error_text[0] ? error_text : curl_easy_strerror(code)));
}

}  // namespace host::updater
