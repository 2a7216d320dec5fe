// https through the HTTP client against loopback servers whose certificates
// are made here: one signed by a test authority that the client is told to
// trust is fetched (IPv4 and IPv6, explicit ports); a self-signed one, one
// for another host name, or any at all with only the system's authorities
// trusted is refused with the reason, and the request never reaches the
// server. An https address given to a plain server is never sent in the
// clear, and a redirection from https to plain http is refused.
#include "LHTTP.h"
#include "LTLSSession.h"

#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <ctime>
#include <fstream>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Takes over the memory GnuTLS allocated for the datum: the bytes are copied and then freed, so
// the caller must not use the datum's pointer afterwards.
std::string Pem(gnutls_datum_t datum)
{
    std::string text(reinterpret_cast<const char*>(datum.data), datum.size);
    gnutls_free(datum.data);
    return text;
}

// A key pair and its certificate, signed by issuer (itself when null).
struct TestIdentity {
    // Both handles belong to this object and are released by its destructor, so identities are
    // handed on by pointer and not copied.
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t cert = nullptr;
    std::string certPem, keyPem;

    TestIdentity(const char* commonName, bool authority, const std::vector<std::string>& names,
                 const TestIdentity* issuer)
    {
        // Shared by all identities of the process, so that certificates from the same authority
        // get different serial numbers. It fills the last of the four bytes and repeats after 256
        // identities.
        static unsigned serial = 1;
        gnutls_x509_privkey_init(&key);
        // An elliptic curve key is made much faster than an RSA key of like strength, which
        // matters because the fixture makes a new authority for every test. The macro packs the
        // curve into the argument that otherwise holds a bit count.
        gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
        gnutls_x509_crt_init(&cert);
        // Extensions such as the alternative names and key usage set below need a version 3
        // certificate.
        gnutls_x509_crt_set_version(cert, 3);
        const unsigned char number[4] = {0, 0, 0, static_cast<unsigned char>(serial++)};
        gnutls_x509_crt_set_serial(cert, number, sizeof number);
        // Valid from an hour ago until a day ahead, so a check made right after creation lies well
        // inside the period.
        gnutls_x509_crt_set_activation_time(cert, std::time(nullptr) - 3600);
        gnutls_x509_crt_set_expiration_time(cert, std::time(nullptr) + 86400);
        gnutls_x509_crt_set_dn_by_oid(cert, GNUTLS_OID_X520_COMMON_NAME, 0, commonName, strlen(commonName));
        gnutls_x509_crt_set_key(cert, key);
        // The first value says whether this certificate may sign others; -1 sets no limit on the
        // length of the chain below it.
        gnutls_x509_crt_set_basic_constraints(cert, authority ? 1 : 0, -1);
        if (authority) {
            // An authority signs certificates and revocation lists. A server's key signs the
            // handshake, and its certificate also names TLS server use as its purpose.
            gnutls_x509_crt_set_key_usage(cert, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN);
        } else {
            gnutls_x509_crt_set_key_usage(cert, GNUTLS_KEY_DIGITAL_SIGNATURE);
            gnutls_x509_crt_set_key_purpose_oid(cert, GNUTLS_KP_TLS_WWW_SERVER, 0);
        }
        for (const std::string& name : names) {
            unsigned char address[16];
            if (inet_pton(AF_INET, name.c_str(), address) == 1)
                gnutls_x509_crt_set_subject_alt_name(cert, GNUTLS_SAN_IPADDRESS, address, 4, GNUTLS_FSAN_APPEND);
            else if (inet_pton(AF_INET6, name.c_str(), address) == 1)
                gnutls_x509_crt_set_subject_alt_name(cert, GNUTLS_SAN_IPADDRESS, address, 16, GNUTLS_FSAN_APPEND);
            else
                gnutls_x509_crt_set_subject_alt_name(cert, GNUTLS_SAN_DNSNAME, name.data(), unsigned(name.size()),
                                                     GNUTLS_FSAN_APPEND);
        }
        unsigned char id[64];
        // The size goes in as the room available and comes out as the length used, so it is set
        // back to the full room before the second call below.
        size_t idSize = sizeof id;
        if (gnutls_x509_crt_get_key_id(cert, 0, id, &idSize) == 0)
            gnutls_x509_crt_set_subject_key_id(cert, id, idSize);
        const TestIdentity& signer = issuer ? *issuer : *this;
        // Copies the issuer's key identifier into this certificate, which lets a verifier find the
        // matching authority. A self-signed certificate goes without it.
        if (issuer) {
            idSize = sizeof id;
            if (gnutls_x509_crt_get_subject_key_id(issuer->cert, id, &idSize, nullptr) == 0)
                gnutls_x509_crt_set_authority_key_id(cert, id, idSize);
        }
        // The signature covers the fields set above, so this step comes after all of them. The
        // issuer is used only during construction and need not live longer than that.
        gnutls_x509_crt_sign2(cert, signer.cert, signer.key, GNUTLS_DIG_SHA256, 0);
        gnutls_datum_t out {};
        gnutls_x509_crt_export2(cert, GNUTLS_X509_FMT_PEM, &out);
        certPem = Pem(out);
        gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out);
        keyPem = Pem(out);
    }
    ~TestIdentity()
    {
        gnutls_x509_crt_deinit(cert);
        gnutls_x509_privkey_deinit(key);
    }
};

