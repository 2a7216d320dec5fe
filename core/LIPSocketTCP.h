#pragma once
// Blocking TCP over IPv4 and IPv6, written against the job interface: every wait runs
// in slices of 200 ms so that a stop request ends it within one slice. The
// functions return an LProcessResult: 0 done, 1 stopped, 2 failed. Time
// limits are in milliseconds.

#include "LFormat.h"
#include "LIPAddressMultiHomedWithPort.h"
#include "LProcessInterface.h"
#include "LStringLongTemplate.h"

#include <cstddef>

// A socket descriptor passed by value; it does not own the descriptor.
class LIPSocketTCPRef {
public:
    explicit LIPSocketTCPRef(int descriptor = -1) : m_descriptor(descriptor) {}
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Owns one socket descriptor (-1 when none) and closes it.
class LIPSocketTCP {
public:
    LIPSocketTCP() = default;
    ~LIPSocketTCP() { Close(); }
    LIPSocketTCP(const LIPSocketTCP&) = delete;
    LIPSocketTCP& operator=(const LIPSocketTCP&) = delete;

    void Close();
    // Takes over a descriptor (closing the one held).
    void Adopt(int descriptor);
    int Descriptor() const { return m_descriptor; }
    LIPSocketTCPRef Ref() const { return LIPSocketTCPRef(m_descriptor); }

private:
    int m_descriptor = -1;
};

// The slice every wait is cut into, so that stop requests are seen in time.
constexpr unsigned kSocketWaitSliceMs = 200;
constexpr int kSocketSendBufferBytes = 32768;

// Connects to one address; the socket held before is closed first.
int ProcessConnect(LProcessInterface& job, LIPSocketTCP& socket, const LIPAddressWithPort& address, unsigned limitMs);
// Tries the addresses in order, each with the full limit; the first result
// that is not 2 counts; 2 when there are none or all fail.
int ProcessConnect(LProcessInterface& job, LIPSocketTCP& socket, const LIPAddressMultiHomedWithPort& address,
                   unsigned limitMs);
// Resolves host ("name[:port]" or "[IPv6][:port]", defaultPort without
// one), then connects.
constexpr uint16_t kHTTPPort = 80;
constexpr uint16_t kHTTPSPort = 443;
int ProcessHTTPConnect(LProcessInterface& job, LIPSocketTCP& socket, const char* host, unsigned limitMs,
                       uint16_t defaultPort = kHTTPPort);

// Sends every byte.
int ProcessSend(LProcessInterface& job, LIPSocketTCPRef socket, const void* data, size_t length, unsigned limitMs);
// Waits until the socket can be read (data or end of stream).
int ProcessWaitForDataOrClose(LProcessInterface& job, LIPSocketTCPRef socket, unsigned limitMs);
// Waits, then one receive of up to size bytes; 2 when the peer has closed.
int ProcessRecvReady(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                     unsigned limitMs);
// Receives exactly size bytes (each wait with the full limit); on failure
// received tells how many did arrive.
int ProcessRecvBytes(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                     unsigned limitMs);
// As ProcessRecvBytes, but a closed connection or a timeout simply ends the
// data: 1 when stopped, 0 otherwise.
int ProcessRecvAll(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                   unsigned limitMs);
// Takes the bytes up to and including the first one of characters (a zero
// byte never matches), at most size; all waiting bytes up to size when none
// matches. 2 when the peer has closed.
int ProcessRecvToCharacter(LProcessInterface& job, LIPSocketTCPRef socket, char* buffer, size_t size,
                           size_t& received, const char* characters, unsigned limitMs);

// Reads one line into writer without its LF and a CR before it; the text is
// not terminated. 2 only when nothing of the line arrived; a line cut off by
// the peer ends where it stopped.
int ProcessRecvLineToWriter(LProcessInterface& job, LIPSocketTCPRef socket, LFixedLengthStringWriterTemplate<char>& writer,
                            unsigned limitMs);
int ProcessRecvLineToWriter(LProcessInterface& job, LIPSocketTCPRef socket, LStringLongTemplateWriter<char>& writer,
                            unsigned limitMs);
