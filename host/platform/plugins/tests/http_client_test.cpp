/*
 * Tests HttpClient end to end against TestHttpServer instances on the loopback. Each request
 * follows the same path: fetch checks it and returns an id, send gives the head, and read_body
 * gives pieces until one is marked end; cancel, cancel_owner and the unread limit can drop it
 * earlier. The fixture shares one throwaway CA across the suite and points each client at it
 * through Options::ca_file, so HTTPS servers are verified for real. Callback-based calls become
 * blocking through promises with a ten-second bound, and held() serves as the count of requests
 * the client still keeps.
 */
#include "host/platform/plugins/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "host/platform/plugins/tests/test_http_server.h"

namespace host::platform {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::ReceivedRequest;
using testing::TestCa;
using testing::TestHttpServer;

const HttpClient::AddressCheck kAnyWeb = [](const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
};

// The CA is static and built once per suite, because TestCa runs several openssl commands and
// every test can share its files.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = new TestCa(); }
  static void TearDownTestSuite() { delete ca_; }

  // Without ca_file the client would use the system store, which never trusts the throwaway CA
  // (see RefusesACertificateTheSystemStoreDoesNotTrust).
  HttpClient::Options options() {
    HttpClient::Options o;
    o.ca_file = ca_->ca_file();
    return o;
  }

  // Starts a call that answers through a callback and waits for the answer.
  template <class T, class Start>
  static Result<T> answer_of(Start start) {
    // The callback may run on another thread, and the promise hands its result back to the test
    // thread.
    std::promise<Result<T>> done;
    start([&](Result<T> r) { done.set_value(std::move(r)); });
    auto f = done.get_future();
    // EXPECT rather than ASSERT, because this helper must return a value; the ten-second bound
    // turns a lost callback into a reported failure.
    EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
    return f.get();
  }

  static Result<HttpHead> send(HttpClient& client, std::uint64_t rid) {
    return answer_of<HttpHead>([&](auto cb) { client.send(rid, cb); });
  }

  static Result<BodyPiece> read(HttpClient& client, std::uint64_t rid) {
    return answer_of<BodyPiece>([&](auto cb) { client.read_body(rid, cb); });
  }

  // Reads the whole body; the number of pieces goes to *pieces.
  static std::string read_all(HttpClient& client, std::uint64_t rid, int* pieces = nullptr,
                              std::size_t* largest = nullptr) {
    std::string body;
    // n counts the pieces read so far, so when a piece marked end arrives, n is the total
    // including that last piece.
    for (int n = 1;; ++n) {
      auto piece = read(client, rid);
      EXPECT_TRUE(piece.ok()) << piece.error();
      // Stops on the first failed read, or a cancelled transfer would loop forever.
      if (!piece.ok()) return body;
      body += piece.value().data;
      if (largest) *largest = std::max(*largest, piece.value().data.size());
      if (piece.value().end) {
        if (pieces) *pieces = n;
        return body;
      }
    }
  }

  static std::uint64_t fetch(HttpClient& client, HttpRequest request) {
    auto rid = client.fetch(std::move(request), kAnyWeb);
    EXPECT_TRUE(rid.ok()) << rid.error();
    // Returns 0 on refusal so the test goes on and reports its own expectations; the first use of
    // 0 then fails.
    return rid.ok() ? rid.value() : 0;
  }

  static TestCa* ca_;
};
TestCa* HttpClientTest::ca_ = nullptr;

