/*
 * Checks how a listing is built from a source with two answers: a detailed query, and a plain list
 * of names that is used when the query fails. A stub returns whatever the test has put in, so
 * setting an error or some items decides which path runs. The error stream is captured, because a
 * failed query that the names make up for shows only there. Status texts and the test for USB
 * ports are checked on their own.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "printer_listing.hpp"

namespace vorel::printers {
namespace {

// Both answers start out empty, so a test fills in only the side it is about.
class StubSource final : public PrinterSource {
 public:
  Listing<QueriedPrinter> details;
  Listing<std::string> names;
  Listing<QueriedPrinter> query_details() override { return details; }
  Listing<std::string> enumerate_names() override { return names; }
};

TEST(PrinterStatusText, MapsTheStatusTable) {
  EXPECT_EQ(printer_status_text(1), "Other");
  EXPECT_EQ(printer_status_text(3), "Idle");
  EXPECT_EQ(printer_status_text(4), "Printing");
  EXPECT_EQ(printer_status_text(6), "Stopped Printing");
  EXPECT_EQ(printer_status_text(7), "Offline");
  // Numbers without an entry give no text at all, which differs from 1, whose text is "Other".
  EXPECT_EQ(printer_status_text(0), std::nullopt);
  EXPECT_EQ(printer_status_text(9), std::nullopt);
}

TEST(ListSystemPrinters, FillsRecordsFromTheQueryAndSkipsBlankNames) {
  StubSource source;
  // Four entries of which two survive: the blank name and the missing name are dropped, the latter
  // even though it has a driver.
  source.details.items = {
      {.name = "EPSON TM-T20",
       .driver_name = "EPSON",
       .port_name = "USB001",
       .is_default = true,
       .printer_status = 3,
       .shared = false,
       .local = true,
       .network = false},
      {.name = "   "},
      {.name = std::nullopt, .driver_name = "orphan"},
      {.name = "Bare", .printer_status = 9},
  };
  std::ostringstream errors;
  const auto listing = list_system_printers(source, "Failed to get printers: ", errors);
  ASSERT_FALSE(listing.error);
  ASSERT_EQ(listing.items.size(), 2u);
  // Comparing the serialised text shows that printer_type is written out as null and not left
  // away, and that status 3 has become "Idle".
  EXPECT_EQ(to_json(listing.items[0]).dump(), bridge::Json({{"name", "EPSON TM-T20"},
                                                            {"driver_name", "EPSON"},
                                                            {"port_name", "USB001"},
                                                            {"printer_type", nullptr},
                                                            {"is_default", true},
                                                            {"status", "Idle"},
                                                            {"shared", false},
                                                            {"local", true},
                                                            {"network", false}})
                                                  .dump());
  // Missing driver and port become "Unknown" and a missing default flag becomes false, but shared
  // stays unset. Status 9 has no text, so it is unset as well.
  const auto& bare = listing.items[1];
  EXPECT_EQ(bare.driver_name, "Unknown");
  EXPECT_EQ(bare.port_name, "Unknown");
  EXPECT_FALSE(bare.is_default);
  EXPECT_EQ(bare.status, std::nullopt);
  EXPECT_EQ(bare.shared, std::nullopt);
  EXPECT_TRUE(errors.str().empty());
}

TEST(ListSystemPrinters, FallsBackToNamesAndLogs) {
  StubSource source;
  source.details.error = "WMI unavailable";
  // Unlike the detailed query, the fallback keeps a blank name, so both entries come back.
  source.names.items = {"Kitchen", " "};
  std::ostringstream errors;
  const auto listing = list_system_printers(source, "Failed to get printers via WMI: ", errors);
  ASSERT_FALSE(listing.error);
  ASSERT_EQ(listing.items.size(), 2u);
  EXPECT_EQ(listing.items[1].name, " ");
  EXPECT_EQ(listing.items[0].port_name, "Unknown");
  // Names alone say nothing about the port, so a record from the fallback does not count as USB.
  EXPECT_FALSE(is_usb_port(listing.items[0].port_name));
  EXPECT_EQ(errors.str(), "Failed to get printers via WMI: WMI unavailable\n");
}

TEST(ListSystemPrinters, FailsWithTheEnumerationMessageWhenBothFail) {
  StubSource source;
  source.details.error = "WMI unavailable";
  source.names.error = "EnumPrinters first call failed, code: 5";
  std::ostringstream errors;
  const auto listing = list_system_printers(source, "Failed to get printers: ", errors);
  // The caller gets the second error only; the first is found in the log, which holds both in the
  // order they happened.
  EXPECT_EQ(listing.error, "EnumPrinters first call failed, code: 5");
  EXPECT_EQ(errors.str(),
            "Failed to get printers: WMI unavailable\n"
            "Failed to get printers via WinAPI: EnumPrinters first call failed, code: 5\n");
}

TEST(IsUsbPort, IgnoresCase) {
  EXPECT_TRUE(is_usb_port("USB001"));
  EXPECT_TRUE(is_usb_port("usb002"));
  EXPECT_TRUE(is_usb_port("usb://EPSON/TM-T20"));
  EXPECT_FALSE(is_usb_port("IP_192.168.1.50"));
  EXPECT_FALSE(is_usb_port("socket://127.0.0.1:9100"));
}

}  // namespace
}  // namespace vorel::printers
