#pragma once
// What the BPM front end's adapter needs of the window besides the shell's
// ports: the library's items and rows, and the BPM queue with the window's
// dialogs over it. The window implements both.

#include <vector>

class LAlertWithButtonTextAndCheckBox;
class LPlayItem;
class LPlayList;
class LQueuedNotifyDataHandler;
class LWindow;
class VBPMManager;

// The audio library as the window shows it.
class MainBpmLibrary {
public:
    virtual LPlayList& GetAudioLibrary() = 0;
    // The selected rows' items of the visible panel, in row order.
    virtual std::vector<LPlayItem*> GetSelectedLibraryItems() = 0;
    // The first selected row's item id, -1 none.
    virtual int SelectedLibraryItemId() = 0;
    // The id of the item playing in the deck, -1 none (told on the info bar,
    // naming what was not saved, when its track has left the library).
    virtual long DeckLibraryId(int deck, const char* what) = 0;
    // The item of a file or of the copy converted from it, -1 none.
    virtual int FindTrackInLibrary(const char* path, bool* matchedCachedCopy) const = 0;
    virtual void SetLibraryCell(int id, int column, const char* text) = 0;
    // The row's tempo cell as the column shows a tempo.
    virtual void ShowBPMColumn(int id, double bpm) = 0;

protected:
    ~MainBpmLibrary() = default;
};

// The BPM queue and the window's parts over it.
class MainBpmQueue {
public:
    static constexpr unsigned kBPMProgressMs = 500;
    static constexpr int kBPMPriorityLibrary = 1, kBPMPriorityDeck = 2, kBPMPriorityUser = 3, kBPMPriorityClip = 4;

    virtual VBPMManager& GetBPMQueue() = 0;
    // Where the workers' results reach the window.
    virtual LQueuedNotifyDataHandler& GetLoadNotifyHandler() = 0;
    // The deck's tempo and beat grid, on its panel and the sync display.
    virtual void ApplyDeckBPM(int deck, double bpm, int offset) = 0;
    // A result: the library item, the decks and the sound clips playing path
    // take it (userEdited -1: looked up in the database).
    virtual void fcntfBPMDone(double bpm, int offset, int sampleRate, const char* path, int userEdited = -1) = 0;
    // The BPM edit dialog and the alerts with a check box (tests answer them).
    virtual bool RunBPMEditDialog(LWindow* parent, const char* path, double& bpm, int& offset) = 0;
    virtual void RunCheckBoxAlert(LAlertWithButtonTextAndCheckBox& alert, const LWindow* parent) = 0;
    // The main window itself, whatever floats.
    virtual LWindow& DialogWindow() = 0;

protected:
    ~MainBpmQueue() = default;
};
