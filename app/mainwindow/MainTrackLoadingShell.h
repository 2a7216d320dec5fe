#pragma once
// What the window's shell does for the track loading feature's adapter:
// its loads and their refusals, the library list the commands act on, the
// track cache and the drops of dragged tracks.

class MainLibraryView;

class MainTrackLoadingShell {
public:
    // Onto deck 0 or 1 through the window's refusals; nothing for another.
    virtual void CmAddTrackToDeck(int deck, int id) = 0;
    // 0 or 1, 9 for none.
    virtual int FindFreestDeck() = 0;
    // The list the commands act on; null before there is one.
    virtual MainLibraryView* CommandLibraryView() const = 0;
    // The deck's track no longer counts as one that left the library.
    virtual void ForgetDeckTrackLeft(int deck) = 0;
    virtual void CmCacheSelectedFiles() = 0;
    // A track dragged from the list, in screen coordinates.
    virtual void EvTrackDragging(int x, int y) = 0;
    virtual void EvTrackDragFinish(int x, int y) = 0;

protected:
    ~MainTrackLoadingShell() = default;
};
