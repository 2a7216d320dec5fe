#pragma once
// Origin checks of downloaded component archives. Each archive on the
// component server has a detached Ed25519 signature beside it, under the
// archive's name followed by ".sig" (64 raw bytes). The signature covers the
// component's name and version with the archive's bytes (see
// LComponentSignedMessageHead), so a signed archive cannot be served in the
// place of another component or of another version of the same one. Only the
// holder of the maker's secret key can make one, so a signature checked
// with the public key configured here proves where an archive comes from;
// a digest fetched from the same server would prove nothing.

#include <cstddef>
#include <string>

constexpr const char* kComponentSignatureSuffix = ".sig";
constexpr size_t kComponentPublicKeyBytes = 32;
constexpr size_t kComponentSignatureBytes = 64;

// The public key: the user setting "ComponentServer" / "PublicKey" as 64 hex
// digits, the maker's release key by default. False when the setting is not
// a valid key.
bool LComponentGetPublicKey(unsigned char (&key)[kComponentPublicKeyBytes]);

// What the signature covers before the archive's bytes:
// "vorn-component\nname=NAME\nversion=VERSION\n", the version as the
// version file gives it written with "%.2f".
std::string LComponentSignedMessageHead(const char* name, const char* version);

// True only when signaturePath holds a valid signature, made with the
// configured key, of the head for name and version followed by the file at
// archivePath.
bool LComponentVerifyArchiveSignature(const char* archivePath, const char* signaturePath, const char* name,
                                      const char* version);