TEST_F(HttpClientTest, GivesStatusHeadersAndBodyOverVerifiedTls) {
  TestHttpServer server(TestHttpServer::Mode::https, [](const ReceivedRequest&, Connection& c) {
    c.write(TestHttpServer::answer(201, "Created", "{\"ok\":true}",
                                   {"Content-Type: application/json", "X-Total: 3"}));
  }, ca_);
  HttpClient client(options());
  auto rid = fetch(client, {"GET", server.origin() + "/api/v1/ping?x=1", {}, {}});
  auto head = send(client, rid);
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head.value().status, 201);
  EXPECT_EQ(head.value().status_text, "Created");
  EXPECT_EQ(head.value().url, server.origin() + "/api/v1/ping?x=1");
  EXPECT_NE(std::find(head.value().headers.begin(), head.value().headers.end(),
                      std::pair<std::string, std::string>("X-Total", "3")),
            head.value().headers.end());
  // Reading to the end must release the request, hence held() of zero right after.
  EXPECT_EQ(read_all(client, rid), "{\"ok\":true}");
  EXPECT_EQ(client.held(), 0u);
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
  TestHttpServer server(TestHttpServer::Mode::https, [](const ReceivedRequest&, Connection& c) {
    c.write(TestHttpServer::answer(200, "OK", ""));
  }, ca_);
  HttpClient client(options());
  // The body has an embedded NUL byte followed by "tail", so the equality at the end only holds if
  // the client sends the body whole rather than cut at the first zero.
  const std::string body("{\"mablagh\":\"1500000\"}\0tail", 27);
  auto rid = fetch(client, {"PUT", server.origin() + "/faktor",
                            {{"X-Device-Token", "tok-1"}, {"Accept", "application/json"}}, body});
  ASSERT_TRUE(send(client, rid).ok());
  auto got = server.requests().at(0);
  EXPECT_EQ(got.method, "PUT");
  EXPECT_EQ(got.target, "/faktor");
  EXPECT_EQ(got.headers["x-device-token"], "tok-1");
  EXPECT_EQ(got.headers["accept"], "application/json");
  // The client must send only the headers it was given, and no Expect: 100-continue that would
  // stall a body.
  EXPECT_EQ(got.headers.count("content-type"), 0u) << "no content type was made up";
  EXPECT_EQ(got.headers.count("expect"), 0u);
  EXPECT_EQ(got.body, body);
}

TEST_F(HttpClientTest, StreamsAMultiMegabyteBodyInBoundedPieces) {
  // 6 MiB plus 17 bytes; with a piece limit of 128 KiB that is at least 49 pieces (6291473 /
  // 131072 = 48.0001), comfortably above the 40 checked below.
  std::string big(6 * 1024 * 1024 + 17, '\0');
  // Byte values vary with position, so a piece that is lost, repeated or out of place changes the
  // comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) % 251);
  TestHttpServer server(TestHttpServer::Mode::https, [&](const ReceivedRequest&, Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n");
    for (std::size_t at = 0; at < big.size(); at += 100000) c.write(big.substr(at, 100000));
  }, ca_);
  auto o = options();
  // A buffer smaller than the body forces the transfer to pause until the page reads, and the odd
  // 17 bytes leave a short last piece.
  o.buffer_limit = 512 * 1024;
  o.piece_limit = 128 * 1024;
  HttpClient client(o);
  auto rid = fetch(client, {"GET", server.origin() + "/big", {}, {}});
  ASSERT_TRUE(send(client, rid).ok());
  std::this_thread::sleep_for(200ms);  // the transfer waits on the full buffer meanwhile
  int pieces = 0;
  std::size_t largest = 0;
  EXPECT_EQ(read_all(client, rid, &pieces, &largest), big);
  EXPECT_GT(pieces, 40);
  EXPECT_LE(largest, o.piece_limit);
}

TEST_F(HttpClientTest, CancelBeforeSendingSendsNothing) {
  TestHttpServer server(TestHttpServer::Mode::https, [](const ReceivedRequest&, Connection&) {}, ca_);
  HttpClient client(options());
  auto rid = fetch(client, {"GET", server.origin() + "/", {}, {}});
  client.cancel(rid);
  EXPECT_FALSE(send(client, rid).ok());
  std::this_thread::sleep_for(100ms);
  // Cancelled before send, the request must never open a connection.
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(client.held(), 0u);
}

