/*
 * Checks that the parser takes only a numeric IPv4 address or a bracketed IPv6 address, followed
 * by a port, and that the address bytes come out in network order.
 */
#include <gtest/gtest.h>

#include "socket_address.hpp"

namespace vorel::printers {
namespace {

TEST(ParseSocketAddress, AcceptsNumericAddressesWithPort) {
  const auto v4 = parse_socket_address("192.168.1.50:9100");
  ASSERT_TRUE(v4);
  EXPECT_FALSE(v4->is_ipv6);
  EXPECT_EQ(v4->port, 9100);
  EXPECT_EQ(v4->address[0], 192);
  EXPECT_EQ(v4->address[3], 50);

  const auto v6 = parse_socket_address("[fe80::1:2]:65535");
  ASSERT_TRUE(v6);
  EXPECT_TRUE(v6->is_ipv6);
  EXPECT_EQ(v6->port, 65535);
  // The last two groups are 1 and 2, two bytes each with the high byte first, so their values land
  // in bytes 13 and 15.
  EXPECT_EQ(v6->address[0], 0xFE);
  EXPECT_EQ(v6->address[13], 1);
  EXPECT_EQ(v6->address[15], 2);

  // The dotted tail fills bytes 12 to 15, after ffff in 10 and 11. Port 0 is accepted.
  const auto mapped = parse_socket_address("[::ffff:10.0.0.1]:0");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->address[10], 0xFF);
  EXPECT_EQ(mapped->address[12], 10);
  EXPECT_EQ(mapped->address[15], 1);
}

TEST(ParseSocketAddress, RejectsAnythingElse) {
  // Most are near misses: 256 and 65536 are one too high, 01 has a leading zero, and
  // 1:2:3:4:5:6:7::8 already has eight groups, leaving nothing for the :: to stand for.
  for (const char* text : {"192.168.1.50:9100 ",
                           " 192.168.1.50:9100",
                           "printer.local:9100",
                           "localhost:9100",
                           "192.168.1.50",
                           "192.168.1.50:",
                           "192.168.1:9100",
                           "192.168.1.256:9100",
                           "192.168.01.1:9100",
                           "1.2.3.4:65536",
                           "1.2.3.4:+80",
                           "::1:9100",
                           "[::1]",
                           "[::1]:",
                           "[1::2::3]:80",
                           "[1:2:3:4:5:6:7:8:9]:80",
                           "[1:2:3:4:5:6:7::8]:80",
                           "[fe80::1%eth0]:80",
                           "[12345::]:80",
                           "",
                           ":9100"}) {
    EXPECT_FALSE(parse_socket_address(text)) << text;
  }
}

}  // namespace
}  // namespace vorel::printers
