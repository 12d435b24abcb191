// The shell on GtkApplication: D-Bus uniqueness within the session bus, backed by the lock file
// and socket so that one profile never runs twice, even with no bus at all.
#include "host/platform/shell.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "host/platform/data_dirs.h"
#include "host/platform/gtk/backend.h"
#include "host/platform/origin.h"
#include "host/platform/single_instance.h"

namespace host::platform {

struct Shell::Impl {
  Shell* self = nullptr;
  config::AppContext context;
  ShellOptions options;
  GtkApplication* app = nullptr;
  std::unique_ptr<SingleInstanceLock> lock;
  GtkWidget* main_window = nullptr;
  bool window_opened = false;
  std::string setup_error;

  ~Impl() {
    if (app) g_object_unref(app);
  }

  void second_instance() {
    if (!options.on_second_instance) return;
    gchar* cwd = g_get_current_dir();
    options.on_second_instance(*self, {}, cwd);
    g_free(cwd);
  }

  WebKitWebView* open_main_window();
  static void on_activate(GApplication*, gpointer data);
};

namespace {

GdkPixbuf* icon_pixbuf(const config::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                image.height, image.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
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

}  // namespace

WebKitWebView* Shell::Impl::open_main_window() {
  if (main_window) return gtk::find_web_view("main");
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
    if (GdkPixbuf* icon = icon_pixbuf(*context.window_icon)) {
      gtk_window_set_icon(w, icon);
      g_object_unref(icon);
    }
  }
  WebKitWebView* view = gtk::create_app_web_view(settings->label);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&main_window));
  main_window = window;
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

Shell::Start Shell::build() {
  if (!gtk_init_check(nullptr, nullptr)) throw BuildError("cannot open display");
  const std::string& id = impl_->context.config.identifier;
  impl_->app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app), nullptr, &error)) {
    std::string message = error ? error->message : "registration failed";
    g_clear_error(&error);
    throw BuildError(message);
  }
  if (g_application_get_is_remote(G_APPLICATION(impl_->app))) {
    // The instance on this session bus takes the launch over: running a remote application sends
    // it the activation and returns at once.
    g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
    return Start::HandedOver;
  }
  const DataDirs dirs = data_dirs(impl_->context.config.executable_name);
  try {
    impl_->lock = SingleInstanceLock::acquire(dirs.runtime, id);
  } catch (const std::exception& e) {
    throw BuildError(e.what());
  }
  if (impl_->lock->role() == SingleInstanceLock::Role::HandedOver) return Start::HandedOver;
  impl_->lock->listen([impl = impl_.get()] { impl->second_instance(); });

  gtk::BackendSettings backend;
  backend.assets = impl_->context.assets;
  backend.content_security_policy = impl_->context.config.security.content_security_policy;
  backend.target = impl_->options.target;
  backend.dirs = dirs;
  backend.automation_allowed = impl_->options.automation_allowed;
  backend.automation_view = [impl = impl_.get()] {
    impl->window_opened = true;
    return impl->open_main_window();
  };
  gtk::init_backend(std::move(backend));
  g_signal_connect(impl_->app, "activate", G_CALLBACK(Impl::on_activate), impl_.get());
  return Start::Primary;
}

int Shell::run() {
  const int status = g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
  if (!impl_->setup_error.empty()) throw SetupError(impl_->setup_error);
  return status;
}

bool Shell::present_window(const std::string& label) {
  WebKitWebView* view = gtk::find_web_view(label);
  if (!view) return false;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(top)) return false;
  gtk_window_deiconify(GTK_WINDOW(top));
  gtk_window_present(GTK_WINDOW(top));
  return true;
}

}  // namespace host::platform
