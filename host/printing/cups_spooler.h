#pragma once
// The print system on Linux: the CUPS server that libcups is pointed at (CUPS_SERVER, client.conf,
// else the local scheduler). Every call opens its own connection, so calls from several threads
// may run at once.

#include <memory>

#include "host/printing/spooler.h"

namespace host::printing {

std::unique_ptr<Spooler> make_cups_spooler();

}  // namespace host::printing
