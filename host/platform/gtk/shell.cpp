// The shell on GtkApplication. The lock file and socket decide the single instance for a
// profile, with or without a session bus; GApplication's own uniqueness on the session bus then
// hands a launch of another profile's folders to the instance already registered there.
#include "host/platform/shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/platform/data_dirs.h"
#include "host/platform/gtk/backend.h"
#include "host/platform/gtk/window_background.h"
#include "host/platform/origin.h"
#include "host/platform/single_instance.h"

namespace host::platform {

struct Shell::Impl {
  Shell* self = nullptr;
  config::AppContext context;
  ShellOptions options;
  // Declared in the order they are made; each goes before the ones above it.
  std::unique_ptr<SingleInstanceLock> lock;
  GtkApplication* app = nullptr;
  std::unique_ptr<gtk::Backend> backend;
  std::vector<guint> signal_sources;

  GtkWidget* main_window = nullptr;  // weak: cleared when the window goes
  bool window_opened = false;
  std::string setup_error;
  std::string busy_reason;      // this launch's: what the running instance is finishing
  std::string finishing;        // this instance's, while finish() runs
  std::string activation;       // of the launch being handed over, while it is
  std::string background_file;  // where the page's last background colour is kept

  ~Impl() {
    for (guint source : signal_sources) g_source_remove(source);
    if (main_window)
      g_object_remove_weak_pointer(G_OBJECT(main_window), reinterpret_cast<gpointer*>(&main_window));
    backend.reset();
    if (app) g_object_unref(app);
    lock.reset();
  }

  // A later launch knocked: bring the window forward, or tell it what is being finished.
  std::string knocked(const std::string& token) {
    if (!finishing.empty()) return finishing;
    activation = token;
    second_instance();
    activation.clear();
    return {};
  }

  void second_instance() {
    if (!options.on_second_instance) return;
    g_autofree gchar* cwd = g_get_current_dir();
    options.on_second_instance(*self, {}, cwd);
  }

  WebKitWebView* open_main_window();
  static void on_activate(GApplication*, gpointer data);
};

namespace {

GdkPixbuf* icon_pixbuf(const config::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  g_autoptr(GBytes) bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                   image.width * 4);
}

void on_first_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_load), nullptr);
  fputs("first-load\n", stdout);
  fflush(stdout);
}

gboolean on_view_close(WebKitWebView* view, gpointer) {
  if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(top))
    gtk_widget_destroy(top);
  return TRUE;
}

// The timestamp of the user's action that started a launch, for the running window to come
// forward with: the startup notification id the launcher gave ("..._TIME<timestamp>"), or else
// the X server's time now, passed as GTK's own "_TIME<timestamp>" form. A window manager that
// keeps windows from stealing the focus lets a window with a recent timestamp through.
std::string activation_token() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    // GDK takes DESKTOP_STARTUP_ID out of the environment when it opens the display.
    const char* id = gdk_x11_display_get_startup_notification_id(display);
    if (id && *id) return id;
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.width = attributes.height = 1;
    attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
    GdkWindow* probe = gdk_window_new(nullptr, &attributes, 0);
    const guint32 now = gdk_x11_get_server_time(probe);
    gdk_window_destroy(probe);
    return "_TIME" + std::to_string(now);
  }
#endif
  const char* id = g_getenv("DESKTOP_STARTUP_ID");
  return id ? id : "";
}

guint32 token_time(const std::string& token) {
  const auto at = token.rfind("_TIME");
  if (at == std::string::npos) return GDK_CURRENT_TIME;
  return static_cast<guint32>(std::strtoul(token.c_str() + at + 5, nullptr, 10));
}

}  // namespace

WebKitWebView* Shell::Impl::open_main_window() {
  if (main_window) return backend->find_web_view("main");
  const config::WindowSettings* settings = config::find_window(context.config, "main");
  if (!settings) {
    setup_error = "no window `main` is configured";
    return nullptr;
  }
  GtkWidget* window = gtk_application_window_new(app);
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, settings->title.c_str());
  gtk_window_set_default_size(w, settings->width, settings->height);
  GdkGeometry hints{};
  hints.min_width = settings->min_width;
  hints.min_height = settings->min_height;
  gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (settings->centered) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(w, settings->resizable);
  gtk_window_set_decorated(w, settings->decorations);
  gtk_window_set_accept_focus(w, settings->focus);
  if (context.window_icon) {
    if (g_autoptr(GdkPixbuf) icon = icon_pixbuf(*context.window_icon)) gtk_window_set_icon(w, icon);
  }
  const std::string background = gtk::remembered_background(background_file);
  gtk::paint_window_background(window, background);
  WebKitWebView* view = backend->create_web_view(settings->label);
  gtk::paint_view_background(view, background);
  gtk::remember_page_background(view, background_file);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  main_window = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&main_window));
  if (options.mark_first_load) g_signal_connect(view, "load-changed", G_CALLBACK(on_first_load), nullptr);
  webkit_web_view_load_uri(view, (std::string(kAppOriginUri) + settings->url).c_str());
  if (settings->maximized) gtk_window_maximize(w);
  if (settings->visible) gtk_widget_show_all(window);
  return view;
}

