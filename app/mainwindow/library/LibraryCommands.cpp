/*
 * Turns the library's menu commands and the list panel's messages into calls on the interfaces
 * handed to the constructor. Register ties each command id to a handler, a test of the menu
 * snapshot that enables it, and a default key. Most handlers forward straight to one interface;
 * clearing, counting a play and checking files decide something first. The snapshot tests decide
 * only what is enabled, and the handlers do not repeat them.
 */
#include "LibraryCommands.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character or the special key's code (top byte),
// with the modifier bits.
constexpr uint32_t kCtrlBit = 0x00010000, kBackSpaceKey = uint32_t(0x33) << 24;

bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

// The library's items need its owner; most need tracks, or a selection.
bool Library(const MenuSnapshot& s)
{
    return s.Provides(MainRole::kLibrary);
}

bool AnyTrack(const MenuSnapshot& s)
{
    // The owner is tested before the count, here and in the two tests below, so a count in the
    // snapshot enables nothing while the library has no owner.
    return Library(s) && s.libraryCount > 0;
}

bool AnySelected(const MenuSnapshot& s)
{
    return Library(s) && s.selectedCount > 0;
}

bool OneSelected(const MenuSnapshot& s)
{
    // Exactly one, since the command opens the place of a single track: two selected rows disable
    // it just as none does.
    return Library(s) && s.selectedCount == 1;
}

} // namespace

void LibraryCommands::ClearFiles()
{
    // The question has a side effect: a refusal shows the tip itself, so nothing more is said
    // here, and it should be asked only when the list is really about to be cleared.
    if (!m_safeLive.RefusesWhilePlaying())
        m_edits.RemoveAll();
}

void LibraryCommands::EditComment()
{
    // The first selected row is where the dialog opens, not the limit of the edit. AnySelected
    // enables the command because FirstSelectedRow gives -1 without a selection.
    m_edits.EditComment(m_edits.FirstSelectedRow());
}

void LibraryCommands::EditPlayCount()
{
    m_edits.EditPlayCount(m_edits.FirstSelectedRow());
}

void LibraryCommands::CountPlay(int deck)
{
    if (!IsDeck(deck))
        return;
    const long item = m_plays.DeckItem(deck);
    // Item 0 is a real item, so only negative values mean that the deck has no library track.
    if (item < 0)
        return;
    // The search can hide a track that is still in the library. If item 42 is shown in row 3, the
    // play is counted through row 3; if RowOfItem gives -1, it goes to item 42 alone, so the count
    // does not depend on what the list shows.
    if (const long row = m_plays.RowOfItem(item); row >= 0)
        m_plays.CountRowPlay(row);
    else
        m_plays.CountHiddenPlay(item);
}

void LibraryCommands::ValidateFiles()
{
    // Said either way: a check that finds everything must not look like one
    // that did nothing.
    m_files.Tell(FileCheckText(m_files.CheckFiles()), kFilesCheckedCause);
}

std::string LibraryCommands::FileCheckText(const LibraryFileCheck& found)
{
    const std::string tracks = std::to_string(found.tracks);
    if (found.missing <= 0)
        return "All " + tracks + (found.tracks == 1 ? " track in the audio library was found."
                                                    : " tracks in the audio library were found.");
    // The verb and the pronoun follow the number missing, while "tracks" stays plural for the
    // total: 1 missing of 12 gives "1 of 12 tracks in the audio library was not found; it is
    // marked in the list."
    const bool one = found.missing == 1;
    return std::to_string(found.missing) + " of " + tracks + " tracks in the audio library " +
           (one ? "was" : "were") + " not found; " + (one ? "it is" : "they are") + " marked in the list.";
}

