#pragma once
// Socket addresses, IPv4 or IPv6: one address, and the up to four addresses
// a host name resolves to, all with one port.

#include <cstdint>

struct LIPAddressWithPort {
    uint16_t family = 0;   // AF_INET or AF_INET6
    uint16_t port = 0;     // network byte order
    uint32_t address = 0;  // IPv4, network byte order
    uint8_t address6[16] = {}; // IPv6
};

// The address of a failed lookup; connecting to it fails at once.
constexpr uint32_t kIPAddressNone = 0xFFFFFFFFu;

struct LIPAddressMultiHomedWithPort {
    static constexpr uint32_t kMaxAddresses = 4;
    static constexpr uint32_t kMaxHostChars = 259;

    uint16_t port = 0;                     // host byte order
    uint32_t count = 0;
    uint32_t addresses[kMaxAddresses] = {}; // IPv4, network byte order (0 for an IPv6 entry)
    uint16_t families[kMaxAddresses] = {};  // AF_INET or AF_INET6
    uint8_t addresses6[kMaxAddresses][16] = {};

    // host is "name", "name:port", "[IPv6]" or "[IPv6]:port" (cut to 259
    // characters); the port after the colon replaces defaultPort. A numeric
    // address (dotted IPv4, or IPv6 in brackets or bare) gives one address;
    // a name gives its first four addresses of either family, in the order
    // the resolver prefers. count is 0 when the lookup fails or the port is
    // not a number from 1 to 65535.
    void Resolve(const char* host, uint16_t defaultPort);

    LIPAddressWithPort Get(uint32_t index) const;
};

// The host part of "name[:port]" or "[IPv6][:port]" without brackets and
// port, into out (kMaxHostChars + 1 bytes): the name a certificate is
// checked against.
void LIPHostNameOnly(const char* host, char* out);
