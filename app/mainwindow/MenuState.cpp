#include "MenuState.h"

#include <cstdio>

#include "MainMenuTable.h"

#include "LSoundTime.h"

namespace {

// Enabled states by deck: the id of deck A, deck B's is given beside it.
struct DeckPair {
    int a, b;
};
constexpr DeckPair kPlayPause = { 1433, 1434 }, kJumpToStart = { 1509, 1510 }, kEditBpm = { 1515, 1516 },
                   kSync = { 1497, 1498 }, kLoopTrack = { 1218, 1233 }, kSaveLoop = { 1557, 1558 },
                   kIncreaseLoop = { 1219, 1234 }, kDecreaseLoop = { 1220, 1235 }, kEditPan = { 1551, 1552 },
                   kClearDeck = { 1527, 1528 }, kFreestyle = { 1533, 1534 }, kVinyl = { 1539, 1540 },
                   kHeadphones = { 1503, 1504 }, kPan = { 1545, 1546 }, kCueLock = { 1495, 1496 },
                   kFirstCue = { 1439, 1447 }, kFirstCueLoop = { 1455, 1463 }, kVolumeUp = { 1570, 1571 },
                   kVolumeDown = { 1576, 1577 }, kFirstLength = { 1471, 1483 };

int Of(DeckPair pair, int deck)
{
    return deck == 0 ? pair.a : pair.b;
}

constexpr double kLongestLoopBeats = 32, kShortestLoopBeats = 0.125;

} // namespace

void MenuState::Compute(const MenuSnapshot& s)
{
    // Every id its owner can carry out starts enabled; the rules below only
    // take items away.
    for (int id = kFirstId; id <= kLastId; ++id) {
        MainRole owner;
        enabled[id - kFirstId] = FindMainCommand(id, owner) && s.Provides(owner) ? 1 : 0;
        checked[id - kFirstId] = -1;
    }
    const long n = s.libraryCount, selected = s.selectedCount;
    SetEnabled(1370, n > 0);
    SetEnabled(1873, s.autoplayMode == 2);
    for (int id : { 1411, 1412, 1746, 1747, 1863, 1418, 1419, 1406 })
        SetEnabled(id, selected > 0);
    for (int id : { 1869, 1867, 1868 })
        SetEnabled(id, selected > 0 && s.feedTo);
    SetEnabled(1432, selected == 1);
    SetEnabled(1427, selected == 1);
    SetEnabled(1866, selected > 0 && s.selectedCacheable);
    SetEnabled(1417, selected == 1 && s.selectedFileExists);
    SetEnabled(1408, n > 0);
    SetEnabled(1407, n > 0);
    SetEnabled(1692, s.selectedPads > 0);
    SetEnabled(1409, s.clipCount > 0);
    SetEnabled(1399, s.clipCount > 0);
    SetEnabled(1398, s.clipCount < 32);
    SetEnabled(1804, s.selectedClipFileExists);
    SetEnabled(1806, s.selectedClipFileExists);
    SetEnabled(1805, s.selectedClipFileExists && !s.selectedClipPlaying);

    for (int d = 0; d < 2; ++d) {
        const MenuSnapshot::Deck& deck = s.deck[d];
        const bool manual = s.autoplayMode != 2;
        // What the window does on the panel or the engine deck itself.
        for (DeckPair pair : { kFreestyle, kVinyl, kHeadphones, kJumpToStart, kVolumeUp, kVolumeDown })
            SetEnabled(Of(pair, d), deck.attached);
        for (int i = 0; i < MainCommand::kLoopLengths; ++i)
            SetEnabled(Of(kFirstLength, d) + i, deck.attached);
        for (DeckPair pair : { kPlayPause, kJumpToStart, kEditBpm, kSync })
            SetEnabled(Of(pair, d), deck.loaded);
        for (int i = 0; i < 8; ++i) {
            const bool shown = (deck.shownCueColumns >> i & 1u) != 0;
            SetEnabled(Of(kFirstCue, d) + i, deck.loaded && shown);
            SetEnabled(Of(kFirstCueLoop, d) + i, deck.loaded && shown);
        }
        SetEnabled(Of(kLoopTrack, d), deck.loaded && manual);
        SetEnabled(Of(kSaveLoop, d), deck.loaded && deck.panelLooping);
        SetEnabled(Of(kIncreaseLoop, d),
                   deck.loaded && deck.loopApplied && deck.loopBeats > 0 && deck.loopBeats < kLongestLoopBeats);
        SetEnabled(Of(kDecreaseLoop, d), deck.loaded && deck.loopApplied && deck.loopBeats > kShortestLoopBeats);
        SetEnabled(Of(kEditPan, d), deck.loaded && manual && s.panEditor);
        SetEnabled(Of(kClearDeck, d), deck.loaded && manual);

        Check(Of(kFreestyle, d), !deck.strictBeat);
        Check(Of(kVinyl, d), deck.vinyl);
        Check(Of(kHeadphones, d), deck.headphones);
        Check(Of(kPan, d), deck.hasDeck && deck.pan);
        Check(Of(kLoopTrack, d), deck.wholeTrackLoop);
        Check(Of(kSync, d), deck.syncRole == 2);
        Check(Of(kCueLock, d), deck.hasDeck && deck.cueLock);
        for (int i = 0; i < 8; ++i)
            Check(Of(kFirstCueLoop, d) + i, i == deck.appliedCueLoop);
    }

    for (int id : { 1582, 1583, 1584, 1585 })
        SetEnabled(id, s.stripAttached);
    SetEnabled(1681, !s.libraryFloating);
    SetEnabled(1850, !s.libraryFloating);
    SetEnabled(1682, s.libraryFloating);
    SetEnabled(1683, !s.samplesFloating);
    SetEnabled(1851, !s.samplesFloating);
    SetEnabled(1684, s.samplesFloating);
    SetEnabled(1685, !s.effectsFloating);
    SetEnabled(1852, !s.effectsFloating);
    SetEnabled(1686, s.effectsFloating);
    SetEnabled(1697, s.effectSelected);
    SetEnabled(1700, s.chainHasCurrent);
    SetEnabled(1706, s.chainRows > 0);
    SetEnabled(1709, s.chainRows > 0);

    const bool video = s.videoEnabled;
    for (int id : { 1758, 1759, 1772, 1773, 1864 })
        SetEnabled(id, video);
    SetEnabled(1760, video && s.videoSelected > 0);
    SetEnabled(1761, video && s.videoRows > 0);
    SetEnabled(1774, video && s.videoRows > 0);
    SetEnabled(1775, video && s.videoDisplayVisible);
    SetEnabled(1765, video && s.videoDisplayVisible && s.videoPlayState == 1);
    SetEnabled(1762, video && s.videoSelected > 0 && !s.selectedVideoPlaying);
    SetEnabled(1768, s.videoStopAllowed);
    SetEnabled(1777, video && !s.videoControlsFloating);
    SetEnabled(1776, video && s.videoControlsFloating);
    SetEnabled(1865, video && s.videoSelected == 1);
    SetEnabled(1853, video && !s.videoControlsFloating);

    Check(1374, s.recording);
    Check(1375, s.microphone);
    Check(1373, s.shuffle);
    Check(1370, s.autoplayMode == 2);
    Check(1369, s.masterEffectsVisible);
    Check(1376, s.safeLive);
    Check(1749, video);
    Check(1775, video && s.videoFullscreen);
}

