/*
 * Runs the client side of TLS over a socket the caller owns, with GnuTLS loaded on first use
 * through one process-wide function table. ProcessHandshake must return done before ProcessSend
 * and Recv are of use; it discards any earlier session, loads the trusted certificates and retries
 * the handshake between short polls. Handshake and send check for a stop request between waits,
 * while Recv leaves polling to the caller. The trust file path is shared by all sessions behind a
 * mutex and read anew at each handshake.
 */
#include "LTLSSession.h"

#include "LIPSocketTCP.h"
#include "OnDemandLibrary.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

// Removed from the system's default protocol list: SSL 3.0, TLS 1.0, TLS 1.1.
constexpr const char* kOldProtocolsRemoved = "-VERS-SSL3.0:-VERS-TLS1.0:-VERS-TLS1.1";

// GnuTLS and the six libraries it needs are opened on the first https
// request, not at start-up.
#define VORN_TLS_FUNCTIONS(X)                                                                                   \
    X(gnutls_global_init) X(gnutls_certificate_allocate_credentials) X(gnutls_certificate_free_credentials)     \
    X(gnutls_certificate_set_x509_system_trust) X(gnutls_certificate_set_x509_trust_file)                      \
    X(gnutls_certificate_verification_status_print) X(gnutls_credentials_set) X(gnutls_deinit)                  \
    X(gnutls_error_is_fatal) X(gnutls_handshake) X(gnutls_handshake_set_timeout) X(gnutls_init)                \
    X(gnutls_record_check_pending) X(gnutls_record_get_direction) X(gnutls_record_recv) X(gnutls_record_send)   \
    X(gnutls_server_name_set) X(gnutls_session_get_verify_cert_status) X(gnutls_session_set_verify_cert)       \
    X(gnutls_set_default_priority_append) X(gnutls_strerror) X(gnutls_transport_set_int2)

// One pointer per listed function, filled by Tls(). They may be called only when loaded is true;
// otherwise error holds the reason.
struct TlsLibrary {
    VORN_TLS_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    gnutls_free_function* free = nullptr; // a variable in the library, not a function
    bool loaded = false;
    std::string error;
};

// Opened and set up once per process; its global state is its own. Not
// loaded when GnuTLS cannot be (error then says why).
const TlsLibrary& Tls()
{
    // A failed load is not tried again: later calls get the same table with the same error.
    static TlsLibrary table;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = nullptr;
        std::string& error = table.error;
        table.loaded = platform::ReportOnDemand("HTTPS", platform::OpenOnDemand(VORN_GNUTLS_SONAME, handle, error)
                                                             VORN_TLS_FUNCTIONS(VORN_ON_DEMAND_RESOLVE) &&
                                                         platform::ResolveOnDemand(handle, "gnutls_free", table.free, error),
                                                error);
        if (table.loaded)
            table.gnutls_global_init();
        else
            error = "TLS: " + error;
    });
    return table;
}

// Guards gTrustFile. The getter returns a copy made under the lock, so no caller keeps a reference
// into it.
std::mutex gTrustMutex;
std::string gTrustFile;

gnutls_session_t Session(void* p)
{
    return static_cast<gnutls_session_t>(p);
}

bool IsNumericAddress(const char* host)
{
    in6_addr any {};
    return inet_pton(AF_INET, host, &any) == 1 || inet_pton(AF_INET6, host, &any) == 1;
}

// Waits one slice for the direction the library is blocked on.
bool WaitSlice(gnutls_session_t session, int descriptor, unsigned limitMs)
{
    // A handshake step may be blocked on reading or on writing; 1 means writing. Polling for the
    // wrong direction could sleep through the slice.
    const short events = Tls().gnutls_record_get_direction(session) == 1 ? POLLOUT : POLLIN;
    pollfd entry {descriptor, events, 0};
    const int sliceMs = int(limitMs < kSocketWaitSliceMs ? limitMs : kSocketWaitSliceMs);
    const int n = poll(&entry, 1, sliceMs);
    // An expired slice or a signal is no failure: the caller tries the handshake again and counts
    // the time itself.
    return n >= 0 || errno == EINTR;
}

} // namespace

void LTLSSetTrustFile(const char* path)
{
    std::lock_guard<std::mutex> lock(gTrustMutex);
    gTrustFile = path ? path : "";
}

