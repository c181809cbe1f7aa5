/*
 * Decides whether a network peer may be connected to, by reducing its address to bytes and
 * comparing those with constant tables of bit prefixes. Text and socket addresses both pass
 * through the v4 and v6 factories, which settle the stored form, so equality and range tests can
 * work on the bytes alone. The endpoint rule asks the public-address test first and falls back to
 * its list of exceptions.
 */
#include "NetworkAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace vesmara::platform {
namespace {

// A prefix of `bits` bits, given by its first bytes.
struct Range {
    // Bytes left out of an initializer are zero, so a table entry spells out only its leading
    // bytes.
    std::array<std::uint8_t, 16> prefix;
    int bits;
};

// Compares the whole bytes first, then the leftover high bits. The caller must supply at least as
// many bytes as the prefix covers.
bool within(const std::uint8_t* bytes, const Range& range) {
    const int whole = range.bits / 8;
    if (std::memcmp(bytes, range.prefix.data(), static_cast<std::size_t>(whole)) != 0) return false;
    const int rest = range.bits % 8;
    if (rest == 0) return true;
    // For 172.16/12 one whole byte matches and 4 bits remain, so the mask is 0xF0: 172.31 gives 16
    // and is inside, 172.32 gives 32 and is outside.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return (bytes[whole] & mask) == (range.prefix[static_cast<std::size_t>(whole)] & mask);
}

// IPv4 ranges that are not the public internet.
constexpr Range nonPublicV4[] = {
    {{0}, 8},                   // "this network"; 0.0.0.0 reaches this host
    {{10}, 8},                  // private
    {{100, 64}, 10},            // shared address space (carrier-grade NAT)
    {{127}, 8},                 // loopback
    {{169, 254}, 16},           // link-local (cloud metadata services live here)
    {{172, 16}, 12},            // private
    {{192, 0, 0}, 24},          // protocol assignments
    {{192, 0, 2}, 24},          // documentation
    {{192, 88, 99}, 24},        // former 6to4 relays
    {{192, 168}, 16},           // private
    {{198, 18}, 15},            // benchmarking
    {{198, 51, 100}, 24},       // documentation
    {{203, 0, 113}, 24},        // documentation
    {{224}, 4},                 // multicast
    {{240}, 4},                 // reserved, and the broadcast address
};

// Ranges inside global unicast IPv6 (2000::/3) that are not public.
constexpr Range nonPublicV6[] = {
    {{0x20, 0x01, 0x00, 0x00}, 23},  // protocol assignments (Teredo, ORCHID, benchmarking, ...)
    {{0x20, 0x01, 0x0d, 0xb8}, 32},  // documentation
    {{0x3f, 0xff}, 20},              // documentation
};

constexpr Range globalUnicastV6 = {{0x20}, 3};
constexpr Range nat64V6 = {{0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}, 96};
constexpr Range sixToFourV6 = {{0x20, 0x02}, 16};
constexpr Range mappedV4 = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96};

bool isPublicV4(const std::uint8_t* bytes) {
    return std::none_of(std::begin(nonPublicV4), std::end(nonPublicV4),
                        [bytes](const Range& range) { return within(bytes, range); });
}

} // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.v4_ = true;
    // The other twelve bytes become zero, which the defaulted comparison relies on because it
    // looks at all sixteen.
    address.bytes_ = {a, b, c, d};
    return address;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes) {
    if (within(bytes.data(), mappedV4)) return v4(bytes[12], bytes[13], bytes[14], bytes[15]);
    IpAddress address;
    address.v4_ = false;
    address.bytes_ = bytes;
    return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (bracketed) text = text.substr(1, text.size() - 2);
    // INET6_ADDRSTRLEN counts the terminating NUL, so text of that length is already too long for
    // an address.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    const std::string nulTerminated(text);
    std::array<std::uint8_t, 16> bytes{};
    // inet_pton takes only the strict dotted quad for IPv4 (no "127.1",
    // no octal or hexadecimal parts).
    if (!bracketed && ::inet_pton(AF_INET, nulTerminated.c_str(), bytes.data()) == 1)
        return v4(bytes[0], bytes[1], bytes[2], bytes[3]);
    if (::inet_pton(AF_INET6, nulTerminated.c_str(), bytes.data()) == 1) return v6(bytes);
    return std::nullopt;
}

std::optional<Endpoint> Endpoint::fromSocketAddress(const sockaddr* address, std::size_t length) {
    if (!address) return std::nullopt;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in v4Address;
        std::memcpy(&v4Address, address, sizeof v4Address);
        std::array<std::uint8_t, 4> bytes;
        std::memcpy(bytes.data(), &v4Address.sin_addr, 4);
        // The port is turned to host order so that it compares equal to ports written as ordinary
        // numbers.
        return Endpoint{IpAddress::v4(bytes[0], bytes[1], bytes[2], bytes[3]), ntohs(v4Address.sin_port)};
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 v6Address;
        std::memcpy(&v6Address, address, sizeof v6Address);
        std::array<std::uint8_t, 16> bytes;
        std::memcpy(bytes.data(), &v6Address.sin6_addr, 16);
        return Endpoint{IpAddress::v6(bytes), ntohs(v6Address.sin6_port)};
    }
    return std::nullopt;
}

std::string IpAddress::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(v4_ ? AF_INET : AF_INET6, bytes_.data(), buffer, sizeof buffer)) return {};
    return buffer;
}

bool isPublicAddress(const IpAddress& address) {
    const std::uint8_t* bytes = address.bytes();
    if (address.isV4()) return isPublicV4(bytes);
    // Must come before the global unicast test, which this prefix fails as its first byte is 0.
    // The IPv4 address is the last four bytes.
    if (within(bytes, nat64V6)) return isPublicV4(bytes + 12);
    if (!within(bytes, globalUnicastV6)) return false;
    if (within(bytes, sixToFourV6)) return isPublicV4(bytes + 2);
    return std::none_of(std::begin(nonPublicV6), std::end(nonPublicV6),
                        [bytes](const Range& range) { return within(bytes, range); });
}

bool PeerRule::allows(const Endpoint& endpoint) const {
    if (!publicOnly || isPublicAddress(endpoint.address)) return true;
    // Both address and port must match, so allowing one local port opens no other.
    return std::find(alsoAllowed.begin(), alsoAllowed.end(), endpoint) != alsoAllowed.end();
}

} // namespace vesmara::platform