// A one-thread server on a loopback address (IPv4 or IPv6) answering every
// request with reply, over TLS with identity, or plain when it is null;
// priority (a GnuTLS priority string) limits what the TLS side offers.
class TestServer {
public:
    // A null identity leaves the credentials null, and Serve later chooses between plain and TLS
    // by that alone. The identity's PEM text is read here and no pointer to the identity is kept.
    TestServer(const TestIdentity* identity, std::string reply, bool six = false, const char* priority = nullptr)
        : m_reply(std::move(reply)), m_priority(priority ? priority : "")
    {
        if (identity) {
            gnutls_certificate_allocate_credentials(&m_credentials);
            const gnutls_datum_t cert {reinterpret_cast<unsigned char*>(const_cast<char*>(identity->certPem.data())),
                                       unsigned(identity->certPem.size())};
            const gnutls_datum_t key {reinterpret_cast<unsigned char*>(const_cast<char*>(identity->keyPem.data())),
                                      unsigned(identity->keyPem.size())};
            gnutls_certificate_set_x509_key_mem(m_credentials, &cert, &key, GNUTLS_X509_FMT_PEM);
        }
        m_listener = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one. Servers can then run side by
        // side without agreeing on numbers.
        sockaddr_storage address {};
        socklen_t length = 0;
        if (six) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof *in6;
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *in4;
        }
        // A machine without IPv6 loopback ends up here. The listener goes back to -1 and no thread
        // starts, which callers see through IsRunning.
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 4) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        // Reads back the port the system chose; it is converted from network byte order for use in
        // addresses.
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(six ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        // Started last, because the thread reads the listener and the credentials without a lock.
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestServer()
    {
        // The order matters: raise the flag, wait for the thread, and only then close the listener
        // and free the credentials, which the thread uses until it ends. An idle thread sees the
        // flag within about 50 ms, when its poll runs out.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        if (m_credentials)
            gnutls_certificate_free_credentials(m_credentials);
    }

    bool IsRunning() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }
    // Returns a copy made under the lock, since the server thread may add a request at any moment.
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int Connections() const { return m_connections; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd entry {m_listener, POLLIN, 0};
            // The short wait lets the loop look at the stop flag again when no client comes.
            // Timeouts and errors both just start the next round.
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // Counted before the handshake, so a client that refuses the certificate still shows
            // up here although it leaves no request.
            ++m_connections;
            timeval wait {5, 0};
            // Limits each receive to 5 seconds, since one thread serves the clients one after
            // another.
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            if (m_credentials)
                AnswerTLS(client);
            else
                AnswerPlain(client);
            close(client);
        }
    }
    void AnswerPlain(int client)
    {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the header; a body that follows is not waited for.
        // When the client closes early or the receive fails, what has arrived so far is still
        // recorded, even if it is empty.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        // Recorded before the reply goes out, so a test whose client has its answer will find the
        // request in the list.
        Record(request);
        // The client may have hung up already. Without the flag, writing to a closed connection
        // could raise SIGPIPE and end the test program.
        send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
    }
    void AnswerTLS(int client)
    {
        gnutls_session_t session = nullptr;
        gnutls_init(&session, GNUTLS_SERVER);
        // The tests use the priority string to narrow the protocol versions this side will accept.
        if (m_priority.empty())
            gnutls_set_default_priority(session);
        else
            gnutls_priority_set_direct(session, m_priority.c_str(), nullptr);
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, m_credentials);
        gnutls_transport_set_int(session, client);
        int result;
        // A handshake may return early with a result that is not fatal, such as a warning, and
        // then has to be called again.
        do
            result = gnutls_handshake(session);
        while (result < 0 && !gnutls_error_is_fatal(result));
        // A request is read and recorded only after a complete handshake. A client that turns the
        // certificate down therefore leaves the request list empty.
        if (result == 0) {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = gnutls_record_recv(session, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            Record(request);
            gnutls_record_send(session, m_reply.data(), m_reply.size());
            // Announces the end of the data without waiting for the client to do the same.
            gnutls_bye(session, GNUTLS_SHUT_WR);
        }
        gnutls_deinit(session);
    }
    void Record(const std::string& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }

    std::string m_reply;
    std::string m_priority;
    gnutls_certificate_credentials_t m_credentials = nullptr;
    // Stays -1 when the server could not listen.
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_connections {0};
    // Guards m_requests; mutable so that the const getter can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Defined before kReply, which is built from it at program start. The Content-Length written there