std::string LTLSGetTrustFile()
{
    std::lock_guard<std::mutex> lock(gTrustMutex);
    return gTrustFile;
}

namespace {

// Debian's bundle (the one its TLS library is built to read) first, then
// those of the other common distributions.
constexpr const char* kSystemTrustFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

// Asks for a regular file with at least one byte; whether it holds a usable certificate shows only
// in the handshake. stat follows links, so a linked bundle counts.
bool HoldsSomething(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

} // namespace

std::string LTLSTrustStoreProblem()
{
    return LTLSTrustStoreProblem(kSystemTrustFiles, std::size(kSystemTrustFiles));
}

std::string LTLSTrustStoreProblem(const char* const* systemFiles, size_t count)
{
    // A trust file that was set replaces the system's bundles; they are not a fallback when it is
    // missing or empty.
    const std::string trustFile = LTLSGetTrustFile();
    if (!trustFile.empty())
        return HoldsSomething(trustFile) ? std::string()
                                         : "https cannot check servers: no trusted certificate in " + trustFile;
    for (size_t i = 0; i < count; ++i) {
        if (HoldsSomething(systemFiles[i]))
            return {};
    }
    return "https cannot check servers: the system's trusted certificates are missing (install ca-certificates)";
}

LTLSSession::~LTLSSession()
{
    Release();
}

// The session goes first because it refers to the credentials. Clearing both pointers makes a
// second call do nothing, and when the library never loaded both are null, so no unresolved
// function is called. The socket stays open, and no close notice is sent.
void LTLSSession::Release()
{
    if (m_session)
        Tls().gnutls_deinit(Session(m_session));
    if (m_credentials)
        Tls().gnutls_certificate_free_credentials(static_cast<gnutls_certificate_credentials_t>(m_credentials));
    m_session = nullptr;
    m_credentials = nullptr;
}

int LTLSSession::ProcessHandshake(LProcessInterface& job, int descriptor, const char* host, unsigned limitMs)
{
    Release();
    m_error.clear();
    m_descriptor = descriptor;
    if (!Tls().loaded) {
        m_error = Tls().error;
        return kProcessFailed;
    }

    // The authorities trusted: the system's, or the file given.
    gnutls_certificate_credentials_t credentials = nullptr;
    if (Tls().gnutls_certificate_allocate_credentials(&credentials) < 0) {
        m_error = "TLS: out of memory";
        return kProcessFailed;
    }
    // Stored at once so that Release frees them whichever return below is taken; m_session follows
    // the same rule.
    m_credentials = credentials;
    // One copy serves the load and the message, so both mean the same file even if another thread
    // changes the setting.
    const std::string trustFile = LTLSGetTrustFile();
    const int loaded = trustFile.empty()
                           ? Tls().gnutls_certificate_set_x509_system_trust(credentials)
                           : Tls().gnutls_certificate_set_x509_trust_file(credentials, trustFile.c_str(), GNUTLS_X509_FMT_PEM);
    // Both calls return the number of certificates loaded, or a negative error. Zero is refused
    // too, as no server could then be verified.
    if (loaded <= 0) {
        m_error = trustFile.empty() ? "TLS: the system's trusted certificates cannot be read"
                                    : "TLS: no trusted certificate in " + trustFile;
        return kProcessFailed;
    }

    gnutls_session_t session = nullptr;
    if (Tls().gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) < 0) {
        m_error = "TLS: the session cannot be made";
        return kProcessFailed;
    }
    m_session = session;
    // The system's choice of ciphers, but never a protocol older than
    // TLS 1.2: a server that offers only those gets no request.
    if (Tls().gnutls_set_default_priority_append(session, kOldProtocolsRemoved, nullptr, 0) < 0) {
        m_error = "TLS: the protocol versions cannot be chosen";
        return kProcessFailed;
    }
    Tls().gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
    // The name sent to the server (not for numeric addresses) and the name
    // the certificate must carry.
    if (!IsNumericAddress(host))
        Tls().gnutls_server_name_set(session, GNUTLS_NAME_DNS, host, strlen(host));
    // This makes the check part of the handshake, which then fails by itself on a bad chain or
    // name. The library keeps the pointer, so host must stay valid until the handshake ends.
    Tls().gnutls_session_set_verify_cert(session, host, 0);
    Tls().gnutls_transport_set_int2(session, descriptor, descriptor);
    // Zero turns off the library's own time limit; the loop below enforces limitMs.
    Tls().gnutls_handshake_set_timeout(session, 0);

