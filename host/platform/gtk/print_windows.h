/*
 * Declares the GTK side of PrintWindows, where the windows_ map owns each hidden window under its
 * label: build adds an entry, evaluate and print look one up by label, and destroy or destroy_all
 * erase entries, which tears the windows down.
 */
#pragma once
// The backend's hidden print windows (print_windows.cpp).

#include <map>
#include <memory>
#include <string>

#include "host/platform/gtk/backend.h"

namespace host::platform::gtk {

class GtkPrintWindows final : public PrintWindows {
 public:
  explicit GtkPrintWindows(Backend& backend);
  ~GtkPrintWindows() override;

  Status build(const PrintWindowOptions& options, std::function<void(PageLoad)> on_load) override;
  bool evaluate(const std::string& label, const std::string& script) override;
  Status print(const std::string& label, const PrintPage& page,
               std::function<void(PrintCompletion)> completed) override;
  void destroy(const std::string& label) override;

  void destroy_all();

  // Public so that the signal handlers in print_windows.cpp can name the type they cast their data
  // to.
  struct Window;

 private:
  Window* find(const std::string& label);

  Backend& backend_;  // owns this object
  std::map<std::string, std::unique_ptr<Window>> windows_;
};

}  // namespace host::platform::gtk