// is 12, the length of this text, and has to change with it.
const std::string kBody = "private body";
const std::string kReply = "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n" + kBody;

class HTTPSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        caFile = folder / "authority.pem";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is given to the client.
        std::ofstream(caFile) << authority.certPem;
        LTLSSetTrustFile(caFile.c_str());
    }
    // The trust file is a setting outside the fixture. The empty path puts the system's
    // authorities back, so nothing carries over into later tests.
    void TearDown() override { LTLSSetTrustFile(""); }

    // GET of url with a short limit; the body (or "") and the result.
    int Get(const std::string& url, std::string& body)
    {
        char reply[4096];
        size_t bodyOffset = 0;
        const int result = ProcessHTTPGet(job, url.c_str(), reply, sizeof reply, 3000, &bodyOffset);
        // The body is read up to its terminating zero, so this suits text replies. On failure the
        // reply buffer is not looked at, since it may hold nothing usable.
        body = result == kProcessDone ? std::string(reply + bodyOffset) : "";
        return result;
    }

    LTestFolder folder;
    LTestJob job;
    std::string caFile;
    // Signed by itself, as it has no issuer. SetUp writes its certificate to caFile, which makes
    // it the root the client accepts.
    TestIdentity authority {"Vorn Test Authority", true, {}, nullptr};
};

