#pragma once
// Posting work back to the main (event-loop) thread. The GTK backend posts to the GLib main
// context; tests use a queue they drain themselves.

#include <functional>

namespace host::platform {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs task later on the main thread. Safe to call from any thread.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace host::platform
