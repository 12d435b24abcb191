/*
 * Turns a page's host command call into one answer. The name is matched and the caller's window
 * checked, then the arguments are read on the calling thread. Commands that answer at once call
 * respond right there. The rest become a task posted to the worker pool, or for print_html a job
 * handed to the HTML printer, and the outcome is posted back to the main thread. Argument errors
 * become an error answer before any work starts, and exceptions inside a task become a failure
 * outcome instead of escaping the worker.
 */
#include "host/commands/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>

#include "host/commands/command_args.h"
#include "host/commands/command_name.h"
#include "host/commands/window_access.h"
#include "host/printing/print_ready.h"
#include "host/printing/printer_commands.h"

namespace host::commands {
namespace {

// Rethrows the stored exception only to read it. A std::exception adds its what() after "command
// task failed: ", and anything else gets the bare text.
Outcome failure_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fail(std::string("command task failed: ") + e.what());
  } catch (...) {
    return fail("command task failed");
  }
}

// Catches whatever the task throws, so every task yields an outcome to post back.
Outcome run_task(const std::function<Outcome()>& task) {
  try {
    return task();
  } catch (...) {
    return failure_of(std::current_exception());
  }
}

}  // namespace

Dispatcher::Dispatcher(DispatcherServices services) : services_(std::move(services)) {}

void Dispatcher::invoke(const Caller& caller, const std::string& name, const nlohmann::json& args,
                        Respond respond) {
  // handle answers every host command itself, so only an unknown name reaches the not-found answer
  // here.
  if (!handle(caller, name, args, respond)) respond(fail("Command " + name + " not found"));
}

bool Dispatcher::handle(const Caller& caller, const std::string& name, const nlohmann::json& args,
                        Respond& respond) {
  auto command = match_command(name);
  // Unknown names return with respond untouched, and invoke relies on that to answer exactly once.
  if (!command) return false;
  // The window check comes before any argument is read, so a refused caller gets the refusal text
  // even when its arguments are bad.
  if (!window_may_call(caller, name, services_.app_origin)) {
    respond(fail(not_allowed_text(name)));
    return true;
  }

  // The work of a task command, read and checked here, run on a worker.
  std::function<Outcome()> task;
  // Any std::exception thrown in this block, from argument reading or from an at-once command,
  // becomes the error answer below. Task commands only build their lambda here, so bad arguments
  // never reach a worker.
  try {
    CommandArgs a(name, args);
    switch (*command) {
      case Command::ListPrinters:
        respond(Outcome(printing::list_printers(services_.spooler)));
        return true;
      case Command::PrinterInfo: {
        auto info = printing::query_printer_metrics(services_.spooler, a.optional_text("printerName"));
        respond(info.ok() ? Outcome(printing::to_json(info.value())) : fail(info.error()));
        return true;
      }
      case Command::PrintReady: {
        double height = a.number("height");
        printing::print_ready(services_.jobs, caller.window_label, height);
        respond(Outcome(nullptr));
        return true;
      }
      case Command::PrintRaw: {
        auto printer = a.optional_text("printerName");
        auto data = a.bytes("data");
        // The task owns the moved printer name and bytes after handle returns. It captures this
        // only to reach services_.spooler, which outlives the dispatcher.
        task = [this, printer = std::move(printer), data = std::move(data)] {
          return to_outcome(printing::print_raw(services_.spooler, printer, data));
        };
        break;
      }
      case Command::PrintHtml: {
        PrintHtmlRequest request;
        request.html = a.text("html");
        request.printer_name = a.optional_text("printerName");
        request.width_mm = a.number("widthMm");
        if (!services_.html_printer) {
          // Without an HTML printer the call still takes the worker path and answers the error
          // from there.
          task = [] { return fail("HTML printing is not available"); };
          break;
        }
        // print_html answers through its own callback, possibly after the worker has moved on;
        // only its first answer reaches the page.
        struct Once {
          Respond respond;
          std::atomic<bool> answered{false};
        };
        auto& main = services_.main_thread;
        // The Once is shared by the worker job and every copy of done, so it and its respond live
        // until the last answer attempt.
        auto once = std::make_shared<Once>();
        once->respond = std::move(respond);
        HtmlPrinter* printer = services_.html_printer;
        workers_.post([&main, printer, request = std::move(request), once]() mutable {
          auto done = [&main, once](Outcome outcome) {
            // exchange returns the old flag. The first call sees false and goes on, and any later
            // call returns, for example a done after print_html had already answered.
            if (once->answered.exchange(true)) return;
            // Respond must run on the main thread, whatever thread print_html calls done from.
            main.post([once, outcome = std::move(outcome)]() mutable { once->respond(std::move(outcome)); });
          };
          try {
            printer->print_html(std::move(request), done);
          } catch (...) {
            done(failure_of(std::current_exception()));
          }
        });
        // respond was moved into once, so this path returns here rather than reaching the common
        // task post below.
        return true;
      }
      case Command::CardReaderSale: {
        auto payload = a.value("payload");
        CardReader* reader = services_.card_reader;
        // The reader is checked when the task runs, so a missing reader is answered from the
        // worker.
        task = [reader, payload = std::move(payload)] {
          return reader ? Outcome(reader->sale(payload)) : fail("card reader is not available");
        };
        break;
      }
      case Command::CardReaderSaleState: {
        // Answered at once: a page that starts asks it before it decides on an interrupted charge.
        auto forget = a.optional_text("forget");
        CardReader* reader = services_.card_reader;
        respond(reader ? Outcome(reader->sale_state(forget)) : fail("card reader is not available"));
        return true;
      }
      case Command::SleptSinceBoot: {
        // Whole milliseconds slept since boot: the page's idle lock adds what it grew by since the
        // page last asked, so a machine suspended with the register in view comes back locked.
        auto slept = services_.suspend_clocks ? platform::slept_since_boot_ms(*services_.suspend_clocks) : std::nullopt;
        respond(slept ? Outcome(*slept) : fail("the time the machine slept cannot be read"));
        return true;
      }
      case Command::CardReaderProbe: {
        CardReader* reader = services_.card_reader;
        task = [reader] {
          return reader ? Outcome(reader->probe()) : fail("card reader is not available");
        };
        break;
      }
    }
  } catch (const std::exception& e) {  // ArgError: the rejection text
    respond(fail(e.what()));
    return true;
  }

  auto& main = services_.main_thread;
  // Only task commands reach here, with task set. respond moves into the job, which owns it until
  // it posts the outcome back to the main thread, where Respond must run.
  workers_.post([&main, task = std::move(task), respond = std::move(respond)]() mutable {
    Outcome outcome = run_task(task);
    main.post([respond = std::move(respond), outcome = std::move(outcome)]() mutable {
      respond(std::move(outcome));
    });
  });
  return true;
}

}  // namespace host::commands
