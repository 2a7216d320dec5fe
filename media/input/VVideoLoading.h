#pragma once
// Loading a video for the player and the video library: open the file,
// optionally check it by building its index, offer to repair a damaged file
// through a converted copy, and adapt the source to the display's pixel
// format. Also the video file-type tests and the loading-error records.

#include "LProcessInterface.h"
#include "LVideoSource.h"

#include <cstddef>

class LWindow;

constexpr size_t kVideoPathBytes = 260;

struct VLoadVideoSource {
    LVideoSource source;               // out: the opened source
    char path[kVideoPathBytes] = {};   // in: the file; out: the file opened (a converted copy when used)
    int length = 0;                    // out: ms from the index; 0 without index or when damaged
    bool buildIndex = false;           // in: check (and repair) the file
    const LWindow* window = nullptr;   // in: parent of the conversion question
};

// What the loading job does outside itself; tests give their own.
class VVideoLoadServices {
public:
    virtual ~VVideoLoadServices() = default;
    virtual LVideoSource OpenSource(LProcessInterface& job, const char* path);
    // 0 done (duration set, 0 when the file has none), 1 stopped, 2 failed.
    virtual LProcessResult BuildIndex(LProcessInterface& job, const char* path, int& durationMs);
    // The "Corrupted Video" question; true: convert. remember: the user
    // ticked "Don't show this again".
    virtual bool AskConvert(const LWindow* parent, bool& remember);
    // Writes a repaired copy of path to target (finished under a temporary
    // name, so a stopped or failed repair leaves nothing there); the path
    // written in out. The program plugs in the writer; without one nothing
    // is converted (2).
    virtual LProcessResult Convert(LProcessInterface& job, const char* path, const char* target, char* out,
                                   size_t bytes);
    // The folder the converted copies go to (created when missing).
    virtual void ConvertedFolder(char* out, size_t bytes);

    static VVideoLoadServices& Default();
    // nullptr restores the built-in services.
    static void Install(VVideoLoadServices* services);
    static VVideoLoadServices& Current();
};

// 0 done, 1 stopped, 2 failed.
LProcessResult Process(LProcessInterface& job, VLoadVideoSource& record);

// The converted copy of path: keyed by the whole path and the file's size
// and time of change, so two files of one name never share a copy and a
// changed file is converted again. "" when it does not fit.
void GetConvertedVideoPath(char* out, const char* path);
void GetConvertedVideoPath(VVideoLoadServices& services, char* out, const char* path);

// The list of the video library's types (also the chooser's pattern).
extern const char kVideoLibraryTypes[];
// extension with its dot, lower-case (callers lower-case it).
bool VVidSourceIsSupported(const char* extension);
bool IsExtensionValidVideoPlaylist(const char* extension);
bool IsVideoPlaylistFileSupported(const char* path);
// The extension of path, dot included, lower-cased; "" when none.
void VVideoLowerExtension(const char* path, char* out, size_t bytes);

class VVideoLoadingError {
public:
    virtual ~VVideoLoadingError() = default;
    virtual void UpdateLoadingFlags(const VVideoLoadingError& other)
    {
        bCorruptFound = other.bCorruptFound;
        bNotAdded = other.bNotAdded;
    }
    const LWindow* window = nullptr;
    bool bCorruptFound = false;
    bool bNotAdded = false;
    bool bDuplicatesSkipped = false;
};

class VVideoLoadingErrorMultiple : public VVideoLoadingError {
public:
    void UpdateLoadingFlags(const VVideoLoadingError& other) override
    {
        bCorruptFound = bCorruptFound || other.bCorruptFound;
        bNotAdded = bNotAdded || other.bNotAdded;
    }
};

// The "Corrupt Video(s) Found" message, unless the user switched it off.
void AlertUserForVideoLoadingErrors(const LWindow* window, const VVideoLoadingError& errors);
