#pragma once
// print_html of the dispatcher over the host's HTML printing: one job per call, run on the
// dispatcher's worker thread to its end.

#include "host/commands/html_printer.h"
#include "host/printing/html_print.h"

namespace host::commands {

class PrintingHtmlPrinter final : public HtmlPrinter {
 public:
  explicit PrintingHtmlPrinter(printing::HtmlPrinting& printing) : printing_(printing) {}

  void print_html(PrintHtmlRequest request, std::function<void(Outcome)> done) override {
    done(to_outcome(printing_.print_html(request.html, request.printer_name, request.width_mm)));
  }

 private:
  printing::HtmlPrinting& printing_;
};

}  // namespace host::commands
