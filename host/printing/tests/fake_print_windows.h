#pragma once
// Print windows for tests: windows are records, the page "renders" by reporting the height the
// test gave for its label, and the print system answers with the completions the test lists.
// Called on the test's main thread only, like the real ones.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/platform/main_thread.h"
#include "host/platform/print_windows.h"
#include "host/printing/print_ready.h"

namespace host::printing::testing {

class FakePrintWindows : public platform::PrintWindows {
 public:
  FakePrintWindows(platform::MainThread& main, PrintJobs& jobs) : main_(main), jobs_(jobs) {}

  // What the test sets.
  std::optional<std::string> build_error;
  std::vector<platform::PageLoad> loads{platform::PageLoad::Started, platform::PageLoad::Finished,
                                        platform::PageLoad::Finished};
  std::map<std::string, double> heights;  // the height each label's page reports; none: it never does
  bool close_page = false;                // the page goes away unsent instead of reporting
  std::vector<platform::PrintCompletion> completions{{platform::PrintCompletion::Status::Succeeded, "", ""}};
  bool keep_completion = false;  // the print system never answers (and never lets go)

  // What happened.
  std::vector<platform::PrintWindowOptions> built;
  std::map<std::string, int> evaluations;
  std::map<std::string, std::string> scripts;
  std::map<std::string, platform::PrintPage> pages;
  std::vector<std::string> destroyed;

  Status build(const platform::PrintWindowOptions& options,
               std::function<void(platform::PageLoad)> on_load) override {
    if (build_error) return fail(*build_error);
    built.push_back(options);
    live_.insert(options.label);
    for (auto stage : loads) main_.post([on_load, stage] { on_load(stage); });
    return success();
  }

  bool evaluate(const std::string& label, const std::string& script) override {
    if (!live_.count(label)) return false;
    ++evaluations[label];
    scripts[label] = script;
    if (close_page) {
      std::lock_guard lock(jobs_.mutex());
      (void)remove_print_job(jobs_.pending(), label);
    } else if (auto it = heights.find(label); it != heights.end()) {
      print_ready(jobs_, label, it->second);
    }
    return true;
  }

  Status print(const std::string& label, const platform::PrintPage& page,
               std::function<void(platform::PrintCompletion)> completed) override {
    if (!live_.count(label)) return fail("no window " + label);
    pages[label] = page;
    if (keep_completion) {
      kept_.push_back(std::move(completed));
      return success();
    }
    for (const auto& c : completions) main_.post([completed, c] { completed(c); });
    return success();
  }

  void destroy(const std::string& label) override {
    destroyed.push_back(label);
    live_.erase(label);
  }

  // Whether a window with this label is still there.
  bool exists(const std::string& label) const { return live_.count(label) > 0; }

 private:
  platform::MainThread& main_;
  PrintJobs& jobs_;
  std::set<std::string> live_;
  std::vector<std::function<void(platform::PrintCompletion)>> kept_;
};

}  // namespace host::printing::testing
