#include "host/printing/print_ready.h"

namespace host::printing {

std::optional<HeightSender> remove_print_job(std::unordered_map<std::string, HeightSender>& pending,
                                             const std::string& label) {
  auto it = pending.find(label);
  if (it == pending.end()) return std::nullopt;
  HeightSender sender = std::move(it->second);
  pending.erase(it);
  return sender;
}

void deliver_print_height(HeightSender& sender, double height) {
  try {
    sender.set_value(height);
  } catch (const std::future_error&) {
    // Already sent or never connected: the height has nowhere to go, which is harmless.
  }
}

void print_ready(PrintJobs& jobs, const std::string& label, double height) {
  std::lock_guard lock(jobs.mutex());
  if (auto sender = remove_print_job(jobs.pending(), label)) deliver_print_height(*sender, height);
}

}  // namespace host::printing