TEST_F(HttpClientTest, CancelWhileSendingAnswersAtOnceAndDropsTheConnection) {
  std::promise<void> arrived;
  TestHttpServer server(TestHttpServer::Mode::https, [&](const ReceivedRequest&, Connection& c) {
    arrived.set_value();
    // Blocks until the client drops the connection, so the answer never comes.
    c.wait_closed();
  }, ca_);
  HttpClient client(options());
  auto rid = fetch(client, {"POST", server.origin() + "/slow", {}, std::string("x")});
  std::promise<Result<HttpHead>> head;
  client.send(rid, [&](Result<HttpHead> r) { head.set_value(std::move(r)); });
  ASSERT_EQ(arrived.get_future().wait_for(30s), std::future_status::ready);
  client.cancel(rid);
  // The server never answers: only the cancel can end the send.
  auto f = head.get_future();
  ASSERT_EQ(f.wait_for(20s), std::future_status::ready);
  // The send answers with kRequestCancelled even though the server is still holding the connection
  // open.
  EXPECT_EQ(f.get().error(), kRequestCancelled);
}

TEST_F(HttpClientTest, CancelWhileTheBodyArrivesFailsTheWaitingRead) {
  std::promise<void> release;
  auto released = release.get_future().share();
  TestHttpServer server(TestHttpServer::Mode::https, [&](const ReceivedRequest&, Connection& c) {
    // Announces 100 bytes but sends only 4, so a second read has to wait for bytes that never
    // come.
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    released.wait_for(5s);
  }, ca_);
  HttpClient client(options());
  auto rid = fetch(client, {"GET", server.origin() + "/", {}, {}});
  ASSERT_TRUE(send(client, rid).ok());
  EXPECT_EQ(read(client, rid).value().data, "part");
  std::promise<Result<BodyPiece>> next;
  client.read_body(rid, [&](Result<BodyPiece> r) { next.set_value(std::move(r)); });
  client.cancel(rid);
  EXPECT_EQ(next.get_future().get().error(), kRequestCancelled);
  // Lets the handler return, so the server's destructor is not left waiting on the full five
  // seconds.
  release.set_value();
}