TEST_F(HTTPSTest, ACertificateFromTheTrustedAuthorityIsFetchedOverIPv4AndIPv6)
{
    // The addresses below use numbers and not "localhost", so the certificate has to list both
    // loopback addresses.
    TestIdentity server("localhost", false, {"localhost", "127.0.0.1", "::1"}, &authority);
    for (bool six : {false, true}) {
        SCOPED_TRACE(six ? "IPv6" : "IPv4");
        TestServer tls(&server, kReply, six);
        // Only IPv6 may be absent. The IPv4 round has run by then, and a failure to listen there
        // is an error.
        if (six && !tls.IsRunning())
            GTEST_SKIP() << "no IPv6 loopback here";
        ASSERT_TRUE(tls.IsRunning());
        // The brackets keep the colons of an IPv6 address apart from the one before the port.
        const std::string base =
            (six ? "https://[::1]:" : "https://127.0.0.1:") + std::to_string(tls.Port());
        std::string body;
        ASSERT_EQ(Get(base + "/index.txt", body), kProcessDone) << job.error;
        EXPECT_EQ(body, kBody);
        const std::string target = folder / "download.bin";
        ASSERT_EQ(ProcessHTTPDownloadFile(job, (base + "/file.bin").c_str(), target.c_str(), false), kProcessDone)
            << job.error;
        std::ifstream in(target);
        std::stringstream saved;
        saved << in.rdbuf();
        EXPECT_EQ(saved.str(), kBody);
        // The requests arrived inside TLS, with the host as asked.
        const std::vector<std::string> requests = tls.Requests();
        // One request from the GET and one from the download. The assertion stops the test before
        // the list is indexed if either is absent.
        ASSERT_EQ(requests.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // request begins.
        EXPECT_EQ(requests[0].rfind("GET /index.txt HTTP/1.0\r\n", 0), 0u) << requests[0];
        // The Host header must keep the brackets around an IPv6 address and go on with a colon for
        // the port.
        EXPECT_NE(requests[0].find(six ? "Host: [::1]:" : "Host: 127.0.0.1:"), std::string::npos);
    }
}

TEST_F(HTTPSTest, AServerOfferingOnlyProtocolsOlderThanTls12GetsNoRequest)
{
    TestIdentity server("localhost", false, {"127.0.0.1"}, &authority);
    // Each string first removes all protocol versions and then adds back the ones named. The
    // certificate is good in every row, so the version alone decides whether the fetch succeeds.
    const struct {
        const char* priority;
        bool fetched;
    } cases[] = {
        {"NORMAL:-VERS-ALL:+VERS-TLS1.0", false},
        {"NORMAL:-VERS-ALL:+VERS-TLS1.1", false},
        {"NORMAL:-VERS-ALL:+VERS-TLS1.0:+VERS-TLS1.1", false},
        {"NORMAL:-VERS-ALL:+VERS-TLS1.2", true},
        {"NORMAL:-VERS-ALL:+VERS-TLS1.3", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.priority);
        TestServer tls(&server, kReply, false, row.priority);
        ASSERT_TRUE(tls.IsRunning());
        std::string body;
        const int result = Get("https://127.0.0.1:" + std::to_string(tls.Port()) + "/index.txt", body);
        if (row.fetched) {
            ASSERT_EQ(result, kProcessDone) << job.error;
            EXPECT_EQ(body, kBody);
            EXPECT_EQ(tls.Requests().size(), 1u);
        } else {
            EXPECT_EQ(result, kProcessFailed);
            // The prefix shows that the failure was reported by the TLS layer and not, for
            // example, as a refused connection.
            EXPECT_EQ(job.error.rfind("TLS: ", 0), 0u) << job.error;
            EXPECT_TRUE(tls.Requests().empty());
        }
    }
}

TEST_F(HTTPSTest, AnUntrustedOrMisnamedCertificateIsRefusedWithItsReasonAndGetsNoRequest)
{
    // Each identity is wrong in one way. This one has the right address but no trusted signer, the
    // next has a trusted signer but another name, and the third is right in both and fails only
    // when the authority is not trusted.
    TestIdentity selfSigned("localhost", false, {"127.0.0.1"}, nullptr);
    TestIdentity otherHost("other.example", false, {"other.example"}, &authority);
    TestIdentity good("localhost", false, {"127.0.0.1"}, &authority);
    struct Case {
        const char* name;
        const TestIdentity* identity;
        bool systemTrustOnly;
        const char* reason;
    };
    const Case cases[] = {
        {"self-signed", &selfSigned, false, "NOT trusted"},
        {"another host's name", &otherHost, false, "name"},
        {"the test authority not trusted", &good, true, "NOT trusted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew in each round, because a row that uses the system's authorities clears the
        // path.
        LTLSSetTrustFile(c.systemTrustOnly ? "" : caFile.c_str());
        TestServer tls(c.identity, kReply);
        ASSERT_TRUE(tls.IsRunning());
        // Otherwise a message left from the round before could satisfy the checks below.
        job.error.clear();
        std::string body;
        EXPECT_EQ(Get("https://127.0.0.1:" + std::to_string(tls.Port()) + "/secret", body), kProcessFailed);
        EXPECT_NE(job.error.find("certificate"), std::string::npos) << job.error;
        EXPECT_NE(job.error.find(c.reason), std::string::npos) << job.error;
        const std::string target = folder / "refused.bin";
        EXPECT_EQ(ProcessHTTPDownloadFile(job, ("https://127.0.0.1:" + std::to_string(tls.Port()) + "/secret").c_str(),
                                          target.c_str(), false),
                  kProcessFailed);
        // A refused download must not leave a file behind, not even an empty one.
        EXPECT_NE(access(target.c_str(), F_OK), 0);
        // The text after the check is built only when the check fails, and then the list has a
        // first entry.
        EXPECT_TRUE(tls.Requests().empty()) << tls.Requests()[0];
        EXPECT_GE(tls.Connections(), 1) << "the refusal came from the handshake, not a missing server";
    }
}

// What the window tells when the certificates https checks against are not
// on the machine: the package for the system's, the file for a set one.
TEST_F(HTTPSTest, AMissingOrEmptyTrustStoreIsToldWithWhatToInstall)
{
    const std::string empty = folder / "empty.pem";
    // Opening the stream creates the file with nothing in it. The absent path below is only a
    // name; no file is made for it.
    std::ofstream(empty).flush();
    const std::string absent = folder / "absent.pem";
    struct Case {
        const char* name;
        std::string trustFile;
        std::vector<const char*> systemFiles;
        const char* told; // nullptr: nothing told
    };
    // One usable bundle among the system's is enough, even after a missing one. A set file takes
    // the place of the whole system list: an empty one is reported although the list beside it
    // holds a good bundle, and a good one hides a missing bundle.
    const Case cases[] = {
        {"a bundle after a missing one", "", {absent.c_str(), caFile.c_str()}, nullptr},
        {"only missing or empty bundles", "", {absent.c_str(), empty.c_str()}, "install ca-certificates"},
        {"no bundle known", "", {}, "install ca-certificates"},
        {"the set file", caFile, {absent.c_str()}, nullptr},
        {"an empty set file", empty, {caFile.c_str()}, "no trusted certificate in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LTLSSetTrustFile(c.trustFile.c_str());
        const std::string told = LTLSTrustStoreProblem(c.systemFiles.data(), c.systemFiles.size());
        if (c.told == nullptr) {
            EXPECT_EQ(told, "");
            continue;
        }
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        // The path of the empty file may appear in the message only when that file was set. For
        // the system's bundles the message names the package to install and not the files tried.
        EXPECT_EQ(told.find(empty) != std::string::npos, !c.trustFile.empty()) << told;
    }
}

TEST_F(HTTPSTest, AnHttpsAddressIsNeverSentInTheClear)
{
    LTestHTTPServer plain;
    ASSERT_TRUE(plain.IsRunning());
    // The server would answer this path with success, so a request sent unencrypted would make the
    // calls below succeed and be counted.
    plain.Set("/private/path", LTestHTTPServer::Ok("must not be fetched"));
    const std::string url = "https://127.0.0.1:" + std::to_string(plain.Port()) + "/private/path?token=s3cret";
    std::string body;
    EXPECT_EQ(Get(url, body), kProcessFailed);
    EXPECT_EQ(ProcessHTTPPostForm(job, url.c_str(), "comment=private", 2000), kProcessFailed);
    // The server may have taken the opening bytes of a TLS handshake for a request, so the list
    // need not be empty. What counts is that neither the path, the token nor the form text appears
    // in it.
    for (const std::string& request : plain.Requests()) {
        EXPECT_EQ(request.find("private"), std::string::npos) << request;
        EXPECT_EQ(request.find("s3cret"), std::string::npos) << request;
    }
    EXPECT_EQ(plain.Count("/private/path"), 0);
}

TEST_F(HTTPSTest, ARedirectionFromHttpsToPlainHttpIsRefused)
{
    // The target of the redirection is a running server that would answer with a body. The failure
    // below thus comes from the refusal and not from a dead address.
    TestServer clear(nullptr, kReply);
    ASSERT_TRUE(clear.IsRunning());
    TestIdentity server("localhost", false, {"127.0.0.1"}, &authority);
    TestServer tls(&server, "HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:" + std::to_string(clear.Port()) +
                                "/moved?token=s3cret\r\nContent-Length: 0\r\n\r\n");
    const std::string target = folder / "moved.bin";
    EXPECT_EQ(ProcessHTTPDownloadFile(job, ("https://127.0.0.1:" + std::to_string(tls.Port()) + "/a").c_str(),
                                      target.c_str(), true),
              kProcessFailed);
    // Checks the reason as well, since a failed handshake would also end in kProcessFailed.
    EXPECT_NE(job.error.find("redirection"), std::string::npos) << job.error;
    EXPECT_TRUE(clear.Requests().empty());
}

TEST(HTTPPlainIPv6, APlainServerOnTheIPv6LoopbackIsReachedOnItsPort)
{
    TestServer clear(nullptr, kReply, true);
    if (!clear.IsRunning())
        GTEST_SKIP() << "no IPv6 loopback here";
    LTestJob job;
    char reply[1024];
    size_t bodyOffset = 0;
    ASSERT_EQ(ProcessHTTPGet(job, ("http://[::1]:" + std::to_string(clear.Port()) + "/v6").c_str(), reply,
                             sizeof reply, 3000, &bodyOffset),
              kProcessDone);
    EXPECT_EQ(std::string(reply + bodyOffset), kBody);
    LIPAddressMultiHomedWithPort a;
    // The port in the text wins over the default given as the second argument, so this gives 8443
    // and not 443.
    a.Resolve("[::1]:8443", 443);
    ASSERT_EQ(a.count, 1u);
    EXPECT_EQ(a.port, 8443);
    EXPECT_EQ(a.families[0], AF_INET6);
    // Without brackets the last colon belongs to the address and does not start a port, so the
    // default of 80 applies.
    a.Resolve("::1", 80);
    ASSERT_EQ(a.count, 1u);
    EXPECT_EQ(a.port, 80);
    // An unclosed bracket, text other than a port after the bracket, and port 0 are all refused.
    // The object still holds one address from the call before, so a failed Resolve also has to
    // clear the count.
    for (const char* bad : {"[::1", "[::1]x", "[::1]:0"}) {
        a.Resolve(bad, 80);
        EXPECT_EQ(a.count, 0u) << bad;
    }
}

} // namespace
