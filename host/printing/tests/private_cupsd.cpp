/*
 * Runs a scheduler through the helper script: the constructor makes a fresh temporary directory,
 * starts the script there, takes the CUPS_SERVER value from the script's output and points the
 * environment and libcups at it. The destructor stops the script and deletes the directory. Queue
 * setup goes through the lpadmin command line, and jobs() asks the scheduler over IPP.
 */
#include "host/printing/tests/private_cupsd.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace host::printing::testing {
namespace {

// Reads the command's whole standard output through a pipe and throws, with that output in the
// message, when the command cannot start or exits nonzero. Callers add 2>&1 so error text reaches
// the message too.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  // release() hands the stream to this pclose call, so the unique_ptr's own deleter does not close
  // it a second time.
  int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error(command + " failed: " + out);
  return out;
}

}  // namespace

std::string fixture_path(const std::string& name) { return std::string(PRINTING_FIXTURES) + "/" + name; }

PrivateCupsd::PrivateCupsd(Endpoints endpoints) {
  // mkdtemp overwrites the XXXXXX in place, so tmpl then holds the path of the new directory.
  std::string tmpl = (std::filesystem::temp_directory_path() / "cupsd-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  std::string out = run(std::string(PRIVATE_CUPSD_SCRIPT) + " start " + dir_ +
                        (endpoints == Endpoints::Standard ? " --standard-endpoints" : "") + " 2>&1");
  auto at = out.find("CUPS_SERVER=");
  if (at == std::string::npos) throw std::runtime_error("cupsd did not report its socket: " + out);
  // 12 is the length of "CUPS_SERVER=". The value runs to the end of that line; without a newline,
  // find gives npos, the length wraps to a huge number and substr clamps it to the rest of the
  // output.
  server_ = out.substr(at + 12, out.find('\n', at) - at - 12);
  // The environment variable reaches child processes and code that reads CUPS_SERVER;
  // cupsSetServer sets it for libcups calls made on this thread.
  setenv("CUPS_SERVER", server_.c_str(), 1);
  cupsSetServer(server_.c_str());
}

PrivateCupsd::~PrivateCupsd() {
  // A destructor must not throw, so a failing stop is ignored and the error_code form of
  // remove_all is used.
  try {
    run(std::string(PRIVATE_CUPSD_SCRIPT) + " stop " + dir_ + " 2>&1");
  } catch (...) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PrivateCupsd::lpadmin(const std::string& args) {
  // The server is given on the command line as well, so lpadmin reaches this scheduler whatever
  // the inherited environment holds.
  run("CUPS_SERVER=" + server_ + " lpadmin " + args + " 2>&1");
}

void PrivateCupsd::add_queue(const std::string& name, const std::string& device_uri,
                             const std::string& ppd) {
  // -E enables the queue and makes it accept jobs. Without -P no driver is set.
  lpadmin("-p " + name + " -E -v " + device_uri + (ppd.empty() ? "" : " -P " + ppd));
}

void PrivateCupsd::set_default(const std::string& name) { lpadmin("-d " + name); }

void PrivateCupsd::add_to_class(const std::string& class_name, const std::string& queue) {
  lpadmin("-p " + queue + " -c " + class_name);
}

std::vector<PrivateCupsd::Job> PrivateCupsd::jobs(const std::string& queue) const {
  std::vector<Job> out;
  // A failed connection gives an empty list, which looks the same as a queue with no jobs.
  http_t* http = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                              1, 5000, nullptr);
  if (!http) return out;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  static const char* const wanted[] = {"job-id", "job-state"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  // cupsDoRequest takes ownership of request and frees it, so only the response is deleted here.
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    Job job;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      // Each job's attributes form one group, and the unnamed separator closes it; a group without
      // a job-id is dropped.
      if (!name) {  // group separator: the end of one job
        if (job.id) out.push_back(job);
        job = {};
      } else if (std::string_view(name) == "job-id") {
        job.id = ippGetInteger(a, 0);
      } else if (std::string_view(name) == "job-state") {
        job.state = ippGetInteger(a, 0);
      }
    }
    // The last group has no separator after it.
    if (job.id) out.push_back(job);
    ippDelete(response);
  }
  httpClose(http);
  // Sorting by id gives oldest first, as long as the scheduler hands out ids in increasing order.
  std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return out;
}

}  // namespace host::printing::testing
