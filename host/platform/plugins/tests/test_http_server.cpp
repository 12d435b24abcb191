#include "host/platform/plugins/tests/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace host::testing {
namespace {

// Output is discarded; a non-zero exit throws, so a missing or failing openssl stops TestCa
// construction.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class PlainConnection : public Connection {
 public:
  explicit PlainConnection(int fd) : fd_(fd) {}
  // send may write only part of the buffer, so the loop carries on from done; MSG_NOSIGNAL turns a
  // hang-up into an error instead of SIGPIPE.
  bool write(const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Discards bytes until recv returns 0 (peer closed) or -1, which also happens after the
  // destructor's shutdown.
  void wait_closed() override {
    char c;
    while (::recv(fd_, &c, 1, 0) > 0) {
    }
  }
  // Virtual so read_request works the same over plain and TLS connections.
  virtual int read(char* buffer, int size) { return static_cast<int>(::recv(fd_, buffer, size, 0)); }

 protected:
  int fd_;
};

class TlsConnection : public PlainConnection {
 public:
  TlsConnection(int fd, SSL* ssl) : PlainConnection(fd), ssl_(ssl) {}
  bool write(const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      int n = SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  void wait_closed() override {
    char c;
    while (SSL_read(ssl_, &c, 1) > 0) {
    }
  }
  int read(char* buffer, int size) override { return SSL_read(ssl_, buffer, size); }

 private:
  SSL* ssl_;
};

// Reads one request: it gathers bytes until the blank line, splits the request line at its first
// and last spaces, and stores the headers under lower-case names, where a later duplicate
// overwrites an earlier one. The body is read up to Content-Length only, so without that header it
// is empty. Example: "PUT /faktor HTTP/1.1" has spaces at 3 and 11, giving target substr(4, 7) =
// "/faktor". Returns false if the peer stops before the head or body is complete.
bool read_request(PlainConnection& c, ReceivedRequest& out) {
  std::string data;
  char buffer[4096];
  size_t end = std::string::npos;
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    int n = c.read(buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  std::string head = data.substr(0, end);
  std::string rest = data.substr(end + 4);
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  auto sp1 = first.find(' '), sp2 = first.rfind(' ');
  out.method = first.substr(0, sp1);
  out.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  // Without a CRLF in the head there is only the request line and no header.
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // Only leading spaces are stripped; trailing ones stay in the value.
      value.erase(0, value.find_first_not_of(' '));
      out.headers[lower(line.substr(0, colon))] = value;
    }
    pos = next + 2;
  }
  size_t length = out.headers.count("content-length") ? std::stoul(out.headers["content-length"]) : 0;
  while (rest.size() < length) {
    int n = c.read(buffer, sizeof buffer);
    if (n <= 0) return false;
    rest.append(buffer, static_cast<size_t>(n));
  }
  out.body = rest.substr(0, length);
  return true;
}

}  // namespace

TestCa::TestCa() {
  std::random_device random;
  dir_ = std::filesystem::temp_directory_path() / ("sormelin-ca-" + std::to_string(random()));
  std::filesystem::create_directories(dir_);
  const std::string d = dir_.string();
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
      "/ca.pem -days 2 -subj '/CN=Throwaway Test CA'"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
  run("openssl req" + ec + " -keyout " + d + "/server.key -out " + d +
      "/server.csr -subj /CN=localhost");
  std::ofstream(dir_ / "ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                     "basicConstraints=CA:FALSE\n";
  run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
      "/ca.key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " + d + "/ext.cnf");
}

// The error_code form keeps the destructor from throwing.
TestCa::~TestCa() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

TestHttpServer::TestHttpServer(Mode mode, Handler handler, const TestCa* ca)
    : mode_(mode), handler_(std::move(handler)) {
  if (mode_ == Mode::https) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // HTTPS needs the CA's server certificate and key; without a CA the constructor throws.
    if (!ca || SSL_CTX_use_certificate_chain_file(ctx, ca->cert_file().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, ca->key_file().c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("test server: cannot load the certificate");
    }
    ssl_ctx_ = ctx;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which is read back with getsockname.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0) {
    throw std::runtime_error("test server: cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    // OpenSSL writes with write(), so a client that hangs up mid-answer would raise SIGPIPE and end
    // the whole test; blocked in the server's threads (its workers inherit the mask), the write
    // fails with EPIPE instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocking SIGPIPE here keeps a failing write from ending the whole test process.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms timeout bounds how long the destructor's stopping_ goes unnoticed.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      // mutex_ guards client_fds_, workers_ and requests_, which the test thread reads through
      // requests().
      std::lock_guard lock(mutex_);
      client_fds_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  });
}

// The acceptor is joined first, so no worker is added while they are being joined. SHUT_RDWR wakes
// workers blocked in recv or SSL_read, although a handler waiting on something else ends only when
// its own wait ends. Descriptors are closed only after the join, so no number is reused while a
// worker still holds it.
TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : client_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& w : workers_) w.join();
  for (int fd : client_fds_) ::close(fd);
  ::close(listener_);
  if (ssl_ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::string TestHttpServer::origin() const {
  // HTTPS uses localhost to match the certificate's DNS name; plain HTTP uses the address.
  return mode_ == Mode::http ? "http://127.0.0.1:" + std::to_string(port_)
                             : "https://localhost:" + std::to_string(port_);
}

std::vector<ReceivedRequest> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// headers are whole "Name: value" lines. Content-Length and Connection: close are always appended,
// so answer(200, "OK", "landed") ends in "Content-Length: 6\r\nConnection: close\r\n\r\nlanded".
std::string TestHttpServer::answer(int status, const std::string& reason, const std::string& body,
                                   const std::vector<std::string>& headers) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& h : headers) text += h + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return text + body;
}

void TestHttpServer::serve(int fd) {
  if (mode_ == Mode::silent) {
    // The connection is accepted but never answered, so a client's handshake hangs until it gives
    // up.
    PlainConnection(fd).wait_closed();
    return;
  }
  SSL* ssl = nullptr;
  std::unique_ptr<PlainConnection> connection;
  if (mode_ == Mode::https) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    SSL_set_fd(ssl, fd);
    // A failed handshake is only counted in connections(); nothing is recorded and the descriptor
    // waits for the destructor.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
    connection = std::make_unique<TlsConnection>(fd, ssl);
  } else {
    connection = std::make_unique<PlainConnection>(fd);
  }
  ReceivedRequest request;
  if (read_request(*connection, request)) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    handler_(request, *connection);
  }
  if (ssl) {
    // close_notify, then the write-side shutdown below, tell the client the answer has ended,
    // while the descriptor itself stays open until the destructor.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::shutdown(fd, SHUT_WR);
}

}  // namespace host::testing
