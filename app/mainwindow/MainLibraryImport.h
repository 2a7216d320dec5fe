#pragma once
// What the main window's adding of files to the library keeps between calls
// (MainDialogLibraryImport.cpp), and its audio CD import's
// (MainDialogCD.cpp, MainDialogStartup.cpp).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class DJLibraryAdder;
class LFreeBehind;
class MainTrackProbes;

// What one add job did with the files it met, told once when it ends
// (while one is counted, duplicates and unreadable files raise no alert of
// their own).
struct MainAddTally {
    int added = 0;
    int duplicates = 0;
    int unreadable = 0;
    std::vector<std::string> missing; // entries whose file is not there, as named
};

struct MainLibraryImportState {
    MainLibraryImportState();
    ~MainLibraryImportState();
    MainLibraryImportState(const MainLibraryImportState&) = delete;
    MainLibraryImportState& operator=(const MainLibraryImportState&) = delete;

    MainAddTally* tally = nullptr;          // the running job's count, null when none counts
    std::unique_ptr<DJLibraryAdder> adder; // what the add jobs ask of the window; made on first use
    // While adds run (they nest: a dropped folder holding a list), whether
    // their tracks go to the background scan, read once for all of them.
    int bulk = 0;
    bool bulkScan = false;
    // While a list is added: its files looked at ahead by workers.
    std::unique_ptr<MainTrackProbes> probes;
    // Frees the lists an add read, off the window's thread; made on first use.
    std::unique_ptr<LFreeBehind> freeBehind;
    // Tracks of a list read without their tags (a library made by another
    // tool): read by workers once the window is up, shown a slice at a time
    // from a timer of the main loop.
    std::vector<std::string> untagged;
    std::unique_ptr<MainTrackProbes> tagging;
    std::size_t tagged = 0;
    unsigned tagTimer = 0;
    std::chrono::steady_clock::time_point tagsToldAt; // the info bar's count, last changed
    // The lowest order index added since the last add's end, or kNone.
    static constexpr std::size_t kNone = std::size_t(-1);
    std::size_t addedFrom = kNone;
    // Tracks (order indexes [tempoFrom, tempoTo)) still to be put to the
    // background scan, a slice at a time from a timer of the main loop:
    // 50,000 at once held the window for a fifth of a second.
    std::size_t tempoFrom = 0, tempoTo = 0;
    unsigned tempoTimer = 0;
};

// The attribute of an item whose tags are still to be read.
constexpr const char* kTagsUnreadKey = "tagsunread";

// "BackgroundBPMScan": on unless "0" (empty counts as on).
bool MainBackgroundScanOn();

// One add of many tracks: the settings each track's queueing would ask
// for are read once, at the outermost.
class MainBulkAdd {
public:
    explicit MainBulkAdd(MainLibraryImportState& state) : m_state(state)
    {
        if (m_state.bulk++ == 0)
            m_state.bulkScan = MainBackgroundScanOn();
    }
    ~MainBulkAdd() { --m_state.bulk; }
    MainBulkAdd(const MainBulkAdd&) = delete;
    MainBulkAdd& operator=(const MainBulkAdd&) = delete;

private:
    MainLibraryImportState& m_state;
};

struct MainCDImportState {
    bool requested = false; // "-CD" given: the import starts once the libraries are in
    int hints = 0;          // the CD hints shown on the info bar so far
};
