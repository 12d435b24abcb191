// The context over the web UI compiled into this executable; kept apart so that tests can build
// contexts over their own assets without linking the real ones.
#include "host/config/app_context.h"
#include "web_assets.h"

namespace host::config {

AppContext build_app_context() { return build_app_context(WebAssetTable(generated::web_assets())); }

}  // namespace host::config
