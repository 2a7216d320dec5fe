#pragma once
// Where components come from: the maker's component servers, as user
// settings in the section "ComponentServer" whose defaults are the maker's
// hosts. Tests and mirrors point them elsewhere.
//   "Primary"    first server tried for archives
//   "Secondary"  tried when the primary fails
//   "Versions"   server of the version files
//   "PublicKey"  hex Ed25519 key that archives are signed with
// On a server, the archive of component NAME for this machine is
// "components/linux-ARCH/NAME.zip" with its signature "NAME.zip.sig" beside
// it, and the version file is "versions/components/NAME_linux.txt".

#include <cstddef>

constexpr const char* kComponentServerSection = "ComponentServer";
constexpr const char* kComponentPrimarySetting = "Primary";
constexpr const char* kComponentSecondarySetting = "Secondary";
constexpr const char* kComponentVersionsSetting = "Versions";
constexpr const char* kComponentPublicKeySetting = "PublicKey";

constexpr const char* kComponentDefaultPrimary = "https://www.orvsoftware.com/";
constexpr const char* kComponentDefaultSecondary = "https://www2.orvsoftware.com/";
constexpr const char* kComponentDefaultVersions = "https://www.orvsoftware.com/";
// The maker's release key (public half).
constexpr const char* kComponentDefaultPublicKeyHex =
    "6a1d3c0b9e5f47a28c7e0d1f3b2a49c5e8d7f6a1b0c9e8d7a6f5e4d3c2b1a090";

// The machine's architecture as named in archive paths ("x86_64", ...).
const char* LComponentArchitecture();

// The base address of a server ("Primary", "Secondary" or "Versions") with
// a trailing '/', into a 260-byte buffer.
void LComponentGetServer(const char* setting, char* out);

// server + "components/linux-ARCH/" + name + ".zip" (out: kHTTPURLBytes).
bool LComponentGetArchiveURL(const char* server, const char* archiveName, char* out, size_t outBytes);
// The version file of name on the versions server (out: kHTTPURLBytes).
bool LComponentGetVersionURL(const char* name, char* out, size_t outBytes);
