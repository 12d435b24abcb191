#pragma once
// A private CUPS scheduler for tests: its own temporary directory, its own socket, stopped and
// removed on destruction. Construction points libcups of this process at it (CUPS_SERVER), so the
// CUPS backend of the host talks to it from any thread.
//
//   PrivateCupsd cupsd;                                  // private socket only
//   cupsd.add_queue("receipt", "file:///dev/null", ppd); // a PPD queue
//   cupsd.add_queue("raw", "socket://127.0.0.1:9100");   // a raw queue
//   cupsd.set_default("receipt");
//
// PrivateCupsd(PrivateCupsd::Endpoints::Standard) also listens on localhost:631 and
// /run/cups/cups.sock, where GTK's print backend looks; only one such scheduler runs on the
// machine at a time (the next waits for it). The same harness is a script for other test
// runners: tools/test/cupsd/private-cupsd.sh.

#include <string>
#include <vector>

namespace host::printing::testing {

class PrivateCupsd {
 public:
  enum class Endpoints { Private, Standard };

  explicit PrivateCupsd(Endpoints endpoints = Endpoints::Private);
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Adds an enabled queue that accepts jobs; ppd empty gives a queue without a driver (raw).
  void add_queue(const std::string& name, const std::string& device_uri, const std::string& ppd = "");
  void set_default(const std::string& name);
  // Puts the queue into the class, which is made when it does not exist yet.
  void add_to_class(const std::string& class_name, const std::string& queue);

  const std::string& server() const { return server_; }  // the CUPS_SERVER value
  const std::string& dir() const { return dir_; }

  struct Job {
    int id = 0;
    int state = 0;  // IPP job-state: 3 pending ... 7 canceled, 8 aborted, 9 completed
  };
  // Every job of the queue the scheduler still knows, finished ones included, oldest first.
  std::vector<Job> jobs(const std::string& queue) const;

 private:
  void lpadmin(const std::string& args);

  std::string dir_;
  std::string server_;
};

// The directory of the test fixtures (PPD files).
std::string fixture_path(const std::string& name);

}  // namespace host::printing::testing
