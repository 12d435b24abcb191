// Hidden print windows on GTK: an offscreen toplevel holds the web view, so the page is laid out
// and rendered at the window's size like in a shown window, yet it never reaches the screen, the
// taskbar or the keyboard focus. Printing goes through WebKit's print operation with a page setup
// of our own and no dialog.
#include "host/platform/gtk/print_windows.h"

#include <vector>

#include "host/platform/origin.h"

namespace host::platform::gtk {
namespace {

// One print in flight: hears the operation's signals until "finished", which always comes last.
// Owned by its window; a window destroyed before "finished" disconnects it first.
struct PrintRun {
  WebKitPrintOperation* operation = nullptr;
  std::function<void(PrintCompletion)> completed;

  PrintRun() = default;
  PrintRun(const PrintRun&) = delete;
  PrintRun& operator=(const PrintRun&) = delete;
  ~PrintRun() {
    g_signal_handlers_disconnect_by_data(operation, this);
    g_object_unref(operation);
  }
};

std::string print_error_code(const GError* error) {
  if (error->domain == WEBKIT_PRINT_ERROR) {
    switch (error->code) {
      case WEBKIT_PRINT_ERROR_GENERAL: return "WEBKIT_PRINT_ERROR_GENERAL";
      case WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND: return "WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND";
      case WEBKIT_PRINT_ERROR_INVALID_PAGE_RANGE: return "WEBKIT_PRINT_ERROR_INVALID_PAGE_RANGE";
    }
  }
  return std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  const bool unavailable = error->domain == WEBKIT_PRINT_ERROR && error->code == WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND;
  run->completed({unavailable ? PrintCompletion::Status::PrinterUnavailable : PrintCompletion::Status::Failed,
                  print_error_code(error), error->message ? error->message : ""});
}

void on_print_finished(WebKitPrintOperation*, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  run->completed({PrintCompletion::Status::Succeeded, "", ""});
  run->completed = nullptr;  // "finished" is the last word; the run itself goes with its window
}

}  // namespace

struct GtkPrintWindows::Window {
  GtkWidget* top = nullptr;
  WebKitWebView* view = nullptr;
  std::function<void(PageLoad)> on_load;
  std::vector<std::unique_ptr<PrintRun>> runs;

  ~Window() {
    runs.clear();
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(top);
  }
};

namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<GtkPrintWindows::Window*>(data);
  if (event == WEBKIT_LOAD_STARTED) window->on_load(PageLoad::Started);
  if (event == WEBKIT_LOAD_FINISHED) window->on_load(PageLoad::Finished);
}

}  // namespace

Status GtkPrintWindows::build(const PrintWindowOptions& options, std::function<void(PageLoad)> on_load) {
  if (windows_.count(options.label) || backend_.find_web_view(options.label))
    return fail("a window labelled " + options.label + " already exists");
  auto window = std::make_unique<Window>();
  window->on_load = std::move(on_load);
  window->top = gtk_offscreen_window_new();
  window->view = backend_.create_web_view(options.label);
  webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(window->view), TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(window->view), options.width, options.height);
  gtk_container_add(GTK_CONTAINER(window->top), GTK_WIDGET(window->view));
  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window.get());
  gtk_widget_show_all(window->top);
  WebKitWebView* view = window->view;
  windows_[options.label] = std::move(window);
  webkit_web_view_load_uri(view, (std::string(kAppOriginUri) + kPrintHostPage).c_str());
  return success();
}

bool GtkPrintWindows::evaluate(const std::string& label, const std::string& script) {
  Window* window = find(label);
  if (!window) return false;
  webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

Status GtkPrintWindows::print(const std::string& label, const PrintPage& page,
                              std::function<void(PrintCompletion)> completed) {
  Window* window = find(label);
  if (!window) return fail("print window " + label + " is gone");

  GtkPaperSize* paper = gtk_paper_size_new_custom("sormelin-print", "print", page.width_inches,
                                                  page.height_inches, GTK_UNIT_INCH);
  g_autoptr(GtkPageSetup) setup = gtk_page_setup_new();
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_paper_size(setup, paper);  // resets the margins: set them after
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_INCH);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_INCH);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_INCH);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_INCH);

  g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
  gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_print_settings_set_paper_size(settings, paper);
  gtk_print_settings_set_scale(settings, 100);
  if (page.printer_name) gtk_print_settings_set_printer(settings, page.printer_name->c_str());
  gtk_paper_size_free(paper);

  // WebKitGTK lays a page out for print at least 1.25 times as wide in CSS pixels as the paper is
  // in points, then scales it onto the paper: a page without a fixed width would print 6.7 %
  // too large, wrapped at another width than the one it was measured at. At least the paper's
  // own width in CSS pixels keeps the print at true size.
  char css_width[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(css_width, sizeof css_width, "%.3f", page.width_inches * 96);  // any locale
  WebKitUserStyleSheet* print_width = webkit_user_style_sheet_new(
      ("@media print { html { min-width: " + std::string(css_width) + "px; } }").c_str(),
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(window->view),
                                              print_width);
  webkit_user_style_sheet_unref(print_width);

  auto run = std::make_unique<PrintRun>();
  run->operation = webkit_print_operation_new(window->view);
  run->completed = std::move(completed);
  webkit_print_operation_set_page_setup(run->operation, setup);
  webkit_print_operation_set_print_settings(run->operation, settings);
  g_signal_connect(run->operation, "failed", G_CALLBACK(on_print_failed), run.get());
  g_signal_connect(run->operation, "finished", G_CALLBACK(on_print_finished), run.get());
  WebKitPrintOperation* operation = run->operation;
  window->runs.push_back(std::move(run));
  webkit_print_operation_print(operation);
  return success();
}

GtkPrintWindows::GtkPrintWindows(Backend& backend) : backend_(backend) {}

GtkPrintWindows::~GtkPrintWindows() { destroy_all(); }

void GtkPrintWindows::destroy(const std::string& label) { windows_.erase(label); }

void GtkPrintWindows::destroy_all() { windows_.clear(); }

GtkPrintWindows::Window* GtkPrintWindows::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace host::platform::gtk
