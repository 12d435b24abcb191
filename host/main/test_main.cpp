// A test build of the register, never installed or shipped: its updater reads the manifest from
// an address the test gives and trusts the test's signing key and CA. The released executable
// (main.cpp) holds none of this.
#include <cstdlib>
#include <string>

#include "host/config/app_context.h"
#include "host/main/run.h"

namespace {

std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main() {
  const std::string endpoint = from_environment("SORMELIN_TEST_UPDATE_ENDPOINT");
  const std::string pubkey = from_environment("SORMELIN_TEST_UPDATE_PUBKEY");
  const std::string ca_file = from_environment("SORMELIN_TEST_UPDATE_CA_FILE");
  return host::main::run(
      [&] {
        host::config::AppContext context = host::config::build_app_context();
        if (!endpoint.empty()) context.config.updater.endpoints = {endpoint};
        if (!pubkey.empty()) context.config.updater.pubkey = pubkey;
        return context;
      },
      ca_file);
}
