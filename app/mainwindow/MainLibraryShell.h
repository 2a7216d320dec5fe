#pragma once
// What the window's shell lends the audio library's adapter: the library,
// its list panel and the larger jobs on them (adding, importing, the CD,
// the dialogs) that the shell still carries out itself.

struct LDroppedFileData;
class LPlayList;
class VAudioLibraryGui;

// The jobs that add tracks to the library or write it out; each asks the
// user what it needs.
class LibraryShellJobs {
public:
    virtual void CmBrowseLoadFiles() = 0;
    virtual void CmBrowseLoadFolder() = 0;
    virtual void CmAddCD() = 0;
    virtual void CmBrowseLoadPlaylist() = 0;
    virtual void CmBrowseItunesPlaylists() = 0;
    virtual void CmExportAudioPlaylist() = 0;
    virtual void EvFilesDroppedOnPlaylist(LDroppedFileData& files) = 0;

protected:
    ~LibraryShellJobs() = default;
};

// The list panel in use (the floating window's while it shows) and the
// edits of its selection.
class LibraryShellList {
public:
    virtual VAudioLibraryGui& GetVisibleLibraryGui() = 0;
    // As the menus read it; -1 for none.
    virtual long FirstSelectedLibraryRow() const = 0;
    virtual void CmRemoveSelectedPlaylistFiles() = 0;
    virtual void CmClearFiles() = 0;
    virtual void CmLVEditCommentWithDialog(VAudioLibraryGui& gui, int row) = 0;
    virtual void CmLVEditPlaycountWithDialog(VAudioLibraryGui& gui, int row) = 0;
    virtual void CmOpenTrackLocation() = 0;
    virtual void CmContextMenu() = 0;

protected:
    ~LibraryShellList() = default;
};

// The library's tracks and how the list shows them.
class LibraryShellTracks {
public:
    virtual LPlayList& GetAudioLibrary() = 0;
    virtual void CheckPlaylistFilesValid(LPlayList& list) = 0;
    // A new file for each selected track of the list in use, then the list.
    virtual void CmResolveSelectedLibraryPaths() = 0;
    virtual void RefreshAudioLibrary() = 0;
    virtual void CmAudioSortCompleted() = 0;
    virtual void MoveAudioPlaylistItems(int from, int to) = 0;

protected:
    ~LibraryShellTracks() = default;
};

// A row's comment and play count, and the library track of a deck.
class LibraryShellRows {
public:
    virtual void CmSetTrackComment(int row, const char* text) = 0;
    virtual void CmSetTrackPlaycount(int row, const char* text) = 0;
    virtual void IncreasePlayCount(int row) = 0;
    // The deck's library item, -1 for none (told once when the track left
    // the library, naming what was not saved).
    virtual long DeckLibraryId(int deck, const char* what) = 0;

protected:
    ~LibraryShellRows() = default;
};

class MainLibraryShell : public LibraryShellJobs,
                         public LibraryShellList,
                         public LibraryShellTracks,
                         public LibraryShellRows {
protected:
    ~MainLibraryShell() = default;
};