std::vector<ContextMenuRow> LibraryContextMenu(const MenuSnapshot& s)
{
    auto owned = [&](int id) {
        MainRole owner;
        return FindMainCommand(id, owner) && s.Provides(owner);
    };
    std::vector<ContextMenuRow> rows;
    auto item = [&](int id, const char* text, bool enabled = true) { rows.push_back({ id, text, enabled && owned(id) }); };
    auto separator = [&] { rows.push_back({ 0, nullptr, true }); };
    const long selected = s.selectedCount;

    item(1397, "Add Music File(s)...");
    item(1400, "Add Music Folder...");
    item(1403, "Add Playlist...");
    const bool one = selected == 1;
    if (one) {
        separator();
        item(1411, "Add to Deck A");
        item(1412, "Add to Deck B");
        separator();
        item(1417, "Edit BPM...", s.selectedFileExists);
        item(1427, "Edit with Tovik...");
        item(1432, "Open track location...");
    }
    if (selected > 0) {
        if (!one)
            separator();
        item(1418, "Edit Comment...");
        item(1419, "Edit Play Count...");
    }
    separator();
    const bool filled = s.libraryCount > 0;
    if (selected > 0) {
        item(1746, "Scan selected tracks for BPM");
        item(1747, "Reset BPM to calculated value");
        rows.push_back({ -1, "Set Feed To Deck for selected tracks", true });
        item(1869, "None", s.feedTo);
        item(1867, "Deck A", s.feedTo);
        item(1868, "Deck B", s.feedTo);
        rows.push_back({ -1, nullptr, true });
        separator();
        item(1407, "Clear All Files", filled);
        item(1406, "Remove File(s)");
        separator();
        item(1863, "Set file paths for selected tracks");
        item(1866, "Cache selected tracks", s.selectedCacheable);
    }
    item(1862, "Validate Playlist");
    if (selected == 0)
        item(1407, "Clear All Files", filled);
    separator();
    item(1873, "Skip Playing Track", s.autoplayMode == 2);
    if (s.libraryFloating)
        item(1682, "Dock Audio Library");
    else
        item(1681, "Undock Audio Library");
    return rows;
}

std::string CuePointMenuText(unsigned long index, bool set, long position)
{
    char text[260];
    if (!set) {
        std::snprintf(text, sizeof text, "Set Cue Point %lu with current position", index + 1);
        return text;
    }
    // Output samples at 44.1 kHz to whole milliseconds, without overflow.
    const long p = position < 0 ? 0 : position;
    const long ms = (p / 44100) * 1000 + (p % 44100) * 1000 / 44100;
    char time[kSoundTimeTextBytes];
    LSoundTime(int(ms))._GetTextHMMSS(time);
    std::snprintf(text, sizeof text, "Play Deck from Cue Point %lu at position (%s)", index + 1, time);
    return text;
}

std::string SyncMenuText(int target)
{
    char text[32];
    std::snprintf(text, sizeof text, "Sync to Deck %c", target == 0 ? 'A' : 'B');
    return text;
}
