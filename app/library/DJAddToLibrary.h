#pragma once
// The jobs that put tracks into the audio library: one file, a list of
// chosen files, a folder with its subfolders, what was dropped on the list,
// and the entries of a playlist. Each is a record and a Process function run
// under any job (usually a progress dialog captioned "Adding Files..."). The
// jobs walk and count; the library work is done by the window that holds the
// library, through DJLibraryAdder.
//
// Results: 0 when at least one track was added, 1 when stopped, 2 when
// nothing was added. Folder walks remember every folder they entered by
// device and inode, so a link to a parent or a link loop is walked once, and
// a folder that cannot be read is passed over. Main thread only.

#include "LProcessInterface.h"

#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class LPlayItem;
class LPlayList;
struct LDroppedFileData;

// What the jobs ask of the window that holds the library.
class DJLibraryAdder {
public:
    virtual ~DJLibraryAdder() = default;
    // One audio file, after the duplicate check (a duplicate answers 0).
    virtual LProcessResult LoadSingleFile(LProcessInterface& job, const char* path) = 0;
    // Every entry of a playlist file; alert: say so when it holds none.
    virtual bool LoadPlayList(LProcessInterface& job, const char* path, bool alert) = 0;
    // An item read from a playlist file, with its attributes.
    virtual LProcessResult LoadPlayListItem(LProcessInterface& job, LPlayItem& item) = 0;
};

// A sound file the openers read (by extension, any letter case).
bool DJIsSupportedSoundFile(const char* path);

struct DJAddFile {
    DJLibraryAdder* owner = nullptr;
    bool unsupported = false; // set by the job
    std::string path;
};

struct DJAddMultiFiles {
    DJLibraryAdder* owner = nullptr;
    bool unsupported = false; // some chosen file cannot be opened
    const std::vector<std::string>* paths = nullptr;
};

struct DJAddFolder {
    using Visited = std::set<std::pair<dev_t, ino_t>>;

    DJLibraryAdder* owner = nullptr;
    bool unsupported = false; // the folder itself held a file that cannot be opened
    std::string folder;
    int processed = 0;
    int added = 0;
    int total = 0;      // supported files counted
    bool counted = false;
    // The folders entered by this walk; shared with the nested walks.
    std::shared_ptr<Visited> visited;

    // Counts the supported files of the folder and its subfolders into total
    // and marks the record counted; a stop leaves it not counted.
    int CountFiles(LProcessInterface& job);
};

struct DJAddDroppedFileData {
    DJAddDroppedFileData(const LDroppedFileData& data, DJLibraryAdder* adder) : owner(adder), files(&data) { }

    DJLibraryAdder* owner;
    bool unsupported = false; // not used by this job
    const LDroppedFileData* files;
    bool audioCD = false; // a ".cda" track was dropped
};

struct DJAddPlayList {
    DJLibraryAdder* owner = nullptr;
    bool unsupported = false; // not used by this job
    LPlayList* playlist = nullptr;
    bool withAttributes = false; // items keep what they were read with
};

struct DJAddPlayListItem {
    DJLibraryAdder* owner = nullptr;
    bool unsupported = false; // not used by this job
    LPlayItem* item = nullptr;
};

LProcessResult Process(LProcessInterface& job, DJAddFile& data);
LProcessResult Process(LProcessInterface& job, DJAddMultiFiles& data);
LProcessResult Process(LProcessInterface& job, DJAddFolder& data);
LProcessResult Process(LProcessInterface& job, DJAddDroppedFileData& data);
LProcessResult Process(LProcessInterface& job, DJAddPlayList& data);
LProcessResult Process(LProcessInterface& job, DJAddPlayListItem& data);
