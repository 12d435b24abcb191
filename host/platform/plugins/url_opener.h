#pragma once
// Opens an address with the desktop's default handler for its scheme. The address is handed to
// the handler as one argument; no shell ever sees it.

#include <string>

#include "host/common/result.h"

namespace host::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Fails with the reason it could not be opened.
  virtual Status open(const std::string& url) = 0;
};

// The desktop's default handler, found through the desktop's MIME associations.
class SystemUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
};

}  // namespace host::platform
