/*
 * Carries the library's commands on to the window's shell, most of them as a single forwarded
 * call. The list panel is asked for anew at each use, since either the docked or the floating one
 * may be showing. Only the play count of a track without a row and the tally of missing files work
 * on the library's items here. Messages go to the status port, and the question about playing goes
 * to Safe Live Mode.
 */
#include "MainLibraryFeature.h"

#include <cstdint>
#include <cstring>

#include "MainLibraryShell.h"
#include "MainShellPorts.h"
#include "SafeLiveMode.h"

#include "LPlayList.h"
#include "VAudioLibraryGui.h"
#include "VLibraryRows.h"

#include "LDragDropHandler.h"
#include "LListView.h"

void MainLibraryFeature::AddFiles()
{
    m_shell.CmBrowseLoadFiles();
}

void MainLibraryFeature::AddFolder()
{
    m_shell.CmBrowseLoadFolder();
}

void MainLibraryFeature::ImportCD()
{
    m_shell.CmAddCD();
}

void MainLibraryFeature::AddPlaylist()
{
    m_shell.CmBrowseLoadPlaylist();
}

void MainLibraryFeature::ImportITunes()
{
    m_shell.CmBrowseItunesPlaylists();
}

void MainLibraryFeature::Export()
{
    m_shell.CmExportAudioPlaylist();
}

// The record comes through the port untyped, so files must point to an LDroppedFileData; null adds
// nothing.
void MainLibraryFeature::AddDropped(const void* files)
{
    // The sender's record, changed by nobody but the add.
    if (files != nullptr)
        m_shell.EvFilesDroppedOnPlaylist(*static_cast<LDroppedFileData*>(const_cast<void*>(files)));
}

long MainLibraryFeature::FirstSelectedRow() const
{
    return m_shell.FirstSelectedLibraryRow();
}

void MainLibraryFeature::RemoveSelected()
{
    m_shell.CmRemoveSelectedPlaylistFiles();
}

void MainLibraryFeature::RemoveAll()
{
    m_shell.CmClearFiles();
}

void MainLibraryFeature::EditComment(long row)
{
    m_shell.CmLVEditCommentWithDialog(m_shell.GetVisibleLibraryGui(), int(row));
}

void MainLibraryFeature::EditPlayCount(long row)
{
    m_shell.CmLVEditPlaycountWithDialog(m_shell.GetVisibleLibraryGui(), int(row));
}

void MainLibraryFeature::OpenTrackLocation()
{
    m_shell.CmOpenTrackLocation();
}

void MainLibraryFeature::ChooseFilePaths()
{
    m_shell.CmResolveSelectedLibraryPaths();
}

void MainLibraryFeature::ShowContextMenu()
{
    m_shell.CmContextMenu();
}

void MainLibraryFeature::SetComment(long row, const char* text)
{
    m_shell.CmSetTrackComment(int(row), text);
}

void MainLibraryFeature::SetPlayCount(long row, const char* text)
{
    m_shell.CmSetTrackPlaycount(int(row), text);
}

long MainLibraryFeature::DeckItem(int deck)
{
    // The text completes the shell's message about what was not saved when the deck's track has
    // left the library.
    return m_shell.DeckLibraryId(deck, "its play count was");
}

long MainLibraryFeature::RowOfItem(long item) const
{
    // Rows belong to the list in use, so the result holds for that list alone; without a list it
    // is -1.
    const LListView* list = m_shell.GetVisibleLibraryGui().GetList();
    return list != nullptr ? list->FindItemData(uint32_t(item)) : -1;
}

void MainLibraryFeature::CountRowPlay(long row)
{
    m_shell.IncreasePlayCount(int(row));
}

void MainLibraryFeature::CountHiddenPlay(long item)
{
    // Works on the library item itself and so needs no row. A missing attribute is read as "0",
    // and an item that is not found is skipped.
    if (LPlayItem* track = m_shell.GetAudioLibrary().FindByOrder(int(item)))
        track->Attributes().SetInt("playtimes",
                                   libraryrows::NextPlayCount(track->Attributes().GetParm("playtimes", "0")));
}

void MainLibraryFeature::MoveRows(long from, long to)
{
    m_shell.MoveAudioPlaylistItems(int(from), int(to));
}

void MainLibraryFeature::Refresh()
{
    m_shell.RefreshAudioLibrary();
}

void MainLibraryFeature::SortCompleted()
{
    m_shell.CmAudioSortCompleted();
}

LibraryFileCheck MainLibraryFeature::CheckFiles()
{
    LPlayList& library = m_shell.GetAudioLibrary();
    // Check and refresh come before the loop, so the count reads the attributes as they leave
    // them.
    m_shell.CheckPlaylistFilesValid(library);
    m_shell.RefreshAudioLibrary();
    LibraryFileCheck found;
    for (const LPlayItem* item = library.GetFirst(); item; item = item->next) {
        ++found.tracks;
        // An item without the mark counts as present: of three tracks marked "1", "0" and not at
        // all, tracks is 3 and missing is 1.
        if (std::strcmp(item->Attributes().GetParm("filepathvalid", "1"), "0") == 0)
            ++found.missing;
    }
    return found;
}

void MainLibraryFeature::Tell(const std::string& text, const char* cause)
{
    m_status.TellInInfoBar(text, cause);
}

bool MainLibraryFeature::RefusesWhilePlaying()
{
    return m_safeLive.RefusesWhilePlaying();
}
