/*
 * Each posted task moves to the heap, runs once from an idle source on the GLib default context,
 * and is freed by the source's destroy notify.
 */
#include "host/platform/glib_main_thread.h"

#include <glib.h>

namespace host::platform {

void GlibMainThread::post(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace host::platform
