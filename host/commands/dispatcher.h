#pragma once
// The host's command dispatcher: the host commands by name, their arguments, which window may
// call them, and on which thread they run.
//
// list_printers, printer_info, print_ready, card_reader_sale_state and slept_since_boot answer at
// once on the calling (event-loop) thread.
// print_raw, print_html, card_reader_sale and card_reader_probe run as tasks on the dispatcher's
// worker threads; their answers are posted back to the main thread. Arguments are read, and the
// caller's window checked, before any work starts.

#include <string>
#include <string_view>

#include "host/commands/card_reader.h"
#include "host/commands/html_printer.h"
#include "host/commands/invoke_target.h"
#include "host/commands/worker_pool.h"
#include "host/platform/main_thread.h"
#include "host/platform/suspend_clocks.h"
#include "host/printing/print_jobs.h"
#include "host/printing/spooler.h"

namespace host::commands {

struct DispatcherServices {
  platform::MainThread& main_thread;
  printing::Spooler& spooler;
  printing::PrintJobs& jobs;
  // Until they are wired, print_html and the card commands answer an error text.
  HtmlPrinter* html_printer = nullptr;
  CardReader* card_reader = nullptr;
  // The origin the app's own pages are served from.
  std::string app_origin = "app://localhost";
  // The clocks slept_since_boot reads; until they are wired it answers an error text.
  const platform::SuspendClocks* suspend_clocks = nullptr;
};

// Everything in DispatcherServices must outlive the dispatcher. Destroying the dispatcher waits
// for the tasks that are still running; their answers are still posted to the main thread.
class Dispatcher final : public InvokeTarget {
 public:
  explicit Dispatcher(DispatcherServices services);

  // Answers every call: a name that is not a host command gets "Command NAME not found".
  void invoke(const Caller& caller, const std::string& name, const nlohmann::json& args,
              Respond respond) override;

  // Takes the call when name is one of the host commands (also when its arguments turn out
  // to be bad) and answers it; false for every other name, which is left unanswered for the caller.
  bool handle(const Caller& caller, const std::string& name, const nlohmann::json& args,
              Respond& respond);

  // Whether no task command is queued or running.
  bool idle() const { return workers_.idle(); }

 private:
  DispatcherServices services_;
  WorkerPool workers_;  // last: joined before the members above go away
};

}  // namespace host::commands
