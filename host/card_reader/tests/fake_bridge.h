#pragma once
// A temporary folder holding a `pos-bridge/SormelinPosBridge` shell script written by the test.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/card_reader/card_reader.h"

namespace host::card_reader::testing {

class FakeBridge {
 public:
  FakeBridge();
  ~FakeBridge();
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;

  // Writes the program: "#!/bin/sh" and then body. It runs in the pos-bridge folder.
  void install(std::string_view body, bool executable = true) const;
  std::filesystem::path folder() const { return root_ / "pos-bridge"; }
  std::filesystem::path program() const { return folder() / "SormelinPosBridge"; }
  // A file the program wrote into its folder; empty when it does not exist.
  std::string read(std::string_view name) const;
  // The program with waits short enough for tests.
  BridgeSetup setup() const;

 private:
  std::filesystem::path root_;
};

// Whether a process with this id runs (a zombie does not count). Waits up to `grace` for it to go.
bool still_running(int pid, std::chrono::milliseconds grace = std::chrono::milliseconds(10000));

}  // namespace host::card_reader::testing
