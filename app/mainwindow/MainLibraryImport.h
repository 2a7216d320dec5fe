#pragma once
// What the main window's adding of files to the library keeps between calls
// (MainDialogLibraryImport.cpp), and its audio CD import's
// (MainDialogCD.cpp, MainDialogStartup.cpp).

#include <memory>
#include <string>
#include <vector>

class DJLibraryAdder;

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
};

struct MainCDImportState {
    bool requested = false; // "-CD" given: the import starts once the libraries are in
    int hints = 0;          // the CD hints shown on the info bar so far
};