    // Each round tries first and waits afterwards, so even a limit of 0 gets one attempt. A limit
    // of 500 ms with 200 ms slices allows waits of 200, 200 and 100.
    for (unsigned remainingMs = limitMs;;) {
        const int result = Tls().gnutls_handshake(session);
        if (result == GNUTLS_E_SUCCESS)
            return kProcessDone;
        if (result == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            const unsigned status = Tls().gnutls_session_get_verify_cert_status(session);
            gnutls_datum_t text {};
            if (Tls().gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                m_error = std::string("TLS: the server's certificate is refused: ") +
                          reinterpret_cast<const char*>(text.data);
                (*Tls().free)(text.data);
            } else {
                m_error = "TLS: the server's certificate is refused";
            }
            return kProcessFailed;
        }
        // Results that are not fatal, such as a warning alert, are treated like a blocked call:
        // wait and try again.
        if (result != GNUTLS_E_AGAIN && result != GNUTLS_E_INTERRUPTED && Tls().gnutls_error_is_fatal(result)) {
            m_error = std::string("TLS: ") + Tls().gnutls_strerror(result);
            return kProcessFailed;
        }
        if (job.IsToStop())
            return kProcessStopped;
        if (remainingMs == 0) {
            m_error = "TLS: the server did not complete the handshake in time";
            return kProcessFailed;
        }
        const unsigned slice = remainingMs < kSocketWaitSliceMs ? remainingMs : kSocketWaitSliceMs;
        if (!WaitSlice(session, descriptor, slice)) {
            m_error = "TLS: waiting for the server failed";
            return kProcessFailed;
        }
        remainingMs -= slice;
    }
}

// limitMs is one budget for the whole of data, and progress does not renew it. After a stop or a
// failure, part of the data may already have gone out.
int LTLSSession::ProcessSend(LProcessInterface& job, const void* data, size_t length, unsigned limitMs)
{
    if (!m_session)
        return kProcessFailed;
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    unsigned remainingMs = limitMs;
    while (sent < length) {
        if (job.IsToStop())
            return kProcessStopped;
        // One call may take only part of the data, so sent moves on by what was accepted. After a
        // blocked call the arguments are unchanged, as a repeat requires.
        const ssize_t n = Tls().gnutls_record_send(Session(m_session), bytes + sent, length - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n != GNUTLS_E_AGAIN && n != GNUTLS_E_INTERRUPTED) {
            m_error = std::string("TLS: ") + Tls().gnutls_strerror(int(n));
            return kProcessFailed;
        }
        // A send that would block is repeated with no data, as the library
        // wants, once the socket has room.
        if (remainingMs == 0)
            return kProcessFailed;
        const unsigned slice = remainingMs < kSocketWaitSliceMs ? remainingMs : kSocketWaitSliceMs;
        pollfd entry {m_descriptor, POLLOUT, 0};
        if (poll(&entry, 1, int(slice)) < 0 && errno != EINTR)
            return kProcessFailed;
        remainingMs -= slice;
    }
    return kProcessDone;
}

ssize_t LTLSSession::Recv(void* buffer, size_t size)
{
    if (!m_session)
        return kError;
    for (;;) {
        const ssize_t n = Tls().gnutls_record_recv(Session(m_session), buffer, size);
        if (n >= 0)
            return n;
        // Retried at once: a signal says nothing about whether data is there.
        if (n == GNUTLS_E_INTERRUPTED)
            continue;
        if (n == GNUTLS_E_AGAIN)
            return kWouldBlock;
        // A peer that closes without its close notice ends the stream as a
        // plain close does; a body length, where there is one, still tells
        // whether everything came.
        if (n == GNUTLS_E_PREMATURE_TERMINATION)
            return 0;
        m_error = std::string("TLS: ") + Tls().gnutls_strerror(int(n));
        return kError;
    }
}

// Without a session nothing can have been decrypted, so the answer is false.
bool LTLSSession::HasPending() const
{
    return m_session && Tls().gnutls_record_check_pending(Session(m_session)) > 0;
}
