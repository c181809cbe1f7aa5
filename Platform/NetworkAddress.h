#pragma once

// IP addresses, and which of them lie on the public internet. Requests that
// a remote party steers (a web page naming the addresses of its icons) may
// only connect to public addresses, so that a page cannot make this machine
// talk to itself or to the networks around it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace vesmara::platform {

// An IPv4 or IPv6 address. An IPv4 address written as IPv6 (::ffff:a.b.c.d)
// is the IPv4 address: it reaches the same host.
class IpAddress {
public:
    // The numeric forms only: a dotted quad, or IPv6 with or without
    // brackets (no zone). Names and other spellings give nothing.
    static std::optional<IpAddress> parse(std::string_view text);
    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);

    bool isV4() const { return v4_; }
    // Four bytes for IPv4, sixteen for IPv6, in network order.
    const std::uint8_t* bytes() const { return bytes_.data(); }
    // Dotted quad, or the shortest IPv6 form (without brackets).
    std::string text() const;

    friend bool operator==(const IpAddress&, const IpAddress&) = default;

private:
    bool v4_ = true;
    std::array<std::uint8_t, 16> bytes_{};
};

// Whether the address belongs to a host on the public internet: false for
// this host (loopback, "this network"), link-local, private and shared
// (carrier-grade NAT) networks, unique local IPv6, multicast, broadcast and
// every range set aside for documentation, benchmarks or later use; IPv6
// only within global unicast (2000::/3). IPv6 forms that carry an IPv4
// address (NAT64 64:ff9b::/96, 6to4 2002::/16) are judged by that address.
bool isPublicAddress(const IpAddress& address);

// An address and a TCP port.
struct Endpoint {
    IpAddress address;
    std::uint16_t port = 0;

    // The address and port of an AF_INET or AF_INET6 socket address of
    // `length` bytes.
    static std::optional<Endpoint> fromSocketAddress(const sockaddr* address, std::size_t length);

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Which endpoints a client may connect to.
struct PeerRule {
    // When set, only public addresses (any port) and the endpoints below.
    bool publicOnly = false;
    // Endpoints allowed although their address is not public (exact
    // address and port).
    std::vector<Endpoint> alsoAllowed;

    bool allows(const Endpoint& endpoint) const;
};

} // namespace vesmara::platform
