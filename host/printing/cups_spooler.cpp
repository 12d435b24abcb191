#include "host/printing/cups_spooler.h"

#include <cups/cups.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>

namespace host::printing {
namespace {

constexpr const char* kJobName = "Sormelin POS receipt";
constexpr int kConnectTimeoutMs = 5000;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DinfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Dest = std::unique_ptr<cups_dest_t, DestFree>;
using Dinfo = std::unique_ptr<cups_dinfo_t, DinfoFree>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

Http connect() {
  return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kConnectTimeoutMs, nullptr));
}

Dest named_dest(http_t* http, const char* name) { return Dest(cupsGetNamedDest(http, name, nullptr)); }

std::string last_error_text() {
  std::string text = cupsLastErrorString() ? cupsLastErrorString() : "";
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

int dpi_of(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
  ipp_attribute_t* attr = cupsFindDestDefault(http, dest, info, "printer-resolution");
  if (!attr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return 0;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int xres = ippGetResolution(attr, 0, &yres, &units);
  return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(xres * 2.54)) : xres;
}

int integer_member(ipp_t* collection, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attr ? ippGetInteger(attr, 0) : 0;
}

// The default media's width and side margins in hundredths of a millimetre. media-col-default is
// read rather than the media keyword: the size looked up by keyword was the wrong one for
// custom PPD sizes.
DeviceCaps media_caps(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int dpi) {
  ipp_attribute_t* attr = cupsFindDestDefault(http, dest, info, "media-col");
  ipp_t* col = attr && ippGetValueTag(attr) == IPP_TAG_BEGIN_COLLECTION ? ippGetCollection(attr, 0) : nullptr;
  if (!col) return DeviceCaps{dpi, 0, 0, 0};
  int width = 0;
  if (ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION))
    width = integer_member(ippGetCollection(size, 0), "x-dimension");
  return caps_from_media(dpi, width, integer_member(col, "media-left-margin"),
                         integer_member(col, "media-right-margin"));
}

void cancel_job(const char* name, int job_id) {
  // The connection that carried a failed document may be unusable: cancel over a fresh one.
  Http http = connect();
  if (!http) return;
  Dest dest = named_dest(http.get(), name);
  if (dest) cupsCancelDestJob(http.get(), dest.get(), job_id);
}

class CupsSpooler final : public Spooler {
 public:
  // Destinations as the print dialogs list them: printers, classes and the temporary queues
  // the scheduler makes for driverless printers, so whatever default_printer_name gives is here.
  std::vector<std::string> list_printers() override {
    std::vector<std::string> names;
    Http http = connect();
    if (!http) return names;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    for (int i = 0; i < count; ++i) {
      // An lpoptions instance ("receipt/wide") is the same queue under other options.
      if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);
    return names;
  }

  std::optional<std::string> default_printer_name() override {
    Http http = connect();
    if (!http) return std::nullopt;
    // Honours the user's own default (LPDEST, PRINTER, lpoptions) before the server's.
    Dest dest = named_dest(http.get(), nullptr);
    if (!dest || !dest->name) return std::nullopt;
    return std::string(dest->name);
  }

  std::optional<DeviceCaps> device_caps(const std::string& name) override {
    Http http = connect();
    if (!http) return std::nullopt;
    Dest dest = named_dest(http.get(), name.c_str());
    if (!dest) return std::nullopt;
    Dinfo info(cupsCopyDestInfo(http.get(), dest.get()));
    if (!info) return std::nullopt;
    int dpi = dpi_of(http.get(), dest.get(), info.get());
    return media_caps(http.get(), dest.get(), info.get(), dpi);
  }

  Status spool_raw_job(const std::string& name, std::span<const std::uint8_t> data) override {
    Http http = connect();
    if (!http) return fail("printer «" + name + "» not found: " + last_error_text());
    Dest dest = named_dest(http.get(), name.c_str());
    if (!dest) return fail("printer «" + name + "» not found: " + last_error_text());
    Dinfo info(cupsCopyDestInfo(http.get(), dest.get()));
    if (!info) return fail("StartDocPrinter failed");

    int job_id = 0;
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job_id, kJobName, 0, nullptr) >
            IPP_STATUS_OK_CONFLICTING ||
        job_id <= 0)
      return fail("StartDocPrinter failed");
    if (cupsStartDestDocument(http.get(), dest.get(), info.get(), job_id, kJobName, CUPS_FORMAT_RAW,
                              0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
      cancel_job(name.c_str(), job_id);
      return fail("StartDocPrinter failed");
    }
    // A zero-length write would end the chunked body early; an empty document sends nothing.
    bool written = data.empty() ||
                   cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(data.data()),
                                        data.size()) == HTTP_STATUS_CONTINUE;
    ipp_status_t finished = cupsFinishDestDocument(http.get(), dest.get(), info.get());
    std::string finish_error = last_error_text();
    if (!written) {
      cancel_job(name.c_str(), job_id);
      return fail("WritePrinter wrote 0 of " + std::to_string(data.size()) + " bytes");
    }
    // A document the scheduler did not take must not leave a job behind that looks queued.
    if (finished > IPP_STATUS_OK_CONFLICTING) {
      cancel_job(name.c_str(), job_id);
      return fail("EndDocPrinter failed: " + finish_error);
    }
    return success();
  }
};

}  // namespace

std::unique_ptr<Spooler> make_cups_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace host::printing
