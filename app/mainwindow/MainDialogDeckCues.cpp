// What the deck cues feature (cues/) asks of the main window besides the
// console: a changed cue point shown and kept, the cue points and loop
// lengths kept in the track's library item (so they come back with the
// track), and the running loop saved as a sound clip.
#include "MainDialog.h"
#include "MainSampleList.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "LWaveFile.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LProgressDialog.h"

namespace {

// Label and pattern form a pair, each ended by a zero byte, and an empty entry closes the list.
// Code that treats this as an ordinary C string sees the label alone.
const char kSampleFilter[] = "Vorn DJ Sample (*.wav)\0*.wav\0\0";
constexpr const char* kSampleFolderSetting = "LoadSamplesFromFolder";

bool IsDeck(int deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

// Shows the changed cue point on the panel first, then stores it in the library item, then renews
// the menu texts. A deck without an engine or a panel is left alone entirely.
void MainDialog::CuePointChanged(int deck, unsigned long n)
{
    DJDeck* engineDeck = EngineDeck(deck);
    DJDeckGUI* panel = DeckPanel(deck);
    // Both lookups give null for a deck other than 0 or 1, so this check also guards the
    // loadedItem[deck] index below.
    if (engineDeck == nullptr || panel == nullptr)
        return;
    panel->CmUpdateCuePoint(int(n));
    SaveCuePoint(int(m_commandState.loadedItem[deck]), *engineDeck, n); // checked against the deck's track
    RefreshCueMenuTexts(deck);
}

// Returns false when the dialog gives no file, and writes path only on success, so the caller's
// string stays as it was after a cancel.
bool MainDialog::BrowseLoopSavePath(std::string& path)
{
    char folder[kMaxPathBytes] = "";
    _LUserSettingGetString("Settings", kSampleFolderSetting, "", folder);
    // With no remembered folder the dialog starts in the user's music folder.
    if (folder[0] == 0)
        LFile::GetUserMusicFolder(folder);
    char chosen[kMaxPathBytes] = "";
    if (!LFile::BrowseSaveFilePathOverwrite(this, chosen, kSaveLoopTitle, folder, kSampleFilter, "wav"))
        return false;
    path = chosen;
    return true;
}

LProcessResult MainDialog::RunLoopSaveJob(LPRSourceToSink& job)
{
    LProcessDialog<LPRSourceToSink> dialog(kSaveLoopProgress, job);
    // A dialog that cannot open counts as a failure, not as a stop by the user, so CmSaveDeckLoop
    // tells the user about it.
    if (!dialog.Open(this))
        return kProcessFailed;
    return dialog.result;
}

LProcessResult MainDialog::SaveDeckLoopToFile(DJDeck& deck, const char* path)
{
    // The file appears under its name only when it is whole: a stopped or
    // failed copy leaves nothing behind.
    const std::string partial = std::string(path) + ".part";
    LWaveFileFormat format;
    // Plain PCM. The derived fields must agree with the basic ones: 2 channels of 16 bits make a
    // block of 4 bytes, and 44100 blocks a second make 176400 bytes.
    format.formatTag = 1;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.avgBytesPerSec = 176400;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    format.extraSize = 0;
    LPRSourceToSink job;
    job.statusText = kSaveLoopProgress;
    job.source = deck.OpenSaveLoopSource();
    job.sink = LWaveFile::OpenSink(partial.c_str(), format);
    LProcessResult result = kProcessFailed;
    if (!job.source.Error() && !job.sink.Error())
        result = RunLoopSaveJob(job);
    // Read while the sink is still open, because Close gives the handle up. A copy that reports
    // itself done although its sink has an error is turned into a failure below.
    const bool written = !job.sink.Error();
    // The last handles finish the file.
    job.sink.Close();
    job.source.Close();
    if (result == kProcessDone && !written)
        result = kProcessFailed;
    // Renaming comes after both handles are closed. The partial name is the final path plus
    // ".part", so both lie in the same folder and the rename does not cross file systems.
    if (result == kProcessDone && !LAtomicFileWriter::SyncAndRename(partial.c_str(), path))
        result = kProcessFailed;
    // Also reached when the rename itself failed, so the partial file is removed on every path
    // that does not end in success.
    if (result != kProcessDone)
        unlink(partial.c_str());
    return result;
}

void MainDialog::CmSaveDeckLoop(int deck)
{
    DJDeck* engineDeck = EngineDeck(deck);
    if (engineDeck == nullptr || !engineDeck->IsLoaded())
        return;
    std::string path;
    if (!BrowseLoopSavePath(path) || path.empty())
        return;
    char folder[kMaxPathBytes] = "";
    LFile::_GetFolderFromPath(folder, path.c_str());
    // Remembered before the copy runs, so the next dialog opens in this folder even if the save
    // fails or is stopped.
    LUserSettingSetString("Settings", kSampleFolderSetting, folder);
    const LProcessResult result = SaveDeckLoopToFile(*engineDeck, path.c_str());
    if (result == kProcessFailed) {
        LAlert alert(this, kSaveLoopFailedText, kSaveLoopFailedTitle);
        RunAlert(alert);
        return;
    }
    // A result that is neither done nor failed ends quietly: no alert and no new clip.
    if (result != kProcessDone)
        return;
    // A clip target, when one is set, takes the clip in place of the console's own list. Otherwise
    // the pads are redrawn only if the list reports that it took the file.
    if (m_deck.clipTarget != nullptr) {
        m_deck.clipTarget->AddClip(path.c_str());
    } else if (m_cmdConsole->GetSoundClips().Add(path.c_str())) {
        GetSampleList().EvClipGUIUpdate();
    }
}

void MainDialog::SaveCuePoint(int itemId, DJDeck& deck, unsigned long n)
{
    // A deck's cue point belongs to the track in the deck, whatever id the
    // caller still holds.
    const int position = int(deck.GetPosition());
    // The address is compared as well as the position, because a deck outside the console can
    // carry position 0 or 1 too. For such a deck the caller's itemId decides.
    const bool consoleDeck = IsDeck(position) && EngineDeck(position) == &deck;
    LPlayItem* item = consoleDeck ? DeckLibraryItem(position, "its cue point was") : LibraryItemById(itemId);
    const VCuePoint* cue = deck.GetCuePoint(n);
    if (item == nullptr || cue == nullptr)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", "cuemarkpos", int(n));
    const long long length = deck.GetTrackSource().GetEndSample();
    // The sample position is derived from the fraction: 0.25 of a 1000000 sample track is stored
    // as 250000, and a cue point that is not set as -1. The product is formed in double, before
    // the cast to int.
    item->Attributes().SetInt(name, cue->position == VCuePoint::kNotSet ? -1 : int(double(length) * cue->fraction));
    std::snprintf(name, sizeof name, "%s%d", "cuemarkfraction", int(n));
    char fraction[64];
    // Six decimals are kept, so 0.25 becomes "0.250000".
    std::snprintf(fraction, sizeof fraction, "%f", cue->fraction);
    item->Attributes().SetString(name, fraction);
}

void MainDialog::SaveDeckCueBeatLoop(int itemId, unsigned long n, int value)
{
    LPlayItem* item = LibraryItemById(itemId);
    if (item == nullptr)
        return;
    char name[32];
    // One attribute for each cue point, for example "cuepointbeatloop3" for n = 3.
    std::snprintf(name, sizeof name, "%s%zu", "cuepointbeatloop", size_t(n));
    item->Attributes().SetInt(name, value);
}

void MainDialog::UpdateAllCuePoints(int itemId)
{
    LPlayItem* item = LibraryItemById(itemId);
    if (item == nullptr)
        return;
    for (int deck = 0; deck < 2; ++deck) {
        // LibraryItemById has already refused negative ids, so the -1 of an empty deck cannot
        // match here. The loop goes on after a match because both decks may hold the same item.
        if (m_commandState.loadedItem[deck] != itemId)
            continue;
        if (DJDeckGUI* panel = DeckPanel(deck))
            panel->CmLoadAllCuePoints(item->Attributes().ToTable());
        RefreshCueMenuTexts(deck);
    }
}
