#pragma once
// Install-on-demand components: optional programs and libraries that the
// application uses when they are there. Two kinds:
//  - those Debian ships (FFmpeg libraries, decoder and encoder programs,
//    unzip, zlib, OpenSSL, ...): installed when found at their known
//    absolute paths; installing them is the system's business, and the
//    install job names the package to install;
//  - the maker's own, kept in the user's data folder under
//    "ORV Software/Components": copied from the program's resources at
//    start-up, or downloaded as signed zip archives (LComponentInstall.h).
// Every function that looks into the Components folder makes it when it is
// missing. Paths are 260-byte buffers.

#include "LFile.h"

// A Debian-shipped component: the files that must exist (the first is the
// component's path) and the packages that bring them.
struct LSystemComponent {
    static constexpr int kMaxFiles = 5;
    const char* prefix; // matched against the start of a name, any case
    const char* files[kMaxFiles];
    const char* packages;
};

// The Debian component a name stands for, or nullptr for the maker's own.
const LSystemComponent* LComponentFindSystemComponent(const char* name);
// All of them (count set), for the list of what runs with the program.
const LSystemComponent* LComponentSystemComponents(size_t& count);
// A file of a system component under the system root ("" normally; the
// test switch VORN_SYSTEM_ROOT moves it: TestSwitch.h).
void LComponentGetSystemFilePath(const char* file, char* out);

// Component names are short words: letters, digits, '_', '-' and '.', not
// starting with '.'; anything else could leave the Components folder.
bool LComponentIsValidName(const char* name);

// The Components folder into out. It is made (and false returned when it
// cannot be) only when create is set, by what writes into it: a user who
// never installs a component never gets the folder.
bool LComponentGetComponentsFolder(char* out, bool create = false);
// Components/item, where item is the name except for the few components
// whose unpacked file has another name.
bool LComponentGetItemPath(const char* name, char* out);

// Whether the component is installed; path receives the file to use (for a
// missing component, where it would be).
bool LComponentIsComponentInstalled(const char* name, char* path);
bool LComponentGetPath(const char* name, char* path);

// The item path (localBase), the archive's name on the server and the path
// the archive is downloaded to (item path + ".zip").
void LComponentGetComponentFileName(const char* name, char* localBase, char* archiveName, char* localZip);

// Unpacks the archive into the Components folder and makes what it brought
// readable and runnable by everybody and writable by the owner only. 0, or 2
// when the archive cannot be unpacked or the item is missing afterwards.
int LComponentInstallZipComponentOptionallyDeleteZipFile(const char* name, const char* zip, bool deleteZip);

// At start-up: installs the components shipped in the resources folder
// ("components/ARCH": NAME.zip with its signature NAME.zip.sig and its
// version file NAME_linux.txt, as the component server holds them); only
// archives whose signature checks out are unpacked.
void LComponentInstallShippedComponentsFromResourcesFolder();
void LComponentSetPermissionsForAllComponents();

// True when the folder yields no entry (hidden names and "__MACOSX" are not
// counted), also when it cannot be opened.
bool LFolderIsEmpty(const char* path);
// Entries below folder (recursively) that are not folders and lack any of
// the three execute bits; an entry whose status cannot be read counts too.
int LComponentGetCountOfFilesWithNoExecutePermission(const char* folder);
