#include <gtest/gtest.h>

#include "host/printing/printer_commands.h"
#include "host/printing/printer_info.h"
#include "host/printing/printer_name.h"
#include "host/printing/tests/fake_spooler.h"

namespace host::printing {
namespace {

struct MetricsCase {
  DeviceCaps caps;
  double paper, printable, offset;
};

TEST(PrinterMetrics, DevicePixelsBecomeTenthsOfMillimetres) {
  const MetricsCase cases[] = {
      {{203, 640, 576, 32}, 80.1, 72.1, 4.0},
      {{203, 576, 640, 32}, 80.1, 80.1, 4.0},  // printable wider than paper: the paper is that wide
      {{180, 560, 512, 24}, 79.0, 72.2, 3.4},
      {{203, 640, 576, 0}, 80.1, 72.1, 0.0},
      {{203, 640, 384, 0}, 80.1, 48.0, 0.0},
      {{300, 945, 945, 0}, 80.0, 80.0, 0.0},
      {{200, 1, 1, 1}, 0.1, 0.1, 0.1},  // 0.127 mm rounds to 0.1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.caps.dpi << " dpi " << c.caps.physical_width << "/"
                                    << c.caps.printable_width << "/" << c.caps.physical_offset_x);
    auto info = printer_info_from_caps("P", c.caps);
    ASSERT_TRUE(info.ok());
    EXPECT_DOUBLE_EQ(info.value().paper_width_mm, c.paper);
    EXPECT_DOUBLE_EQ(info.value().printable_width_mm, c.printable);
    EXPECT_DOUBLE_EQ(info.value().offset_left_mm, c.offset);
    EXPECT_EQ(info.value().dpi, c.caps.dpi);
  }
}

TEST(PrinterMetrics, HalvesRoundAwayFromZero) {
  // 25 px at 100 dpi is exactly 6.35 mm (63.5 tenths): it rounds up, and down when negative.
  EXPECT_DOUBLE_EQ(pixels_to_mm(25, 100), 6.4);
  EXPECT_DOUBLE_EQ(pixels_to_mm(-25, 100), -6.4);
  // The order of the steps matters: 1 px at 508 dpi comes out a hair below 0.5 tenths.
  EXPECT_DOUBLE_EQ(pixels_to_mm(1, 508), 0.0);
}

TEST(PrinterMetrics, NoResolutionIsAnError) {
  for (int dpi : {0, -203}) {
    auto info = printer_info_from_caps("P", {dpi, 640, 576, 0});
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error(), "printer reported no resolution");
  }
}

TEST(PrinterMetrics, JsonMembersKeepTheirOrder) {
  auto info = printer_info_from_caps("چاپگر", {203, 640, 576, 32});
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(to_json(info.value()).dump(),
            R"({"name":"چاپگر","paperWidthMm":80.1,"printableWidthMm":72.1,"offsetLeftMm":4.0,"dpi":203})");
}

TEST(PrinterMetrics, MediaInHundredthsOfMillimetresBecomesDevicePixels) {
  // An 80 mm roll with 4 mm margins at 203 dpi, and the same without margins at 180 dpi.
  auto caps = caps_from_media(203, 8000, 400, 400);
  EXPECT_EQ(caps.physical_width, 639);
  EXPECT_EQ(caps.printable_width, 575);
  EXPECT_EQ(caps.physical_offset_x, 32);
  caps = caps_from_media(180, 8000, 0, 0);
  EXPECT_EQ(caps.physical_width, 567);
  EXPECT_EQ(caps.printable_width, 567);
  // Margins wider than the paper leave nothing printable rather than a negative width.
  EXPECT_EQ(caps_from_media(203, 1000, 800, 800).printable_width, 0);
}

TEST(PrinterName, TrimsUnicodeWhiteSpaceOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  receipt  ", "receipt"},
      {"\t\n receipt\r", "receipt"},
      {"\u00A0\u3000receipt\u2003", "receipt"},       // no-break, ideographic and em spaces
      {"receipt printer", "receipt printer"},         // inner space stays
      {"\u200Breceipt", "\u200Breceipt"},             // zero-width space is not white space
      {"\uFEFFreceipt", "\uFEFFreceipt"},             // nor is a byte-order mark
      {"چاپگر ", "چاپگر"},
      {"   ", ""},
      {"", ""},
      {"\xE3\x80", "\xE3\x80"},  // a cut-off sequence is kept as it is
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_unicode_space(in), out) << in;
}

class QueryPrinterMetrics : public ::testing::Test {
 protected:
  QueryPrinterMetrics() { spooler.caps["raw"] = {0, 0, 0, 0}; }
  testing::FakeSpooler spooler{testing::FakeSpooler::TwoPrinters{}};
};

TEST_F(QueryPrinterMetrics, UsesTheTrimmedNameOrTheDefault) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"office", "office"}, {"  office\t", "office"}, {std::nullopt, "receipt"},
      {"", "receipt"},      {" \u00A0 ", "receipt"},
  };
  for (const auto& [asked, used] : cases) {
    auto info = query_printer_metrics(spooler, asked);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info.value().name, used);
  }
}

TEST_F(QueryPrinterMetrics, ReportsEachFailureWithItsText) {
  EXPECT_EQ(query_printer_metrics(spooler, " missing ").error(), "printer «missing» not found");
  EXPECT_EQ(query_printer_metrics(spooler, "raw").error(), "printer reported no resolution");
  spooler.default_name.reset();
  EXPECT_EQ(query_printer_metrics(spooler, "  ").error(), "no default printer");
  EXPECT_EQ(query_printer_metrics(spooler, std::nullopt).error(), "no default printer");
}

TEST_F(QueryPrinterMetrics, PrintRawResolvesTheNameTheSameWay) {
  const std::uint8_t bytes[] = {0x1B, 0x40};
  ASSERT_TRUE(print_raw(spooler, " office ", bytes).ok());
  ASSERT_TRUE(print_raw(spooler, std::nullopt, bytes).ok());
  auto spooled = spooler.spooled();
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_EQ(spooled[0].first, "office");
  EXPECT_EQ(spooled[1].first, "receipt");
  spooler.default_name.reset();
  EXPECT_EQ(print_raw(spooler, "", bytes).error(), "no default printer");
  EXPECT_EQ(spooler.spooled().size(), 2u);
}

}  // namespace
}  // namespace host::printing
