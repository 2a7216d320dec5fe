#pragma once
// Loading the library's tracks onto the decks: Add to Deck A, B and the
// freest deck (asking for a selection first), the panels' loads, a deck
// that let its track go, a conversion onto a deck stopped, a track dragged
// from the list over the decks; the track cache's command and the window's
// background updates; their command rows and the panels' messages.

class CommandTable;

// The audio library list tracks are picked in.
class LoadingLibrary {
public:
    virtual ~LoadingLibrary() = default;
    // The item of the first selected row; -1 when none is selected or the
    // row has no item.
    virtual long SelectedItem() const = 0;
    // Takes the deck's mark off the item's row.
    virtual void UnmarkDeck(long item, int deck) = 0;
    // Copies the selected tracks that can be cached into the cache.
    virtual void CacheSelected() = 0;
};

// The decks tracks go to.
class LoadingDecks {
public:
    virtual ~LoadingDecks() = default;
    // Through the window's refusals (Safe Live Mode, autoplay, a deck that
    // plays), which tell the user why.
    virtual void Load(int deck, long item) = 0;
    // The deck a track would best go to: 0 or 1, any other value for none.
    virtual int FreestDeck() = 0;
    virtual void StopConverting(int deck) = 0;
    // The library item the deck holds, -1 for none.
    virtual long LoadedItem(int deck) const = 0;
    // The deck holds no library track any more.
    virtual void ForgetTrack(int deck) = 0;
};

// A track dragged from the library list, in screen coordinates.
class LoadingDrag {
public:
    virtual ~LoadingDrag() = default;
    // The decks' panels show that they take a drop.
    virtual void ShowDropTargets() = 0;
    virtual void Dragging(long x, long y) = 0;
    virtual void Dropped(long x, long y) = 0;
};

// The window around them.
class LoadingWindow {
public:
    virtual ~LoadingWindow() = default;
    // An alert over the main window, waited on.
    virtual void Alert(const char* text, const char* caption) = 0;
    // The menus' and panels' enabled states brought up to date.
    virtual void RefreshControls() = 0;
    virtual void StartBackgroundUpdate() = 0;
    virtual void StopBackgroundUpdate() = 0;
};

class TrackLoading {
public:
    static constexpr const char* kOwner = "track loading";
    static constexpr const char* kAddTrackCaption = "Add track to deck";
    static constexpr const char* kAddTrackText = "Please select a track in the list";

    TrackLoading(LoadingLibrary& library, LoadingDecks& decks, LoadingDrag& drag, LoadingWindow& window)
        : m_library(library), m_decks(decks), m_drag(drag), m_window(window)
    {
    }

    // The first selected track onto the deck; without one, asks for one.
    void AddSelectedTrackToDeck(int deck);
    // The same onto the freest deck; nothing when neither is free enough.
    void AddSelectedTrackToFreestDeck();
    // A panel's load of a library item; nothing for another deck.
    void AddTrackToDeck(int deck, long item);
    // The deck let its track go: its row loses the deck's mark.
    void DeckUnloaded(long deck);
    void StopConverting(long deck);

    // Add to Deck A and B, Add to Freest Deck, Cache Selected Tracks, the
    // background updates' start and stop, and the panels' messages for a
    // deck unloaded, a conversion stopped, a track dragged and a track
    // loaded. False when the table refused one.
    bool Register(CommandTable& table);

private:
    LoadingLibrary& m_library;
    LoadingDecks& m_decks;
    LoadingDrag& m_drag;
    LoadingWindow& m_window;
};
