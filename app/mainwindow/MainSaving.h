#pragma once
// What the main window's saving (MainDialogSaving.cpp) keeps: a saver for
// each file read whole at start-up, and the failure last told on the info
// bar.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class LPlayListSnapshotTaker;
class MainFileSaver;

struct MainSavingState {
    MainSavingState();
    ~MainSavingState();
    MainSavingState(const MainSavingState&) = delete;
    MainSavingState& operator=(const MainSavingState&) = delete;

    // Null until started, and for a file that was not read whole.
    std::unique_ptr<MainFileSaver> library, chain, masterChain;
    std::string failureText;
    // The library's state taken in steps for its saver.
    std::unique_ptr<LPlayListSnapshotTaker> libraryTaker;
    // The library's change count once it was read at start-up: what its
    // file holds.
    std::uint64_t libraryReadAt = 0;
    // The quit's last library write was handed to the saver.
    bool finishing = false;
};
