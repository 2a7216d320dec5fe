#pragma once
// Installing the maker's components: the install job (serialised across all
// running instances by a system-wide lock), the download from the primary
// and, when that fails, the secondary component server, the signature check
// before anything is unpacked, the version records in the shared settings
// ("ComponentVersions", "%.2f"), and update checks.

#include "LFile.h"
#include "LProcessInterface.h"

#include <cstdint>

constexpr const char* kComponentVersionsSection = "ComponentVersions";
constexpr const char* kComponentInstallLockName = "com.orvsoftware.LProcessDownloadAndInstallComponent";
constexpr const char* kComponentInstallTitle = "Install-on-Demand";

struct LProcessCheckForComponentUpdate {
    double version = 0; // the server's
    const char* name = "";
    uint64_t archiveBytes = 0; // the archive's size when the version file gives one ("size=")
};
struct LProcessDownloadAndInstallComponent {
    const char* name = "";
    char path[kMaxPathBytes] = {};
};
struct LProcessCheckForUpdateNamed {
    const char* name = "";
    const void* unused = nullptr;
    bool updated = false;
};

// Reads the server's version of a component from the body of its version
// file ("version=", and "size=" for the archive's size when given).
int Process(LProcessInterface& job, LProcessCheckForComponentUpdate& data);
// Installs a component unless it is installed by now (under the lock).
int Process(LProcessInterface& job, LProcessDownloadAndInstallComponent& data);
// Installs or replaces a component when the server offers a newer version.
int Process(LProcessInterface& job, LProcessCheckForUpdateNamed& data);

// Downloads, checks and installs one component; the third argument is not
// used. A component Debian ships is never downloaded: the job's error names
// the package to install.
int ProcessDownloadAndInstallComponent(LProcessInterface& job, const char* name, const void* ignored);

// The path when installed, else runs the install job inside job; true when
// that job ends with 0.
bool LComponentGetPathDownload(LProcessInterface& job, const char* name, char* path);
// The same with the install job under a progress dialog over window, run by
// the runner the window layer installs (without one the job runs unwatched).
bool LComponentGetPathDownload(const char* name, char* path, void* window);
using LComponentInstallRunner = int (*)(const char* title, void* window, LProcessDownloadAndInstallComponent& data);
void LComponentSetInstallRunner(LComponentInstallRunner runner);

// The version file beside a shipped archive, after the component's name.
constexpr const char* kComponentVersionFileSuffix = "_linux.txt";
// Installs the archive at zip (kept in place) when its signature (zip +
// ".sig") checks out for name and the version that versionFile gives
// ("version="), and records that version. False, with nothing unpacked,
// otherwise.
bool LComponentInstallSignedArchive(const char* name, const char* zip, const char* versionFile);

// True only when the component was installed or replaced now.
bool LComponentCheckForUpdateNamed(LProcessInterface& job, const char* name, const char* ignored, bool ignored2);
// Stores the server's version as the installed one (when it can be read).
void LComponentSetVersionNumberInSettingsFromWebsiteHack(const char* name);