bool LibraryCommands::Register(CommandTable& table)
{
    struct Row {
        int id;
        std::function<void()> action;
        std::function<bool(const MenuSnapshot&)> enabled;
        uint32_t key;
    };
    const Row rows[] = {
        { MainCommand::kCmdAddMusicFiles, [this] { m_imports.AddFiles(); }, Library, kCtrlBit | 'O' },
        { MainCommand::kCmdAddMusicFolder, [this] { m_imports.AddFolder(); }, Library, 0 },
        { MainCommand::kCmdImportCD, [this] { m_imports.ImportCD(); },
          [](const MenuSnapshot& s) { return s.Provides(MainRole::kCD); }, 0 },
        { MainCommand::kCmdAddPlaylist, [this] { m_imports.AddPlaylist(); }, Library, 0 },
        { MainCommand::kCmdImportITunes, [this] { m_imports.ImportITunes(); }, Library, 0 },
        { MainCommand::kCmdExportLibrary, [this] { m_imports.Export(); }, AnyTrack, 0 },
        { MainCommand::kCmdRemoveFiles, [this] { m_edits.RemoveSelected(); }, AnySelected, kBackSpaceKey },
        { MainCommand::kCmdClearFiles, [this] { ClearFiles(); }, AnyTrack, 0 },
        { MainCommand::kCmdEditComment, [this] { EditComment(); }, AnySelected, 0 },
        { MainCommand::kCmdEditPlayCount, [this] { EditPlayCount(); }, AnySelected, 0 },
        { MainCommand::kCmdOpenTrackLocation, [this] { m_edits.OpenTrackLocation(); }, OneSelected, 0 },
        { MainCommand::kCmdValidatePlaylist, [this] { ValidateFiles(); }, Library, 0 },
        { MainCommand::kCmdSetTrackFilePaths, [this] { m_edits.ChooseFilePaths(); }, AnySelected, 0 },
        // The list's context menu is the window's own: always there.
        { MainCommand::kContextMenu, [this] { m_edits.ShowContextMenu(); }, nullptr, 0 },
    };
    bool all = true;
    for (const Row& r : rows) {
        CommandRow row;
        row.id = r.id;
        row.owner = kOwner;
        // The action is copied into the handler, because rows ends with this call and the handler
        // runs later. The int that the table passes is not used by these commands.
        row.handler = [action = r.action](int) { action(); };
        row.enabled = r.enabled;
        row.defaultKey = r.key;
        // Register stands to the left of &&, so a refused row does not keep the later ones from
        // being registered, yet all stays false from then on.
        all = table.Register(std::move(row)) && all;
    }

    // The list panel's messages; the texts and the drop record are the
    // sender's, read during the call only.
    auto text = [](long b) { return reinterpret_cast<const char*>(b); };
    const struct {
        int message;
        std::function<void(long a, long b)> handler;
    } messages[] = {
        { MainCommand::kMessageTrackComment, [this, text](long a, long b) { m_rows.SetComment(a, text(b)); } },
        { MainCommand::kMessageTrackPlayCount, [this, text](long a, long b) { m_rows.SetPlayCount(a, text(b)); } },
        // A play counted for a deck only: any other value names no track.
        { MainCommand::kMessageCountPlay,
          [this](long a, long) {
              // Tested as a long before it is narrowed to int, so that a value too wide for int
              // cannot turn into deck 0 or 1.
              if (IsDeck(a))
                  CountPlay(int(a));
          } },
        { MainCommand::kMessageMoveLibraryRows, [this](long a, long b) { m_rows.MoveRows(a, b); } },
        { MainCommand::kMessageFilesDroppedOnLibrary,
          [this](long a, long) {
              // Here a, not b, carries the address of the drop record; 0 means there is none to
              // read.
              if (a != 0)
                  m_imports.AddDropped(reinterpret_cast<const void*>(a));
          } },
        { MainCommand::kMessageLibrarySearchChanged, [this](long, long) { m_rows.Refresh(); } },
        { MainCommand::kMessageLibrarySortCompleted, [this](long, long) { m_rows.SortCompleted(); } },
    };
    for (const auto& m : messages)
        all = table.RegisterMessage(m.message, kOwner, m.handler) && all;
    return all;
}
