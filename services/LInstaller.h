#pragma once
// The installer step and the first-run bookkeeping. The step copies what the
// program ships for its users (the resources folder's "install" tree) into the
// shared data folder, records the distribution's referral code, and keeps in
// the user settings when the program was installed first and last, which
// version is installed and which was installed before. It has no window and
// reports nothing: a failed copy is skipped, the bookkeeping is always
// written. Main thread only, before any window.
//
// Settings written ("Settings" section unless named):
//   "InstallDate"       seconds since 1970 of the last install
//   "InstallDateFirst"  the same, once, when missing, empty or 0
//   "CurrentVersion"    the installed version
//   "PreviousVersion"   the old "CurrentVersion" on an upgrade
//   "Thanks", "Software"/"SVar", the command-use counts file: deleted
//   "Software"/"Ref"    the referral code (user and shared settings)

#include <cstdint>

class LInstaller
{
public:
    LInstaller();

    // The resources folder's "install" folder into path (260 bytes); empty
    // when there is no resources folder.
    static void GetApplicationInstallFolder(char* path);

    // Copies the install folder into the destination; afterwards the copy is
    // readable by everybody and writable by its owner only (folders and
    // programs 0755, other files 0644). Nothing happens without an install
    // folder.
    void _InstallFilesFromInstallFolder();

    const char* GetDestination() const { return m_destination; }

private:
    char m_destination[260];
};

// The whole step; returns true.
bool LInstallerMain();
// Runs LInstallerMain in this process.
bool LInstallerRun();
// Runs the step when LUnixInstallShouldInstall says so.
void LInstallerInstallIfRequired();

// True when this copy of the program has not been installed yet: no or -1
// "InstallDate", another "CurrentVersion", or an executable made after the
// last install.
bool LUnixInstallShouldInstall();
// The same test for a given executable creation time (seconds since 1970).
bool LUnixInstallShouldInstallForExecutableTime(int64_t executableTime);
// The running executable's creation time in seconds since 1970: its birth
// time where the file system keeps one, else its status-change time; 0 when
// neither can be read.
int64_t LInstallerGetExecutableCreationTime();

// The bookkeeping of an install at the current time, or at now.
void LUnixInstallCommon();
void LUnixInstallCommonAt(int64_t now);
// Deletes "Software"/"SVar" and the command-use counts file.
void LInstallCommon();

// Copies the folder tree source into destination (made when missing);
// root names the top of the copied tree. Hidden names are copied; links are
// followed, a link back into the tree being copied is not walked twice; an
// existing destination file is replaced, files only the destination has are
// kept; single entries that fail are skipped.
void LInstallCopyFolderFiles(const char* root, const char* source, const char* destination);

// What the main window does at an install (both may be left unset): its
// folders and settings, and the same with the executable's path.
struct LInstallerHooks {
    void (*onInstall)() = nullptr;
    void (*onInstallWithExe)(const char* executablePath) = nullptr;
};
void LInstallerSetHooks(const LInstallerHooks& hooks);
