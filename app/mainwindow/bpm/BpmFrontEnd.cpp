/*
 * Carries out hand edits, rescans and resets of track tempos. Library row, deck and file requests
 * are narrowed down to a track id and meet in EditTrack, which asks for refusals, runs the dialog
 * and passes the result on to the database, the item, the decks and the list. A file without a
 * library track skips that path and reaches the database alone. Register binds the entry points as
 * handlers that capture this, so the object has to live as long as the table may call them.
 */
#include "BpmFrontEnd.h"

#include <cstdint>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, with the modifier bits.
constexpr uint32_t kAltBit = 0x00080000;

bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

void BpmFrontEnd::EditTrack(int id, BpmDialogParent parent)
{
    std::string path;
    double bpm = 0;
    int offset = 0;
    // A lookup that found nothing hands in -1 and ends here quietly. TrackTempo also fills in the
    // values the dialog opens with.
    if (id < 0 || !m_tracks.TrackTempo(id, path, bpm, offset))
        return;
    // The same track can be on both decks, so each is asked about; the first refusal ends the
    // edit.
    for (int deck = 0; deck < 2; ++deck)
        if (m_tracks.LoadedTrack(deck) == id && m_window.RefusesUnsafeDeck(deck))
            return;
    if (m_window.RefusesWhileAutoplay() || !m_window.RunEditDialog(parent, path, bpm, offset))
        return;
    // The dialog ran a loop: the track may have gone or moved meanwhile.
    const int edited = m_tracks.TrackAt(path);
    // Stored by path before the check on edited, so the user's value is kept even when the track
    // left the library during the dialog. With bpm 0.5 and offset 300 the database gets both as
    // entered, the item gets 0.5 and 0, and the decks are left alone.
    m_tempos.StoreUserTempo(path, bpm, offset);
    m_tempos.Unqueue(path);
    if (edited < 0)
        return;
    // No tempo, or one too slow to beat: no grid either.
    if (bpm <= 1)
        offset = 0;
    m_tempos.SetTempo(edited, bpm, offset);
    if (bpm > 1)
        m_tempos.ApplyToDecks(path, bpm, offset);
    m_tempos.ShowTempo(edited, bpm, false);
}

void BpmFrontEnd::EditSelectedTrack()
{
    if (const int id = m_tracks.SelectedTrack(); id >= 0)
        EditTrack(id, BpmDialogParent::kLibraryWindow);
}

void BpmFrontEnd::EditDeckTrack(int deck, BpmDialogParent parent)
{
    if (IsDeck(deck))
        EditTrack(m_tracks.DeckTrack(deck), parent);
}

void BpmFrontEnd::EditFile()
{
    std::string path;
    if (!m_window.ChooseTrackFile(path))
        return;
    // A library track is edited as its row is: a converted one keeps its
    // tempo under its copy's path, not under the file chosen here.
    if (const int id = m_tracks.FileTrack(path); id >= 0) {
        EditTrack(id, BpmDialogParent::kMainWindow);
        return;
    }
    double bpm = 0;
    int offset = 0;
    if (!m_tempos.StoredTempo(path, bpm, offset)) {
        bpm = 0;
        offset = 0;
    }
    if (m_window.RunEditDialog(BpmDialogParent::kMainWindow, path, bpm, offset))
        m_tempos.StoreUserTempo(path, bpm, offset);
}

void BpmFrontEnd::ScanSelectedTracks()
{
    // Both answers are read once for the whole run. Without a kept choice, remove is overwritten
    // by the user's answer before its first use.
    bool asked = m_window.StoredResultsChoiceKept();
    bool remove = m_window.KeptChoiceDeletes();
    for (int id : m_tracks.SelectedTracks()) {
        const std::string scanPath = m_scanning.ScanPath(id);
        // The question waits for the first stored result: when only the second and third of three
        // tracks have one, the first is rescanned unasked and the third reuses the second's
        // answer.
        if (m_scanning.HasStoredResult(scanPath)) {
            // One question for the whole selection.
            if (!asked) {
                bool dontAskAgain = false;
                remove = m_window.AskDeleteStoredResults(dontAskAgain);
                asked = true;
                if (dontAskAgain)
                    m_window.KeepStoredResultsChoice(remove);
            }
            // Has to come before Rescan, which would otherwise apply the old stored result at once
            // instead of analysing again.
            if (remove)
                m_scanning.ForgetStoredResult(id, scanPath);
        }
        m_scanning.Rescan(id);
    }
}

