#include "LIPAddressMultiHomedWithPort.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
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

// Splits "name[:port]", "[v6][:port]" or a bare IPv6 address in place: name
// receives the host, port text (or null) what follows its colon. False for
// a bracket left open or text after the closing one that is not ":port".
bool SplitHost(char* text, char*& name, char*& portText)
{
    portText = nullptr;
    name = text;
    if (text[0] == '[') {
        char* close = strchr(text, ']');
        if (!close)
            return false;
        *close = 0;
        name = text + 1;
        if (close[1] == ':')
            portText = close + 2;
        else if (close[1] != 0)
            return false;
        return true;
    }
    char* colon = strchr(text, ':');
    // Two colons: a bare IPv6 address, which has no room for a port.
    if (colon && !strchr(colon + 1, ':')) {
        *colon = 0;
        portText = colon + 1;
    }
    return true;
}

// "localhost" and names under it are this machine's by definition: answered
// here, never asked of a name server (a machine without /etc/hosts would
// otherwise send them out, and a server's answer could point elsewhere).
bool IsLoopbackName(const char* name)
{
    constexpr char kLocal[] = "localhost";
    constexpr size_t kLocalChars = sizeof kLocal - 1;
    size_t length = strlen(name);
    if (length > 0 && name[length - 1] == '.')
        --length; // the fully qualified form
    if (length < kLocalChars || strncasecmp(name + length - kLocalChars, kLocal, kLocalChars) != 0)
        return false;
    return length == kLocalChars || name[length - kLocalChars - 1] == '.';
}

} // namespace

void LIPHostNameOnly(const char* host, char* out)
{
    strncpy(out, host ? host : "", LIPAddressMultiHomedWithPort::kMaxHostChars);
    out[LIPAddressMultiHomedWithPort::kMaxHostChars] = 0;
    char* name = out;
    char* portText = nullptr;
    if (!SplitHost(out, name, portText)) {
        out[0] = 0;
        return;
    }
    memmove(out, name, strlen(name) + 1);
}

void LIPAddressMultiHomedWithPort::Resolve(const char* host, uint16_t defaultPort)
{
    count = 0;
    port = defaultPort;
    char text[kMaxHostChars + 1];
    strncpy(text, host ? host : "", kMaxHostChars);
    text[kMaxHostChars] = 0;
    char* name = text;
    char* portText = nullptr;
    if (!SplitHost(text, name, portText))
        return;
    if (portText) {
        port = ParsePort(portText);
        if (port == 0)
            return;
    }
    if (!*name)
        return;

    in_addr numeric {};
    if (inet_pton(AF_INET, name, &numeric) == 1) {
        families[0] = AF_INET;
        addresses[0] = numeric.s_addr;
        count = 1;
        return;
    }
    in6_addr numeric6 {};
    if (inet_pton(AF_INET6, name, &numeric6) == 1) {
        families[0] = AF_INET6;
        addresses[0] = 0;
        memcpy(addresses6[0], &numeric6, 16);
        count = 1;
        return;
    }

    if (IsLoopbackName(name)) {
        families[0] = AF_INET;
        addresses[0] = htonl(INADDR_LOOPBACK);
        families[1] = AF_INET6;
        addresses[1] = 0;
        memcpy(addresses6[1], &in6addr_loopback, 16);
        count = 2;
        return;
    }

    // Either family, so that a host with only IPv6 addresses is reached.
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return;
    for (addrinfo* a = found; a && count < kMaxAddresses; a = a->ai_next) {
        if (!a->ai_addr)
            continue;
        if (a->ai_family == AF_INET) {
            families[count] = AF_INET;
            addresses[count] = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            ++count;
        } else if (a->ai_family == AF_INET6) {
            families[count] = AF_INET6;
            addresses[count] = 0;
            memcpy(addresses6[count], &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, 16);
            ++count;
        }
    }
    freeaddrinfo(found);
}

LIPAddressWithPort LIPAddressMultiHomedWithPort::Get(uint32_t index) const
{
    LIPAddressWithPort one;
    one.family = AF_INET;
    one.port = htons(port);
    one.address = kIPAddressNone;
    if (index < count) {
        one.family = families[index] == AF_INET6 ? AF_INET6 : AF_INET;
        one.address = addresses[index];
        memcpy(one.address6, addresses6[index], 16);
    }
    return one;
}