TEST_F(HttpClientTest, TheRequestsOfADocumentThatWentAreDroppedWithTheirConnections) {
  std::atomic<int> closed{0};
  TestHttpServer server(TestHttpServer::Mode::https, [&](const ReceivedRequest&, Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst");
    c.wait_closed();
    ++closed;
  }, ca_);
  HttpClient client(options());
  // The third argument is the owner; three requests belong to "main" and one to "print-0".
  auto mine = client.fetch({"GET", server.origin() + "/a", {}, {}}, kAnyWeb, "main");
  auto reading = client.fetch({"GET", server.origin() + "/b", {}, {}}, kAnyWeb, "main");
  auto unsent = client.fetch({"GET", server.origin() + "/c", {}, {}}, kAnyWeb, "main");
  auto other = client.fetch({"GET", server.origin() + "/d", {}, {}}, kAnyWeb, "print-0");
  // unsent is left out on purpose: it never opens a connection, so only two connections should
  // close.
  for (auto* rid : {&mine, &reading, &other}) ASSERT_TRUE(send(client, rid->value()).ok());
  EXPECT_EQ(read(client, reading.value()).value().data, "first");
  std::promise<Result<BodyPiece>> waiting;
  client.read_body(reading.value(), [&](Result<BodyPiece> r) { waiting.set_value(std::move(r)); });

  // Dropping an owner fails its waiting read, refuses its unsent request and closes its two open
  // connections, while other owners are left alone.
  client.cancel_owner("main");
  EXPECT_EQ(waiting.get_future().get().error(), kRequestCancelled);
  EXPECT_FALSE(send(client, unsent.value()).ok());
  EXPECT_EQ(client.held(), 1u) << "the other window's request stays";
  // Connections close asynchronously; polls for up to ten seconds.
  for (int i = 0; i < 1000 && closed < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(closed.load(), 2);
  EXPECT_TRUE(read(client, other.value()).ok());
}

TEST_F(HttpClientTest, ARequestNobodyReadsIsDroppedAfterTheUnreadLimit) {
  std::atomic<int> closed{0};
  TestHttpServer server(TestHttpServer::Mode::https, [&](const ReceivedRequest& r, Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    if (r.target == "/slow") {
      std::this_thread::sleep_for(1500ms);  // a read waits all this time
      c.write("late");
    }
    c.wait_closed();
    ++closed;
  }, ca_);
  auto o = options();
  // Any request not read for 300 ms is dropped, which is far shorter than the 1500 ms the slow
  // answer takes.
  o.unread_limit = 300ms;
  HttpClient client(o);
  auto never_sent = fetch(client, {"GET", server.origin() + "/never", {}, {}});
  auto unread = fetch(client, {"GET", server.origin() + "/unread", {}, {}});
  ASSERT_TRUE(send(client, unread).ok());
  // Fetched only once the first send has answered: a request nobody sends is dropped after the
  // limit as well, and on a loaded machine the first handshake alone can outlast it.
  auto slow = fetch(client, {"GET", server.origin() + "/slow", {}, {}});
  ASSERT_TRUE(send(client, slow).ok());
  // The read of /slow waits 1500 ms, five times the limit, and still succeeds, so a read already
  // waiting keeps its request alive.
  EXPECT_EQ(read(client, slow).value().data, "late") << "a waiting read is never dropped";
  // /unread was sent but never read, so by now it has passed the limit and is gone.
  EXPECT_FALSE(read(client, unread).ok());
  EXPECT_FALSE(send(client, never_sent).ok());
  for (int i = 0; i < 1000 && closed < 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GE(closed.load(), 1) << "the unread request's connection was closed";
}

TEST_F(HttpClientTest, RedirectToAnotherOriginDropsTheDeviceToken) {
  TestHttpServer other(TestHttpServer::Mode::http, [](const ReceivedRequest&, Connection& c) {
    c.write(TestHttpServer::answer(200, "OK", "landed"));
  });
  TestHttpServer first(TestHttpServer::Mode::https, [&](const ReceivedRequest& r, Connection& c) {
    if (r.target == "/same") {
      // A relative Location on the same origin; the client resolves it against the current
      // address, and /final gets the else branch.
      c.write(TestHttpServer::answer(307, "Temporary Redirect", "", {"Location: /final"}));
    } else if (r.target == "/away") {
      // The other server is plain http on its own port, so both scheme and port differ from the
      // first origin.
      c.write(TestHttpServer::answer(302, "Found", "moved", {"Location: " + other.origin() + "/land"}));
    } else {
      c.write(TestHttpServer::answer(200, "OK", "home"));
    }
  }, ca_);
  HttpClient client(options());
  const HeaderList headers = {{"X-Device-Token", "secret"}, {"Authorization", "Bearer b"}, {"X-Keep", "1"}};

  auto rid = fetch(client, {"GET", first.origin() + "/same", headers, {}});
  auto head = send(client, rid);
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head.value().url, first.origin() + "/final");
  EXPECT_EQ(read_all(client, rid), "home");
  // Request 1 is the hop to /final; the same origin keeps the device token.
  EXPECT_EQ(first.requests().at(1).headers["x-device-token"], "secret");

  rid = fetch(client, {"POST", first.origin() + "/away", headers, std::string("{}")});
  head = send(client, rid);
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head.value().url, other.origin() + "/land");
  EXPECT_EQ(read_all(client, rid), "landed");
  auto landed = other.requests().at(0);
  // A 302 after a POST goes on as a GET without its body; across origins the device token and
  // Authorization are dropped, while other headers such as X-Keep stay.
  EXPECT_EQ(landed.method, "GET") << "302 after POST goes on as GET";
  EXPECT_EQ(landed.body, "");
  EXPECT_EQ(landed.headers.count("x-device-token"), 0u);
  EXPECT_EQ(landed.headers.count("authorization"), 0u);
  EXPECT_EQ(landed.headers["x-keep"], "1");
}

TEST_F(HttpClientTest, RedirectOutsideTheScopeIsRefused) {
  TestHttpServer server(TestHttpServer::Mode::https, [](const ReceivedRequest&, Connection& c) {
    c.write(TestHttpServer::answer(301, "Moved", "", {"Location: http://127.0.0.1:9/elsewhere"}));
  }, ca_);
  HttpClient client(options());
  const std::string origin = server.origin();
  // This check accepts only addresses on the server's own origin, so the redirect target fails it.
  auto rid = client.fetch({"GET", origin + "/", {}, {}},
                          [&](const std::string& url) { return url.rfind(origin, 0) == 0; });
  ASSERT_TRUE(rid.ok());
  // The refused hop fails send with the rejected address in the message, and the request is
  // released.
  EXPECT_EQ(send(client, rid.value()).error(),
            "url not allowed on the configured scope: http://127.0.0.1:9/elsewhere");
  EXPECT_EQ(client.held(), 0u);
}

