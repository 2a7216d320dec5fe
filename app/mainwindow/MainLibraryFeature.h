/*
 * One object implements all six ports that the library commands are built on and hands itself to
 * LibraryCommands once for each. What comes in through those ports is passed to the shell, the
 * status or Safe Live Mode. These three are held by reference and not owned, so they must outlive
 * this object.
 */
#pragma once
// The audio library's commands over the window: its ports reach the shell's
// library, its list panel and the jobs the shell carries out, Safe Live Mode
// and the info bar.

#include "LibraryCommands.h"

class MainLibraryShell;
class SafeLiveMode;
class ShellStatus;

class MainLibraryFeature final : public LibraryImports,
                                 public LibraryEdits,
                                 public LibraryRows,
                                 public LibraryPlayCounts,
                                 public LibraryFiles,
                                 public LibrarySafeLive {
public:
    MainLibraryFeature(MainLibraryShell& shell, ShellStatus& status, SafeLiveMode& safeLive)
        : m_shell(shell), m_status(status), m_safeLive(safeLive), m_feature(*this, *this, *this, *this, *this, *this)
    {
    }
    // A copy would take over an m_feature that was built on the original's ports, so copying is
    // ruled out.
    MainLibraryFeature(const MainLibraryFeature&) = delete;
    MainLibraryFeature& operator=(const MainLibraryFeature&) = delete;

    LibraryCommands& Feature() { return m_feature; }

    void AddFiles() override;
    void AddFolder() override;
    void ImportCD() override;
    void AddPlaylist() override;
    void ImportITunes() override;
    void Export() override;
    void AddDropped(const void* files) override;

    long FirstSelectedRow() const override;
    void RemoveSelected() override;
    void RemoveAll() override;
    void EditComment(long row) override;
    void EditPlayCount(long row) override;
    void OpenTrackLocation() override;
    void ChooseFilePaths() override;
    void ShowContextMenu() override;

    void SetComment(long row, const char* text) override;
    void SetPlayCount(long row, const char* text) override;
    void MoveRows(long from, long to) override;
    void Refresh() override;
    void SortCompleted() override;

    long DeckItem(int deck) override;
    long RowOfItem(long item) const override;
    void CountRowPlay(long row) override;
    void CountHiddenPlay(long item) override;

    LibraryFileCheck CheckFiles() override;
    void Tell(const std::string& text, const char* cause) override;

    bool RefusesWhilePlaying() override;

private:
    MainLibraryShell& m_shell;
    ShellStatus& m_status;
    SafeLiveMode& m_safeLive;
    // Declared last, so the references above are bound before LibraryCommands is given *this, and
    // still there while it is destroyed.
    LibraryCommands m_feature;
};
