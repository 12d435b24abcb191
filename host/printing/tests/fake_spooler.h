#pragma once
// A print system for tests: printers, a default and driver capabilities as the test sets them;
// spooled jobs are recorded. Safe to use from several threads.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/printing/spooler.h"

namespace host::printing::testing {

class FakeSpooler : public Spooler {
 public:
  std::vector<std::string> printers;
  std::optional<std::string> default_name;
  std::map<std::string, DeviceCaps> caps;
  // Runs inside spool_raw_job before the job is recorded (to block it, for one).
  std::function<void()> before_spool;

  // Two printers: "receipt" (the default, 203 dpi, 80.1 mm paper, 72.1 mm printable, 4.0 mm
  // offset) and "office" (600 dpi).
  struct TwoPrinters {};
  FakeSpooler() = default;
  explicit FakeSpooler(TwoPrinters) : printers{"receipt", "office"}, default_name("receipt") {
    caps["receipt"] = {203, 640, 576, 32};
    caps["office"] = {600, 4960, 4760, 100};
  }

  std::vector<std::string> list_printers() override { return printers; }
  std::optional<std::string> default_printer_name() override { return default_name; }
  std::optional<DeviceCaps> device_caps(const std::string& name) override {
    auto it = caps.find(name);
    if (it == caps.end()) return std::nullopt;
    return it->second;
  }
  Status spool_raw_job(const std::string& name, std::span<const std::uint8_t> data) override {
    if (before_spool) before_spool();
    std::lock_guard lock(mutex_);
    spooled_.emplace_back(name, std::vector<std::uint8_t>(data.begin(), data.end()));
    return success();
  }

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> spooled() {
    std::lock_guard lock(mutex_);
    return spooled_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> spooled_;
};

}  // namespace host::printing::testing
