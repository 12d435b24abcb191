#pragma once
// MainThread over the GLib default main context, which the GTK event loop runs.

#include "host/platform/main_thread.h"

namespace host::platform {

class GlibMainThread final : public MainThread {
 public:
  void post(std::function<void()> task) override;
};

}  // namespace host::platform