void Shell::Impl::on_activate(GApplication*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->window_opened) {
    impl->second_instance();
    return;
  }
  impl->window_opened = true;
  if (!impl->open_main_window()) g_application_quit(G_APPLICATION(impl->app));
}

Shell::Shell(config::AppContext context, ShellOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->context = std::move(context);
  impl_->options = std::move(options);
}

Shell::~Shell() = default;

const config::AppContext& Shell::context() const { return impl_->context; }

const std::string& Shell::busy_reason() const { return impl_->busy_reason; }

Shell::Start Shell::build() {
  if (!gtk_init_check(nullptr, nullptr)) throw BuildError("cannot open display");
  const std::string& id = impl_->context.config.identifier;
  const DataDirs dirs = data_dirs(impl_->context.config.executable_name);
  try {
    impl_->lock = SingleInstanceLock::acquire(dirs.runtime, id);
  } catch (const std::exception& e) {
    throw BuildError(e.what());
  }
  if (impl_->lock->role() == SingleInstanceLock::Role::Secondary) {
    impl_->busy_reason = impl_->lock->hand_over(activation_token());
    return impl_->busy_reason.empty() ? Start::HandedOver : Start::Busy;
  }

  impl_->app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app), nullptr, &error))
    throw BuildError(error ? error->message : "registration failed");
  if (g_application_get_is_remote(G_APPLICATION(impl_->app))) {
    // An instance of another profile on this session bus takes the launch over: running a
    // remote application sends it the activation and returns at once.
    g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
    return Start::HandedOver;
  }
  impl_->lock->listen([impl = impl_.get()](const std::string& token) { return impl->knocked(token); });

  impl_->background_file = dirs.app_data + "/window-background";
  gtk::BackendSettings backend;
  backend.assets = impl_->context.assets;
  backend.content_security_policy = impl_->context.config.security.content_security_policy;
  backend.dirs = dirs;
  backend.automation_allowed = impl_->options.automation_allowed;
  backend.automation_view = [impl = impl_.get()] {
    impl->window_opened = true;
    return impl->open_main_window();
  };
  impl_->backend = std::make_unique<gtk::Backend>(std::move(backend));
  g_signal_connect(impl_->app, "activate", G_CALLBACK(Impl::on_activate), impl_.get());
  return Start::Primary;
}

PrintWindows& Shell::print_windows() { return impl_->backend->print_windows(); }

void Shell::set_target(std::unique_ptr<commands::InvokeTarget> target) {
  impl_->backend->set_target(std::move(target));
}

int Shell::run() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    impl_->signal_sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<Shell*>(data)->quit();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  const int status = g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
  if (!impl_->setup_error.empty()) throw SetupError(impl_->setup_error);
  return status;
}

void Shell::quit() {
  if (impl_->app) g_application_quit(G_APPLICATION(impl_->app));
}

void Shell::finish(const BusyCheck& busy) {
  auto reason = busy();
  if (reason) impl_->finishing = *reason;
  if (impl_->main_window) gtk_widget_destroy(impl_->main_window);
  if (!reason) return;
  // A worker's last answer may come just before it counts as done: look again every 100 ms
  // rather than wait for an event that may not come.
  const guint tick = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (reason) {
    impl_->finishing = *reason;
    g_main_context_iteration(nullptr, TRUE);
    reason = busy();
  }
  g_source_remove(tick);
}

bool Shell::present_window(const std::string& label) {
  WebKitWebView* view = impl_->backend ? impl_->backend->find_web_view(label) : nullptr;
  if (!view) return false;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(top)) return false;
  GtkWindow* window = GTK_WINDOW(top);
  gtk_window_deiconify(window);
  const std::string& token = impl_->activation;
  // The launch's id also records its user time on the window, as a start by the launcher would.
  if (!token.empty()) gtk_window_set_startup_id(window, token.c_str());
  gtk_window_present_with_time(window, token_time(token));
  return true;
}

std::optional<WindowState> Shell::window_state(const std::string& label) const {
  return impl_->backend ? impl_->backend->window_state(label) : std::nullopt;
}

bool Shell::run_in_page(const std::string& label, const std::string& script) {
  WebKitWebView* view = impl_->backend ? impl_->backend->find_web_view(label) : nullptr;
  if (!view) return false;
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return true;
}

}  // namespace host::platform
