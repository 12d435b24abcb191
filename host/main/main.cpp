// The register's executable. It takes no command-line options; arguments are ignored.
#include "host/config/app_context.h"
#include "host/main/run.h"

int main() { return host::main::run([] { return host::config::build_app_context(); }); }
