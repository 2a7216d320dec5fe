#include "MainMenuTable.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "VBeatLoopLength.h"

#include "LWindowCommands.h"

namespace {

constexpr LMenuItem kOpen(const char* caption)
{
    return { -1, caption };
}
constexpr LMenuItem kClose = { -1, nullptr };
constexpr LMenuItem kSeparator = { 0, nullptr };

// One deck's submenu of "Deck Controls"; ids of deck B follow deck A's in
// the same order.
struct DeckIds {
    int playPause, jumpToStart, editBpm, freestyle, vinyl, firstCue, cueLock, firstCueLoop, firstLength, loopTrack,
        increaseLoop, decreaseLoop, saveLoop, sync, headphones, volumeUp, volumeDown, pan, editPan, reset, clear,
        resetEq;
};
constexpr DeckIds kDeckA = { 1433, 1509, 1515, 1533, 1539, 1439, 1495, 1455, 1471, 1218, 1219,
                             1220, 1557, 1497, 1503, 1570, 1576, 1545, 1551, 1521, 1527, 1185 };
constexpr DeckIds kDeckB = { 1434, 1510, 1516, 1534, 1540, 1447, 1496, 1463, 1483, 1233, 1234,
                             1235, 1558, 1498, 1504, 1571, 1577, 1546, 1552, 1522, 1528, 1186 };

const char* const kCueTexts[8] = {
    "Set Cue Point 1 with current position", "Set Cue Point 2 with current position",
    "Set Cue Point 3 with current position", "Set Cue Point 4 with current position",
    "Set Cue Point 5 with current position", "Set Cue Point 6 with current position",
    "Set Cue Point 7 with current position", "Set Cue Point 8 with current position",
};
const char* const kCueLoopTexts[8] = {
    "Apply Beat Loop to Cue Point 1", "Apply Beat Loop to Cue Point 2", "Apply Beat Loop to Cue Point 3",
    "Apply Beat Loop to Cue Point 4", "Apply Beat Loop to Cue Point 5", "Apply Beat Loop to Cue Point 6",
    "Apply Beat Loop to Cue Point 7", "Apply Beat Loop to Cue Point 8",
};

class TableBuilder {
public:
    void Add(LMenuItem row)
    {
        if (count < rows.size())
            rows[count] = row;
        ++count;
    }
    void Add(int id, const char* text) { Add(LMenuItem{ id, text }); }
    void AddDeck(const char* caption, const DeckIds& d)
    {
        Add(kOpen(caption));
        Add(d.playPause, "Play/Pause");
        Add(d.jumpToStart, "Jump to Start");
        Add(d.editBpm, "Edit BPM...");
        Add(d.freestyle, "Set FreeStyle Mode");
        Add(d.vinyl, "Set Scratch Mode Vinyl");
        Add(kSeparator);
        Add(kOpen("Cue Points"));
        for (int i = 0; i < 8; ++i)
            Add(d.firstCue + i, kCueTexts[i]);
        Add(kClose);
        Add(d.cueLock, "Set Cue Point Lock");
        Add(kSeparator);
        Add(kOpen("Beat Loops"));
        for (int i = 0; i < 8; ++i)
            Add(d.firstCueLoop + i, kCueLoopTexts[i]);
        Add(kClose);
        Add(kOpen("Beat Loop Length"));
        for (int i = 0; i < MainCommand::kLoopLengths; ++i)
            Add(d.firstLength + i, arBeatLoopLengths[i]);
        Add(kClose);
        Add(d.loopTrack, "Loop Track");
        Add(d.increaseLoop, "Increase Currently Applied Beat Loop");
        Add(d.decreaseLoop, "Decrease Currently Applied Beat Loop");
        Add(d.saveLoop, "Save Loop To Sample");
        Add(kSeparator);
        Add(d.sync, "Sync to");
        Add(kSeparator);
        Add(d.headphones, "Headphones On/Off");
        Add(d.volumeUp, "Increase Volume");
        Add(d.volumeDown, "Decrease Volume");
        Add(kSeparator);
        Add(d.pan, "Stereo Pan On/Off");
        Add(d.editPan, "Edit Stereo Pan...");
        Add(kSeparator);
        Add(d.reset, "Reset Deck to Defaults");
        Add(d.clear, "Clear Deck");
        Add(d.resetEq, "Reset Equalizer");
        Add(kClose);
    }

