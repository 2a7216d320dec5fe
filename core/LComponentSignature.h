#pragma once
// Origin checks of downloaded component archives. Each archive on the
// component server has a detached Ed25519 signature of its bytes beside it,
// under the archive's name followed by ".sig" (64 raw bytes). Only the
// holder of the maker's secret key can make one, so a signature checked
// with the public key configured here proves where an archive comes from;
// a digest fetched from the same server would prove nothing.

#include <cstddef>

constexpr const char* kComponentSignatureSuffix = ".sig";
constexpr size_t kComponentPublicKeyBytes = 32;
constexpr size_t kComponentSignatureBytes = 64;

// The public key: the user setting "ComponentServer" / "PublicKey" as 64 hex
// digits, the maker's release key by default. False when the setting is not
// a valid key.
bool LComponentGetPublicKey(unsigned char (&key)[kComponentPublicKeyBytes]);

// True only when signaturePath holds a valid signature of the file at
// archivePath made with the configured key.
bool LComponentVerifyArchiveSignature(const char* archivePath, const char* signaturePath);
