#pragma once
// Opens an address with the desktop's default handler for its scheme. The address is handed to
// the handler as one argument; no shell ever sees it.

#include <string>

namespace host::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Empty on success, else the reason it could not be opened.
  virtual std::string open(const std::string& url) = 0;
};

// The desktop's default handler, found through the desktop's MIME associations.
class SystemUrlOpener final : public UrlOpener {
 public:
  std::string open(const std::string& url) override;
};

}  // namespace host::platform
