#pragma once
// A loopback stand-in for a LAN receipt printer: accepts connections on 127.0.0.1 at a free port
// and keeps the bytes of each connection until the sender closes it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::printing::testing {

class RawListener {
 public:
  RawListener();
  ~RawListener();

  int port() const { return port_; }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  // Waits until `count` connections have been received completely; false at the timeout.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout);
  std::vector<std::string> received();

 private:
  void serve();

  int fd_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace host::printing::testing