void BpmFrontEnd::ResetSelectedTracks()
{
    for (int id : m_tracks.SelectedTracks()) {
        std::string path;
        double bpm = 0;
        int offset = 0;
        if (!m_tracks.TrackTempo(id, path, bpm, offset))
            continue;
        // Without a detected tempo the item and its row stay as they are, yet the user mark is
        // still cleared below.
        if (m_tempos.DetectedTempo(path, bpm, offset)) {
            m_tempos.SetTempo(id, bpm, offset);
            m_tempos.ShowTempo(id, bpm, true);
        }
        m_tempos.ClearUserMark(path);
    }
}

// Each later registration stands to the left of "&& all", so it runs even after an earlier
// refusal; one refused row doesn't keep the others out, but the result stays false.
bool BpmFrontEnd::Register(CommandTable& table)
{
    DeckPairRows deck;
    deck.idA = MainCommand::kCmdEditDeckBpmA;
    deck.idB = MainCommand::kCmdEditDeckBpmB;
    deck.owner = kOwner;
    deck.handler = [this](int d, int) { EditDeckTrack(d, BpmDialogParent::kMainWindow); };
    deck.enabled = [](const MenuSnapshot& s, int d) { return s.Provides(MainRole::kBPM) && DeckTrackItemEnabled(s, d); };
    deck.defaultKeys[0] = 'E';
    deck.defaultKeys[1] = kAltBit | 'E';
    bool all = table.Register(deck);

    CommandRow selected;
    selected.id = MainCommand::kCmdEditSelectedTrackBpm;
    selected.owner = kOwner;
    selected.handler = [this](int) { EditSelectedTrack(); };
    selected.enabled = [](const MenuSnapshot& s) {
        return s.Provides(MainRole::kLibraryTools) && s.selectedCount == 1 && s.selectedFileExists;
    };
    all = table.Register(std::move(selected)) && all;

    // No enabled test is set, which the table reports as enabled: choosing a file needs no
    // selection.
    CommandRow file;
    file.id = MainCommand::kCmdEditTrackBPM;
    file.owner = kOwner;
    file.handler = [this](int) { EditFile(); };
    all = table.Register(std::move(file)) && all;

    const auto anySelected = [](const MenuSnapshot& s) {
        return s.Provides(MainRole::kLibraryTools) && s.selectedCount > 0;
    };
    CommandRow scan;
    scan.id = MainCommand::kCmdScanTracksBpm;
    scan.owner = kOwner;
    scan.handler = [this](int) { ScanSelectedTracks(); };
    scan.enabled = anySelected;
    all = table.Register(std::move(scan)) && all;

    CommandRow reset;
    reset.id = MainCommand::kCmdResetTracksBpm;
    reset.owner = kOwner;
    reset.handler = [this](int) { ResetSelectedTracks(); };
    reset.enabled = anySelected;
    all = table.Register(std::move(reset)) && all;

    // The deck panel's request, over the library's window while that floats.
    all = table.RegisterMessage(MainCommand::kMessageEditDeckBpm, kOwner,
                                [this](long a, long) {
                                    // Tested as a long before narrowing: where long has 64 bits,
                                    // 4294967296 would become 0 as an int and pass for deck A.
                                    if (IsDeck(a))
                                        EditDeckTrack(int(a), BpmDialogParent::kLibraryWindow);
                                }) &&
          all;
    return all;
}
