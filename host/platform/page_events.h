#pragma once
// Host-to-page messages: runs a script in the page of one of the host's windows. The page's
// content security policy does not apply to it. Main thread only.

#include <string>

namespace host::platform {

// False when no window carries this label.
bool evaluate_in_page(const std::string& window_label, const std::string& script);

}  // namespace host::platform
