#pragma once
// The one numbering of the host-side objects a page holds by id (HTTP requests, pending
// updates). plugin:resources|close takes any of them, so no two may share a number.

#include <atomic>
#include <cstdint>

namespace host::platform {

class ResourceIds {
 public:
  std::uint64_t next() { return next_.fetch_add(1); }

 private:
  std::atomic<std::uint64_t> next_{1};
};

}  // namespace host::platform
