#pragma once
// The user's side of the BPM queue: editing a track's tempo and beat offset
// by hand (a library row, a deck's track, any file), scanning the selected
// tracks again (asking once what to do with stored results), resetting them
// to the detected value; the refusals in front of an edit; its command rows
// and the deck panel's message.

#include <string>
#include <vector>

class CommandTable;

// The window the edit dialog opens over: the main window, or the library's
// floating window while that shows.
enum class BpmDialogParent { kMainWindow, kLibraryWindow };

// The library's tracks by id (-1: none).
class BpmTracks {
public:
    virtual ~BpmTracks() = default;
    // The first selected row's track.
    virtual int SelectedTrack() = 0;
    virtual std::vector<int> SelectedTracks() = 0;
    // The track loaded on the deck (telling the user when its file is gone).
    virtual int DeckTrack(int deck) = 0;
    // The track the deck was last given, as the window's state holds it.
    virtual int LoadedTrack(int deck) const = 0;
    // The track of a file or of the copy converted from it.
    virtual int FileTrack(const std::string& path) = 0;
    // The track whose item is path itself.
    virtual int TrackAt(const std::string& path) = 0;
    // The track's file, and its tempo and beat offset as its item holds them;
    // false when there is no such track.
    virtual bool TrackTempo(int id, std::string& path, double& bpm, int& offset) = 0;
};

// The tempos kept: the items, the library's column, the decks and the queue's
// database.
class BpmTempos {
public:
    virtual ~BpmTempos() = default;
    // The item's tempo text and beat offset.
    virtual void SetTempo(int id, double bpm, int offset) = 0;
    // The library row's tempo cell: as the column shows a tempo, or as the
    // item stores it.
    virtual void ShowTempo(int id, double bpm, bool asStored) = 0;
    // The decks playing path take the tempo and its beat grid.
    virtual void ApplyToDecks(const std::string& path, double bpm, int offset) = 0;
    // Stored as the user's, over any detection to come.
    virtual void StoreUserTempo(const std::string& path, double bpm, int offset) = 0;
    // The track leaves the queue's waiting list.
    virtual void Unqueue(const std::string& path) = 0;
    // The user's tempo when set, else the detected one.
    virtual bool StoredTempo(const std::string& path, double& bpm, int& offset) = 0;
    virtual bool DetectedTempo(const std::string& path, double& bpm, int& offset) = 0;
    virtual void ClearUserMark(const std::string& path) = 0;
};

// A scan of tracks again.
class BpmScanning {
public:
    virtual ~BpmScanning() = default;
    // The file the queue analyses for the track: its converted copy when there is one.
    virtual std::string ScanPath(int id) = 0;
    virtual bool HasStoredResult(const std::string& scanPath) = 0;
    // The stored result deleted, the item's tempo and offset with it, and the
    // decks playing scanPath cleared of theirs.
    virtual void ForgetStoredResult(int id, const std::string& scanPath) = 0;
    // Queued first, the user's mark cleared: a stored result applies at once,
    // else the row reads unknown and the progress shows.
    virtual void Rescan(int id) = 0;
};

// The window around: refusals, the dialogs, the remembered choices.
class BpmWindow {
public:
    virtual ~BpmWindow() = default;
    // Safe Live Mode's refusal of a change to a deck that can be heard,
    // telling the user why.
    virtual bool RefusesUnsafeDeck(int deck) = 0;
    // Autoplay's refusal (in either mode), telling the user why.
    virtual bool RefusesWhileAutoplay() = 0;
    // The edit dialog, opened at bpm and offset; false when cancelled.
    virtual bool RunEditDialog(BpmDialogParent parent, const std::string& path, double& bpm, int& offset) = 0;
    // The file chooser; false when cancelled.
    virtual bool ChooseTrackFile(std::string& path) = 0;
    // "Cached Data Found": true to delete the stored results; dontAskAgain
    // when the user ticked the box.
    virtual bool AskDeleteStoredResults(bool& dontAskAgain) = 0;
    // The remembered answer: asked no more, and whether it deletes.
    virtual bool StoredResultsChoiceKept() = 0;
    virtual bool KeptChoiceDeletes() = 0;
    virtual void KeepStoredResultsChoice(bool deletes) = 0;
};

class BpmFrontEnd {
public:
    static constexpr const char* kOwner = "BPM front end";

    BpmFrontEnd(BpmTracks& tracks, BpmTempos& tempos, BpmScanning& scanning, BpmWindow& window)
        : m_tracks(tracks), m_tempos(tempos), m_scanning(scanning), m_window(window)
    {
    }

    // The hand edit of a library track's tempo; refused while a deck that
    // can be heard in Safe Live Mode has it, or while autoplay runs.
    void EditTrack(int id, BpmDialogParent parent);
    // The first selected track's.
    void EditSelectedTrack();
    // The track loaded on the deck (0 A, 1 B).
    void EditDeckTrack(int deck, BpmDialogParent parent);
    // A file the user chooses: a library track's as its row's, any other
    // file's into the database alone.
    void EditFile();
    void ScanSelectedTracks();
    void ResetSelectedTracks();

    // Edit BPM A and B, "Edit BPM..." of the library, Edit BPM of a Track,
    // the scan and the reset, and the deck panel's edit message. False when
    // the table refused one.
    bool Register(CommandTable& table);

private:
    BpmTracks& m_tracks;
    BpmTempos& m_tempos;
    BpmScanning& m_scanning;
    BpmWindow& m_window;
};
