/*
 * Checks how addresses are read, sorted into public and not public, and matched against a
 * PeerRule. Text goes through IpAddress::parse and socket addresses through
 * Endpoint::fromSocketAddress. Both turn an IPv4 address written as IPv6 into plain IPv4, so the
 * later comparisons see one form for one host.
 */
#include "Platform/NetworkAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace vesmara::test {
namespace {

using platform::Endpoint;
using platform::IpAddress;
using platform::isPublicAddress;
using platform::PeerRule;

TEST(NetworkAddress, TellsPublicAddressesFromEveryLocalAndReservedRange) {
    struct Case {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        // IPv4
        {"93.184.215.14", true},
        {"8.8.8.8", true},
        {"1.1.1.1", true},
        {"0.0.0.0", false},
        {"0.255.255.255", false},
        {"10.0.0.1", false},
        {"100.63.255.255", true},
        {"100.64.0.1", false},  // carrier-grade NAT
        {"100.127.255.255", false},
        {"100.128.0.0", true},
        {"127.0.0.1", false},
        {"127.255.255.254", false},
        {"169.254.169.254", false},  // cloud metadata
        {"172.15.255.255", true},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.0", true},
        {"192.0.0.8", false},
        {"192.0.2.1", false},
        {"192.88.99.1", false},
        {"192.167.255.255", true},
        {"192.168.1.1", false},
        {"192.169.0.0", true},
        {"198.18.0.1", false},
        {"198.19.255.255", false},
        {"198.20.0.0", true},
        {"198.51.100.7", false},
        {"203.0.113.9", false},
        {"224.0.0.1", false},
        {"239.255.255.250", false},
        {"240.0.0.1", false},
        {"255.255.255.255", false},
        {"223.255.255.255", true},
        // IPv6
        {"2606:4700:4700::1111", true},
        {"2a00:1450:4001:82b::200e", true},
        {"::", false},
        {"::1", false},
        {"::127.0.0.1", false},  // IPv4-compatible, long deprecated
        {"fe80::1", false},
        {"febf::1", false},
        {"fec0::1", false},  // site-local
        {"fc00::1", false},
        {"fd12:3456:789a::1", false},
        {"ff02::1", false},
        {"100::1", false},
        {"2001::1", false},  // Teredo
        {"2001:1ff::1", false},
        {"2001:200::1", true},
        {"2001:db8::1", false},
        {"3fff::1", false},
        {"4000::1", false},  // outside global unicast
        // IPv6 that carries IPv4: judged by the IPv4 address.
        {"::ffff:127.0.0.1", false},
        {"::ffff:7f00:1", false},
        {"::ffff:10.1.2.3", false},
        {"::ffff:8.8.8.8", true},
        {"64:ff9b::7f00:1", false},
        {"64:ff9b::808:808", true},
        {"64:ff9b:1::808:808", false},
        {"2002:7f00:1::1", false},  // 6to4 of 127.0.0.1
        {"2002:c0a8:101::1", false},
        {"2002:808:808::1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto address = IpAddress::parse(c.address);
        // parse gives nothing for text it can't read, so this must hold before the address is
        // used.
        ASSERT_TRUE(address);
        EXPECT_EQ(isPublicAddress(*address), c.isPublic);
    }
}

TEST(NetworkAddress, ReadsOnlyNumericAddresses) {
    EXPECT_EQ(IpAddress::parse("[::1]"), IpAddress::parse("::1"));
    EXPECT_EQ(IpAddress::parse("::ffff:127.0.0.1"), IpAddress::v4(127, 0, 0, 1)) << "an IPv4 address written as IPv6";
    EXPECT_EQ(IpAddress::parse("::ffff:127.0.0.1")->text(), "127.0.0.1");
    EXPECT_EQ(IpAddress::parse("[2001:DB8:0:0::1]")->text(), "2001:db8::1");
    // Some of these, such as 127.1 or 0177.0.0.1, are read as IPv4 by older system functions. Here
    // they are no addresses at all. Brackets are taken around IPv6 only, and only as a pair.
    for (const char* text : {"", "localhost", "127.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1", "127.0.0.1.", " 127.0.0.1",
                             "::1%lo", "[::1", "[127.0.0.1]", "1.2.3.4.5", "::g"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IpAddress::parse(text));
    }
}

TEST(NetworkAddress, AllowsExactlyTheNamedInternalEndpoints) {
    const Endpoint site{IpAddress::v4(127, 0, 0, 1), 8080};
    const PeerRule rule{true, {site}};
    EXPECT_TRUE(rule.allows(site));
    EXPECT_TRUE(rule.allows({*IpAddress::parse("::ffff:127.0.0.1"), 8080})) << "the same host, written as IPv6";
    EXPECT_FALSE(rule.allows({IpAddress::v4(127, 0, 0, 1), 8081})) << "another port";
    EXPECT_FALSE(rule.allows({IpAddress::v4(127, 0, 0, 2), 8080}));
    EXPECT_FALSE(rule.allows({*IpAddress::parse("::1"), 8080}));
    EXPECT_TRUE(rule.allows({IpAddress::v4(8, 8, 8, 8), 1234})) << "public addresses on any port";
    // A PeerRule made without arguments has the rule turned off, so private addresses pass.
    EXPECT_TRUE(PeerRule{}.allows({IpAddress::v4(10, 0, 0, 1), 80})) << "without the rule, anything";

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    // Socket addresses hold the port in network byte order. The comparison with port 8080 below
    // shows that it is turned back.
    v6.sin6_port = htons(8080);
    // Ten zero bytes, two of 0xff and then the four IPv4 bytes: the mapped form of 127.0.0.1.
    const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    std::memcpy(&v6.sin6_addr, mapped, 16);
    EXPECT_EQ(Endpoint::fromSocketAddress(reinterpret_cast<const sockaddr*>(&v6), sizeof v6), site);
    // One byte less than a whole sockaddr_in6 gives no endpoint, so the stated length is checked
    // against the address family.
    EXPECT_FALSE(Endpoint::fromSocketAddress(reinterpret_cast<const sockaddr*>(&v6), sizeof v6 - 1));
}

} // namespace
} // namespace vesmara::test
