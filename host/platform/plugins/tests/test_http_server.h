#pragma once
// A loopback HTTP/1.1 server for tests, plain or over TLS with a certificate from a throwaway
// CA that TestCa makes with the openssl tool. Each connection is served on its own thread by the
// test's handler; the server answers one request per connection.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::testing {

// A CA and a server certificate for localhost and 127.0.0.1, in a temporary directory removed
// with the object.
class TestCa {
 public:
  TestCa();
  ~TestCa();
  std::string ca_file() const { return (dir_ / "ca.pem").string(); }
  std::string cert_file() const { return (dir_ / "server.pem").string(); }
  std::string key_file() const { return (dir_ / "server.key").string(); }

 private:
  std::filesystem::path dir_;
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // False once the peer has gone.
  virtual bool write(const std::string& bytes) = 0;
  // Blocks until the peer closes the connection (or the server stops).
  virtual void wait_closed() = 0;
};

class TestHttpServer {
 public:
  using Handler = std::function<void(const ReceivedRequest&, Connection&)>;
  enum class Mode { http, https, silent };  // silent: accepts and never says anything

  TestHttpServer(Mode mode, Handler handler, const TestCa* ca = nullptr);
  ~TestHttpServer();

  int port() const { return port_; }
  // "https://localhost:PORT" or "http://127.0.0.1:PORT".
  std::string origin() const;
  std::vector<ReceivedRequest> requests() const;
  int connections() const { return connections_; }

  // A whole answer with a body and Content-Length.
  static std::string answer(int status, const std::string& reason, const std::string& body,
                            const std::vector<std::string>& headers = {});

 private:
  void serve(int fd);
  Mode mode_;
  Handler handler_;
  void* ssl_ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> client_fds_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace host::testing
