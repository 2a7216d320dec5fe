#pragma once
// The store of numbered cached audio files behind cut lists: for each cut
// number from 0 to 65533 a reference count, a raw sample file "<n>.aud" and
// a peak overview "<n>.grf" in the tank's own working folder. One process-
// wide instance; every counter change is made under its lock.

#include <cstdint>
#include <mutex>
#include <string>

using LAudioCutRef = unsigned short;

// The tank's folder inside the user data folder: its exit clean-up deletes
// every unreferenced "*.aud" and "*.grf" there, so it must not be shared.
constexpr const char* kAudioCutTankSubfolder = "Audio Cuts";

class LAudioCutTank {
public:
    static constexpr LAudioCutRef kSilence = 65535;     // a segment without a file
    static constexpr LAudioCutRef kLastNumber = 65533;  // the highest number with files
    static constexpr uint16_t kSaturated = 65534;       // a counter that no longer moves

    // The folder is made (0755) when missing; it should be a folder of its
    // own, since at exit the tank deletes the unreferenced "*.aud" and
    // "*.grf" files in it.
    void SetWorkingFolder(const char* folder);
    std::string GetWorkingFolder() const;

    // The folder joined with "<n><ext>"; empty for silence or without a folder.
    std::string GetFilePath(LAudioCutRef n, const char* ext) const;
    // The number at the start of the file name of a ".aud" or ".grf" path
    // (0 when it does not start with one); -1 for any other extension.
    static int GetAudioNoFromPath(const char* path);

    // The lowest free number with its counter set to 1, or -1 when every
    // number is in use: two sinks never share a file pair.
    int TakeNewNumber();
    void AddRef(LAudioCutRef n);
    // At the last reference the number's files are deleted before the
    // number is freed, so a new sink never finds them half gone.
    void DecRef(LAudioCutRef n);
    int GetRefCount(LAudioCutRef n) const;

    // Deletes the files of the folder matching pattern ("*.aud") whose
    // number has no references.
    void DeleteCachedFiles(const char* pattern);
    // The exit clean-up: unreferenced "*.aud", then "*.grf".
    void DeleteUnreferencedFiles();

private:
    mutable std::recursive_mutex lock;
    std::string folder;
    uint16_t counts[65536] = {};
    // Every number below this one is in use: a new number is looked for from
    // here, not from 0 (a long session holds thousands).
    int lowestFree = 0;
};

extern LAudioCutTank gLAudioCutTank;
