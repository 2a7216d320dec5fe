/*
 * Checks an archive against a detached Ed25519 signature. LComponentVerifyArchiveSignature loads
 * libsodium through Sodium, decodes the public key from the user settings, reads signature and
 * archive whole into memory, and verifies over a text head naming component and version followed
 * by the archive's bytes. A failure at one of these steps makes the result false.
 */
#include "LComponentSignature.h"

#include "LComponentServer.h"
#include "LUserSetting.h"
#include "OnDemandLibrary.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libsodium is opened on the first check, not at start-up.
#define VORN_SODIUM_FUNCTIONS(X) X(sodium_init) X(sodium_hex2bin) X(crypto_sign_verify_detached)

struct SodiumLibrary {
    VORN_SODIUM_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    bool loaded = false;
};

// Null when libsodium cannot be loaded or set up (the window is told why).
const SodiumLibrary* Sodium()
{
    static SodiumLibrary table;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = nullptr;
        std::string error;
        // The functions are resolved before sodium_init is called through the table, and 1 from
        // it, meaning already set up, counts as success. A failed load is kept: call_once does not
        // try again in this process.
        table.loaded = platform::ReportOnDemand("Checking downloaded components",
                                                platform::OpenOnDemand(VORN_SODIUM_SONAME, handle, error)
                                                    VORN_SODIUM_FUNCTIONS(VORN_ON_DEMAND_RESOLVE),
                                                error) &&
                       table.sodium_init() >= 0;
    });
    return table.loaded ? &table : nullptr;
}

// Archives larger than this are refused rather than read into memory.
constexpr off_t kMaxArchiveBytes = off_t(1) << 30;

// The whole file, when it is a regular file of at most maxBytes.
bool ReadWholeFile(const char* path, off_t maxBytes, std::string& data)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Asked of the open descriptor, so the file checked is the one that is read.
    bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes;
    if (ok) {
        data.resize(size_t(status.st_size));
        size_t done = 0;
        while (ok && done < data.size()) {
            ssize_t n = read(descriptor, data.data() + done, data.size() - done);
            ok = n > 0;
            if (ok)
                done += size_t(n);
        }
        // A file that grew while being read is not what was signed.
        char extra;
        ok = ok && read(descriptor, &extra, 1) == 0;
    }
    close(descriptor);
    return ok;
}

} // namespace

bool LComponentGetPublicKey(unsigned char (&key)[kComponentPublicKeyBytes])
{
    char hex[kSettingValueBytes];
    _LUserSettingGetString(kComponentServerSection, kComponentPublicKeySetting, kComponentDefaultPublicKeyHex, hex);
    const SodiumLibrary* sodium = Sodium();
    size_t length = 0;
    // The setting must be exactly two hex digits per key byte; a shorter or longer text, or one
    // with separators, gives no key.
    return sodium != nullptr &&
           sodium->sodium_hex2bin(key, sizeof key, hex, strlen(hex), nullptr, &length, nullptr) == 0 &&
           length == kComponentPublicKeyBytes && hex[2 * kComponentPublicKeyBytes] == 0;
}

std::string LComponentSignedMessageHead(const char* name, const char* version)
{
    // For name "unrar" and version "1.25" the head is three lines, vorn-component, name=unrar and
    // version=1.25, each ended by a newline. The signer has to produce the same bytes.
    return std::string("vorn-component\nname=") + name + "\nversion=" + version + "\n";
}

bool LComponentVerifyArchiveSignature(const char* archivePath, const char* signaturePath, const char* name,
                                      const char* version)
{
    const SodiumLibrary* sodium = Sodium();
    if (sodium == nullptr)
        return false;
    unsigned char key[kComponentPublicKeyBytes];
    if (!LComponentGetPublicKey(key))
        return false;
    std::string signature;
    // A longer file is refused while reading and a shorter one by the size test, since the verify
    // call takes the signature as a pointer without a length.
    if (!ReadWholeFile(signaturePath, kComponentSignatureBytes, signature) ||
        signature.size() != kComponentSignatureBytes)
        return false;
    std::string archive;
    if (!ReadWholeFile(archivePath, kMaxArchiveBytes, archive))
        return false;
    const std::string message = LComponentSignedMessageHead(name, version) + archive;
    return sodium->crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key) == 0;
}