    // One more row than the table holds is caught by the validator's count.
    std::array<LMenuItem, kMainMenuRows + 1> rows{};
    unsigned long count = 0;
};

TableBuilder BuildTable()
{
    TableBuilder t;
    t.Add(kOpen("Audio Library"));
    t.Add(1397, "Add Music File(s)...");
    t.Add(1400, "Add Music Folder...");
    t.Add(1402, "Import Audio CD...");
    t.Add(kSeparator);
    t.Add(1403, "Add Files from Audio Playlist...");
    t.Add(1693, "Import iTunes Playlist...");
    t.Add(kOpen("Add Selected Track to Deck"));
    t.Add(1411, "Deck A");
    t.Add(1412, "Deck B");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(1746, "Scan selected tracks for BPM");
    t.Add(1747, "Reset BPM for selected tracks to their calculated value");
    t.Add(kOpen("Set \"Feed To Deck\" for selected tracks"));
    t.Add(1869, "None");
    t.Add(1867, "Deck A");
    t.Add(1868, "Deck B");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(1419, "Edit Play Count...");
    t.Add(1418, "Edit Comment...");
    t.Add(1427, "Edit Track with Tovik...");
    t.Add(1417, "Edit BPM...");
    t.Add(kSeparator);
    t.Add(1432, "Open track location...");
    t.Add(1863, "Set file paths for selected tracks...");
    t.Add(1866, "Cache selected tracks");
    t.Add(1862, "Validate Playlist");
    t.Add(kSeparator);
    t.Add(1406, "Remove File(s)");
    t.Add(1407, "Clear All Files");
    t.Add(kSeparator);
    t.Add(1408, "Export Audio Library to an Audio playlist");
    t.Add(kClose);

    t.Add(kOpen("Console Controls"));
    t.Add(1369, "Toggle Master Effects window");
    t.Add(1376, "Toggle Safe Live Mode");
    t.Add(1370, "Auto Play Mode On/Off");
    t.Add(1873, "Skip Playing Track");
    t.Add(1373, "Toggle Shuffle Mode");
    t.Add(1374, "Start Recording/Streaming");
    t.Add(1375, "Toggle Microphone Mode");
    t.Add(1582, "Increase Master Volume");
    t.Add(1583, "Decrease Master Volume");
    t.Add(1584, "Increase HeadPhone Volume");
    t.Add(1585, "Decrease HeadPhone Volume");
    t.Add(kSeparator);
    t.Add(1567, "Crossfade Left Full");
    t.Add(1568, "Crossfade Right Full");
    t.Add(1569, "Crossfade Center");
    t.Add(1565, "Crossfade Left Auto");
    t.Add(1566, "Crossfade Right Auto");
    t.Add(1563, "Crossfade Left(Decrement)");
    t.Add(1564, "Crossfade Right(Increment)");
    t.Add(kClose);

    t.Add(kOpen("Deck Controls"));
    t.AddDeck("Deck A", kDeckA);
    t.AddDeck("Deck B", kDeckB);
    t.Add(kClose);

    t.Add(kOpen("Loops and Samples"));
    t.Add(1398, "Add Sample(s)...");
    t.Add(1401, "Add Sample Folder...");
    t.Add(1405, "Download Samples from ORV Sound Library...");
    t.Add(kSeparator);
    t.Add(1692, "Remove Sample(s)");
    t.Add(1399, "Clear all Samples");
    t.Add(kSeparator);
    t.Add(1804, "Edit selected Sample's BPM...");
    t.Add(1805, "Edit with Tovik...");
    t.Add(1806, "Move Selected Sample To Top");
    t.Add(kSeparator);
    t.Add(1404, "Import Samplelist...");
    t.Add(1409, "Export Samplelist...");
    t.Add(kClose);

    t.Add(kOpen("Deck Effects"));
    t.Add(1697, "Add Selected Effect");
    t.Add(1712, "Import Effectlist...");
    t.Add(kSeparator);
    t.Add(1700, "Delete Selected Effect");
    t.Add(1706, "Clear Added Effects");
    t.Add(kSeparator);
    t.Add(1709, "Export Effectlist...");
    t.Add(kClose);

    t.Add(kOpen("Video Controls"));
    t.Add(1749, "Enable Video Display");
    t.Add(1775, "Toggle Video Fullscreen Mode");
    t.Add(kSeparator);
    t.Add(1758, "Add Video(s)");
    t.Add(1760, "Delete Video(s)");
    t.Add(1761, "Clear Videos");
    t.Add(kSeparator);
    t.Add(1762, "Play Selected Video");
    t.Add(1765, "Pause Video");
    t.Add(1768, "Stop Video");
    t.Add(kSeparator);
    t.Add(1864, "Refresh video locations");
    t.Add(1865, "Set file path for selected video");
    t.Add(kSeparator);
    t.Add(1772, "Import Video Playlist");
    t.Add(1774, "Export Video Playlist");
    t.Add(kClose);

    t.Add(kOpen("View"));
    t.Add(kOpen("Audio Library"));
    t.Add(1681, "Undock Audio Library");
    t.Add(1682, "Dock Audio Library");
    t.Add(kClose);
    t.Add(kOpen("Loops and Samples"));
    t.Add(1683, "Undock Samplelist");
    t.Add(1684, "Dock Samplelist");
    t.Add(kClose);
    t.Add(kOpen("Deck Effects"));
    t.Add(1685, "Undock Effects Window");
    t.Add(1686, "Dock Effects Window");
    t.Add(kClose);
    t.Add(kOpen("Video Controls"));
    t.Add(1777, "Undock Video Controls");
    t.Add(1776, "Dock Video Controls");
    t.Add(kClose);
    t.Add(kOpen("Select Tab"));
    t.Add(1850, "Select Audio Library");
    t.Add(1851, "Select Loops and Samples");
    t.Add(1852, "Select Deck Effects");
    t.Add(1853, "Select Video Controls");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(MainCommand::kOpenRecordingFolder, "Open Recording Folder");
    t.Add(kClose);
    return t;
}

struct OwnerRange {
    int first, last;
    MainRole owner;
};

using R = MainRole;
// Sorted by first id; ranges never overlap.
constexpr OwnerRange kOwners[] = {
    { 1185, 1186, R::kTransport },     { 1218, 1220, R::kCuePoints },     { 1233, 1235, R::kCuePoints },
    { 1369, 1369, R::kMasterEffects }, { 1370, 1370, R::kAutoplay },      { 1373, 1373, R::kNone },
    { 1374, 1375, R::kTransport },     { 1376, 1376, R::kNone },          { 1397, 1397, R::kLibrary },
    { 1398, 1399, R::kSamples },       { 1400, 1400, R::kLibrary },       { 1401, 1401, R::kSamples },
    { 1402, 1402, R::kCD },            { 1403, 1403, R::kLibrary },       { 1404, 1405, R::kSamples },
    { 1406, 1408, R::kLibrary },       { 1409, 1409, R::kSamples },       { 1410, 1410, R::kNone },
    { 1411, 1412, R::kLoading },       { 1417, 1417, R::kLibraryTools },  { 1418, 1419, R::kLibrary },
    { 1421, 1421, R::kNone },
    { 1422, 1422, R::kLoading },       { 1424, 1425, R::kLayout },        { 1426, 1426, R::kPrograms },
    { 1427, 1427, R::kLibraryTools },       { 1428, 1430, R::kPrograms },      { 1431, 1431, R::kNone },
    { 1432, 1432, R::kLibrary },       { 1433, 1434, R::kTransport },     { 1439, 1470, R::kCuePoints },
    { 1471, 1494, R::kNone },          { 1495, 1496, R::kCuePoints },     { 1497, 1498, R::kPitch },
    { 1503, 1504, R::kNone },          { 1509, 1510, R::kNone },          { 1515, 1516, R::kBPM },
    { 1521, 1522, R::kTransport },     { 1527, 1528, R::kTransport },     { 1533, 1534, R::kNone },
    { 1539, 1540, R::kNone },          { 1545, 1546, R::kTransport },     { 1551, 1552, R::kTransport },
    { 1557, 1558, R::kCuePoints },     { 1563, 1569, R::kPitch },         { 1570, 1571, R::kNone },
    { 1576, 1577, R::kNone },          { 1582, 1585, R::kNone },          { 1586, 1587, R::kPitch },
    { 1641, 1642, R::kMidi },          { 1665, 1680, R::kSamples },       { 1681, 1686, R::kNone },
    { 1692, 1692, R::kSamples },       { 1693, 1693, R::kLibrary },       { 1697, 1697, R::kEffects },
    { 1700, 1700, R::kEffects },       { 1703, 1703, R::kEffects },       { 1706, 1706, R::kEffects },
    { 1709, 1709, R::kEffects },       { 1712, 1712, R::kEffects },       { 1717, 1717, R::kLayout },
    { 1746, 1747, R::kLibraryTools },       { 1748, 1748, R::kNone },          { 1749, 1751, R::kVideo },
    { 1758, 1762, R::kVideo },         { 1765, 1765, R::kVideo },         { 1768, 1768, R::kVideo },
    { 1772, 1778, R::kVideo },         { 1802, 1803, R::kPrograms },      { 1804, 1806, R::kSamples },
    { 1808, 1811, R::kMasterEffects }, { 1850, 1853, R::kLayout },        { 1854, 1861, R::kSamples },
    { 1862, 1863, R::kLibrary },       { 1864, 1865, R::kVideo },         { 1866, 1866, R::kLibraryTools },  { 1867, 1869, R::kLibrary },
    { 1870, 1872, R::kNone },          { 1873, 1873, R::kAutoplay },      { 9021, 9039, R::kNone },
};

} // namespace

