#pragma once
// Handing a print page's height to the job that waits for it.

#include <optional>
#include <string>
#include <unordered_map>

#include "host/printing/print_jobs.h"

namespace host::printing {

// Removes the label's entry and gives its sender, or none. The caller holds the map's lock.
std::optional<HeightSender> remove_print_job(std::unordered_map<std::string, HeightSender>& pending,
                                             const std::string& label);

// Sends the height; a job that has stopped waiting is ignored. Never fails.
void deliver_print_height(HeightSender& sender, double height);

// The body of print_ready: the label's job, if one waits, receives the height, exactly once.
// A label without an entry changes nothing.
void print_ready(PrintJobs& jobs, const std::string& label, double height);

}  // namespace host::printing
