#pragma once
// The seam between the web view's script bridge and whatever answers the page's command calls.
// The window layer turns each script message into one invoke(); the dispatcher answers it.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/common/result.h"

namespace host::commands {

// Who sent a command: the label of the sending window ("main", "print-3") and the origin of the
// page it showed when the message arrived ("app://localhost", or a foreign origin).
struct Caller {
  std::string window_label;
  std::string origin;
};

// A command's answer: a JSON value on success (null for a command with nothing to give back), a
// plain error text on failure. The value keeps the order of its object members (the page reads
// some answers' members in a fixed order; a plain nlohmann::json converts to such a value).
using Outcome = Result<nlohmann::ordered_json>;

// The answer of a call that gives nothing back: null, or its error.
inline Outcome to_outcome(const Status& status) {
  if (!status.ok()) return fail(status.error());
  return Outcome(nullptr);
}

// Called exactly once per invoke, always on the main (event-loop) thread; commands that answer at
// once call it before invoke() returns.
using Respond = std::function<void(Outcome)>;

class InvokeTarget {
 public:
  virtual ~InvokeTarget() = default;
  virtual void invoke(const Caller& caller, const std::string& name, const nlohmann::json& args,
                      Respond respond) = 0;
  // The document of the window with this label has gone (a reload, a new page, the window
  // itself): work it started and that only it could take the result of may be dropped.
  virtual void document_gone(const std::string& window_label) { (void)window_label; }
};

}  // namespace host::commands
