#include "LIPAddressMultiHomedWithPort.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The digits of a port: 1 to 65535, nothing else; 0 otherwise.
uint16_t ParsePort(const char* text)
{
    uint32_t value = 0;
    if (!*text)
        return 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return 0;
        value = value * 10 + uint32_t(*text - '0');
        if (value > 65535)
            return 0;
    }
    return uint16_t(value);
}

} // namespace

void LIPAddressMultiHomedWithPort::Resolve(const char* host, uint16_t defaultPort)
{
    count = 0;
    port = defaultPort;
    char name[kMaxHostChars + 1];
    strncpy(name, host ? host : "", kMaxHostChars);
    name[kMaxHostChars] = 0;
    if (char* colon = strchr(name, ':')) {
        *colon = 0;
        port = ParsePort(colon + 1);
        if (port == 0)
            return;
    }
    if (!*name)
        return;

    in_addr numeric {};
    if (inet_pton(AF_INET, name, &numeric) == 1) {
        addresses[0] = numeric.s_addr;
        count = 1;
        return;
    }

    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return;
    for (addrinfo* a = found; a && count < kMaxAddresses; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        addresses[count++] = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    }
    freeaddrinfo(found);
}

LIPAddressWithPort LIPAddressMultiHomedWithPort::Get(uint32_t index) const
{
    LIPAddressWithPort one;
    one.family = AF_INET;
    one.port = htons(port);
    one.address = index < count ? addresses[index] : kIPAddressNone;
    return one;
}
