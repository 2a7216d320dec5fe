#pragma once
// IPv4 socket addresses: one address, and the up to four addresses a host
// name resolves to, all with one port.

#include <cstdint>

struct LIPAddressWithPort {
    uint16_t family = 0;   // AF_INET
    uint16_t port = 0;     // network byte order
    uint32_t address = 0;  // network byte order
};

// The address of a failed lookup; connecting to it fails at once.
constexpr uint32_t kIPAddressNone = 0xFFFFFFFFu;

struct LIPAddressMultiHomedWithPort {
    static constexpr uint32_t kMaxAddresses = 4;
    static constexpr uint32_t kMaxHostChars = 259;

    uint16_t port = 0;                     // host byte order
    uint32_t count = 0;
    uint32_t addresses[kMaxAddresses] = {}; // network byte order

    // host is "name" or "name:port" (cut to 259 characters); the port after
    // the colon replaces defaultPort. A dotted IPv4 number gives one address;
    // a name gives its first four IPv4 addresses. count is 0 when the lookup
    // fails or the port is not a number from 1 to 65535.
    void Resolve(const char* host, uint16_t defaultPort);

    LIPAddressWithPort Get(uint32_t index) const;
};
