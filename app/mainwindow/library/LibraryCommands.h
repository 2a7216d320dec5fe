#pragma once
// The audio library's commands: adding and importing tracks (files, a
// folder, an audio CD, a playlist, an iTunes playlist, files dropped on the
// list), exporting the list, removing and clearing tracks (clearing refused
// by Safe Live Mode while a deck plays), the comment and play count dialogs
// of the first selected row, a track's folder, the check of every track's
// file (told in the info bar either way), new paths for the selected tracks
// and the list's context menu; its command rows and the list panel's
// messages. A row is the list's row as shown, from 0.

#include <string>

class CommandTable;

// The jobs that add to the library or write it out; each asks the user what
// it needs and reports what it did.
class LibraryImports {
public:
    virtual ~LibraryImports() = default;
    virtual void AddFiles() = 0;
    virtual void AddFolder() = 0;
    virtual void ImportCD() = 0;
    virtual void AddPlaylist() = 0;
    virtual void ImportITunes() = 0;
    virtual void Export() = 0;
    // Files dropped on the list (the sender's drop record).
    virtual void AddDropped(const void* files) = 0;
};

// The list's edits of its selection, each with the dialog it needs.
class LibraryEdits {
public:
    virtual ~LibraryEdits() = default;
    // The first selected row; -1 for none.
    virtual long FirstSelectedRow() const = 0;
    virtual void RemoveSelected() = 0;
    virtual void RemoveAll() = 0;
    // The dialogs open on row; what they take goes to every selected row.
    virtual void EditComment(long row) = 0;
    virtual void EditPlayCount(long row) = 0;
    virtual void OpenTrackLocation() = 0;
    // A new file chosen for each selected track, then the list again.
    virtual void ChooseFilePaths() = 0;
    virtual void ShowContextMenu() = 0;
};

// The list's rows as its panel and the decks change them.
class LibraryRows {
public:
    virtual ~LibraryRows() = default;
    virtual void SetComment(long row, const char* text) = 0;
    // A text that is no nonnegative number keeps the count and says so.
    virtual void SetPlayCount(long row, const char* text) = 0;
    // The rows dragged to another place in the list.
    virtual void MoveRows(long from, long to) = 0;
    // The list shown again (after its search changed).
    virtual void Refresh() = 0;
    virtual void SortCompleted() = 0;
};

// A deck's play counted on its library track.
class LibraryPlayCounts {
public:
    virtual ~LibraryPlayCounts() = default;
    // The library item the deck plays; -1 for none (the window tells once
    // when the deck's track left the library).
    virtual long DeckItem(int deck) = 0;
    // The list's row that shows item; -1 when the search hides it.
    virtual long RowOfItem(long item) const = 0;
    // One more play, on the row and its item, or on the hidden item alone.
    virtual void CountRowPlay(long row) = 0;
    virtual void CountHiddenPlay(long item) = 0;
};

// What a check of the tracks' files found.
struct LibraryFileCheck {
    int tracks = 0;
    int missing = 0;
};

// The tracks' files and the info bar that tells about them.
class LibraryFiles {
public:
    virtual ~LibraryFiles() = default;
    // Marks every track whose file is missing, shows the marks, and counts.
    virtual LibraryFileCheck CheckFiles() = 0;
    virtual void Tell(const std::string& text, const char* cause) = 0;
};

// Safe Live Mode as clearing the list meets it.
class LibrarySafeLive {
public:
    virtual ~LibrarySafeLive() = default;
    // True (the tip shown) when the mode is on and a deck plays.
    virtual bool RefusesWhilePlaying() = 0;
};

class LibraryCommands {
public:
    static constexpr const char* kOwner = "audio library";
    // The info bar's cause of the file check's note: one note per check.
    static constexpr const char* kFilesCheckedCause = "library files checked";

    LibraryCommands(LibraryImports& imports, LibraryEdits& edits, LibraryRows& rows, LibraryPlayCounts& plays,
                    LibraryFiles& files, LibrarySafeLive& safeLive)
        : m_imports(imports), m_edits(edits), m_rows(rows), m_plays(plays), m_files(files), m_safeLive(safeLive)
    {
    }

    // Every track, unless Safe Live Mode refuses it.
    void ClearFiles();
    void EditComment();
    void EditPlayCount();
    // One more play of the deck's library track, shown or hidden by the
    // search; nothing for a deck without one.
    void CountPlay(int deck);
    // Checks every track's file and tells what it found.
    void ValidateFiles();
    // What the info bar says after a check.
    static std::string FileCheckText(const LibraryFileCheck& found);

    // The library's commands and the list panel's messages. False when the
    // table refused one.
    bool Register(CommandTable& table);

private:
    LibraryImports& m_imports;
    LibraryEdits& m_edits;
    LibraryRows& m_rows;
    LibraryPlayCounts& m_plays;
    LibraryFiles& m_files;
    LibrarySafeLive& m_safeLive;
};
