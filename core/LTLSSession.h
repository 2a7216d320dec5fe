#pragma once
// TLS on a connected non-blocking socket, for the https requests of the
// HTTP client: the server's certificate chain is checked against the
// system's trust store (or the trust file set below) and its name against
// the host asked for; a failed check fails the handshake with its reason,
// never falls back to plain text. Waits run in the socket layer's 200 ms
// slices so that a stop request ends them. Results are LProcessResult
// values: 0 done, 1 stopped, 2 failed.

#include "LProcessInterface.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// The certificates trusted for every later handshake: a PEM file of
// authorities, or empty for the system's trust store.
void LTLSSetTrustFile(const char* path);
std::string LTLSGetTrustFile();

// Why https cannot check servers on this machine, or empty when it can: the
// trust file set above, or else the first of systemFiles (the bundles the
// TLS library reads on the common distributions), must be a non-empty file.
// Only looks at the files, so that it can run at start without loading the
// TLS library.
std::string LTLSTrustStoreProblem();
std::string LTLSTrustStoreProblem(const char* const* systemFiles, size_t count);

class LTLSSession {
public:
    LTLSSession() = default;
    ~LTLSSession();
    LTLSSession(const LTLSSession&) = delete;
    LTLSSession& operator=(const LTLSSession&) = delete;

    // Runs the handshake on descriptor (which stays the caller's) for host,
    // a name or a numeric address without brackets or port. On failure
    // error() tells why.
    int ProcessHandshake(LProcessInterface& job, int descriptor, const char* host, unsigned limitMs);
    // Sends every byte.
    int ProcessSend(LProcessInterface& job, const void* data, size_t length, unsigned limitMs);

    // One read without waiting: the count of bytes (> 0), 0 at the end of
    // the stream, kWouldBlock when nothing is there yet, kError otherwise.
    static constexpr ssize_t kWouldBlock = -1;
    static constexpr ssize_t kError = -2;
    ssize_t Recv(void* buffer, size_t size);
    // Bytes already decrypted and waiting: poll() on the socket would not
    // see them.
    bool HasPending() const;

    const std::string& error() const { return m_error; }

private:
    void Release();

    void* m_session = nullptr;     // gnutls_session_t
    void* m_credentials = nullptr; // gnutls_certificate_credentials_t
    int m_descriptor = -1;
    std::string m_error;
};