const LMenuItem* MainMenuTable()
{
    static const TableBuilder table = BuildTable();
    return table.rows.data();
}

const LMenuItem* MainApplicationMenu(unsigned long& count)
{
    static constexpr LMenuItem kMenu[] = {
        { -1, "Vorn DJ" },
        { LCommandCode("pref"), "&Preferences..." },
        { 9602, "&Raw Audio Format..." },
        { MainCommand::kOpenRecordingFolder, "Open Recording Folder" },
        { -1, "Other ORV Programs" },
        { 1430, "ORV Music Converter" },
        { 1429, "ORV Audio Recorder" },
        { 1428, "ORV Sound Mixer" },
        { MainCommand::kRunTovik, "Tovik Sound Editor" },
        { -1, nullptr },
        { 0, nullptr },
        { 9603, "Edit &BPM of a Track..." },
        { 0, nullptr },
        { kCmdQuit, "&Quit" },
        { -1, nullptr },
    };
    count = std::size(kMenu);
    return kMenu;
}

const LMenuItem* MainEditMenu(unsigned long& count)
{
    static constexpr LMenuItem kMenu[] = {
        { -1, "&Edit" },
        { LCommandCode("undo"), "&Undo" },
        { LCommandCode("redo"), "&Redo" },
        { 0, nullptr },
        { LCommandCode("cut "), "Cu&t" },
        { LCommandCode("copy"), "&Copy" },
        { LCommandCode("past"), "&Paste" },
        { 0, nullptr },
        { LCommandCode("sall"), "Select &All" },
        { 0, nullptr },
        { 9601, "&Welcome Message" },
        { -1, nullptr },
    };
    count = std::size(kMenu);
    return kMenu;
}