TEST_F(HttpClientTest, AServerThatNeverAnswersTheHandshakeHitsTheConnectTimeLimit) {
  // Silent mode accepts the TCP connection but never speaks, so the TLS handshake never completes;
  // only the connect limit can end the send.
  TestHttpServer silent(TestHttpServer::Mode::silent, nullptr);
  auto o = options();
  o.connect_timeout = 300ms;
  HttpClient client(o);
  auto rid = fetch(client, {"GET", silent.origin() + "/", {}, {}});
  const auto start = std::chrono::steady_clock::now();
  auto head = send(client, rid);
  EXPECT_FALSE(head.ok());
  // libcurl words the error in more than one way; both contain "time".
  EXPECT_NE(head.error().find("time"), std::string::npos) << head.error();  // "... timed out", "... timeout"
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "far below libcurl's own 300 s";
}

TEST_F(HttpClientTest, RefusesACertificateTheSystemStoreDoesNotTrust) {
  TestHttpServer server(TestHttpServer::Mode::https, [](const ReceivedRequest&, Connection& c) {
    c.write(TestHttpServer::answer(200, "OK", "never"));
  }, ca_);
  // No ca_file, so the server's certificate chains to a CA the system store does not know.
  HttpClient client;  // the system's CA store
  auto head = send(client, fetch(client, {"GET", server.origin() + "/", {}, {}}));
  EXPECT_FALSE(head.ok());
  EXPECT_FALSE(head.error().empty());
}

TEST_F(HttpClientTest, PlainHttpAndEmptyAnswersWork) {
  TestHttpServer server(TestHttpServer::Mode::http, [](const ReceivedRequest&, Connection& c) {
    // A 204 with no Content-Length and Connection: close has to yield an empty body that still
    // ends normally.
    c.write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  });
  HttpClient client(options());
  auto rid = fetch(client, {"DELETE", server.origin() + "/sefaresh/1", {}, {}});
  auto head = send(client, rid);
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head.value().status, 204);
  EXPECT_EQ(read_all(client, rid), "");
  EXPECT_EQ(server.requests().at(0).method, "DELETE");
}

TEST_F(HttpClientTest, RefusesBeforeSendingWhatCannotBeSentSafely) {
  HttpClient client(options());
  struct Case {
    HttpRequest request;
    std::string error;
  };
  const Case cases[] = {
      {{"GET", "https://shop.example/", {{"X-A", "1\r\nX-Injected: 2"}}, {}}, "invalid header X-A"},
      {{"GET", "https://shop.example/", {{"Bad Name", "1"}}, {}}, "invalid header Bad Name"},
      {{"GET /x HTTP/1.1\r\n", "https://shop.example/", {}, {}}, "invalid method"},
      {{"GET", "ftp://shop.example/", {}, {}}, "url not allowed on the configured scope: ftp://shop.example/"},
  };
  for (const auto& c : cases) {
    auto rid = client.fetch(c.request, kAnyWeb);
    EXPECT_FALSE(rid.ok());
    EXPECT_EQ(rid.error(), c.error);
  }
  EXPECT_EQ(client.held(), 0u);
}

TEST(RequestOrigin, FillsInTheDefaultPortAndIgnoresCase) {
  // Scheme and host are lower-cased; the path and query are dropped; https without a port gets
  // 443.
  EXPECT_EQ(request_origin("HTTPS://Shop.Example/a?b"), "https://shop.example:443");
  EXPECT_EQ(request_origin("http://10.0.0.5:8080/x"), "http://10.0.0.5:8080");
  EXPECT_EQ(request_origin("not a url"), "");
}

}  // namespace
}  // namespace host::platform