bool FindMainCommand(int id, MainRole& owner)
{
    // Binary search over the sorted ranges.
    const OwnerRange* low = std::begin(kOwners);
    const OwnerRange* high = std::end(kOwners);
    while (low < high) {
        const OwnerRange* mid = low + (high - low) / 2;
        if (id < mid->first)
            high = mid;
        else if (id > mid->last)
            low = mid + 1;
        else {
            owner = mid->owner;
            return true;
        }
    }
    return false;
}

std::string CheckMenuTable(const LMenuItem* rows, unsigned long count)
{
    char fault[160];
    int depth = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const LMenuItem& row = rows[i];
        if (row.id == -1 && row.text != nullptr) {
            ++depth;
            continue;
        }
        if (depth == 0) {
            std::snprintf(fault, sizeof fault, "row %lu lies outside every menu", i);
            return fault;
        }
        if (row.id == -1) {
            --depth;
            continue;
        }
        if (row.id == 0)
            continue;
        MainRole owner;
        if (row.id < 0 || !FindMainCommand(row.id, owner)) {
            std::snprintf(fault, sizeof fault, "row %lu: command %d is not dispatched", i, row.id);
            return fault;
        }
        if (row.text == nullptr) {
            std::snprintf(fault, sizeof fault, "row %lu: command %d has no caption", i, row.id);
            return fault;
        }
    }
    if (depth != 0) {
        std::snprintf(fault, sizeof fault, "%d menu(s) left open", depth);
        return fault;
    }
    return {};
}

unsigned long MainMenuTableRowsBuilt()
{
    static const unsigned long rows = BuildTable().count;
    return rows;
}
