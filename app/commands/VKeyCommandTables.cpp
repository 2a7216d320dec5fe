#include "VKeyCommandTables.h"

#include "VKeyCommands.h"

namespace {

// Modifier bits of the packed key, shifted into place.
constexpr uint32_t kCtrl = 0x00010000, kShift = 0x00020000, kAlt = 0x00080000, kSuper = 0x00100000;
constexpr uint32_t Special(uint32_t code)
{
    return code << 24;
}
constexpr uint32_t kBackSpace = Special(0x33), kLeft = Special(0x7B), kRight = Special(0x7C), kDown = Special(0x7D),
                   kUp = Special(0x7E), kTab = Special(0x30), kForwardDelete = Special(0x75);
constexpr uint32_t kF1 = Special(0x7A), kF2 = Special(0x78), kF4 = Special(0x76), kF7 = Special(0x62),
                   kF8 = Special(0x64), kF10 = Special(0x6D);

constexpr int A = kKeyDeckA, B = kKeyDeckB, G = kKeyDeckNone, S = kKeyDeckSampler;

} // namespace

// Alt+Space opens the window menu and Super+digit switches applications on
// Linux desktops, so deck B's Play/Pause sits on Shift+Space and the tab
// choices on Ctrl+1..4. Ctrl+Alt+BackSpace ends the X session where that is
// enabled, so deleting a deck effect sits on Ctrl+Shift+BackSpace.
const VKeyCommandTableRow kKeyboardCommandRows[] = {
    { "Preferences", "Preferences", 1431, G, 0, 1 },
    { "Add to Playlist", "Add Music File(s)...", 1397, G, kCtrl | 'O', 1 },
    { "Add to Samplelist", "Add Sample(s)...", 1398, G, kShift | 'O', 1 },
    { "Add Effect", "Add Selected Deck Effect", 1697, G, kAlt | 'O', 1 },
    { "Delete from Playlist", "Delete from Playlist", 1406, G, kBackSpace, 1 },
    { "Delete from Samplelist", "Delete from Samplelist", 1692, G, kBackSpace | kCtrl, 1 },
    { "Delete Effect", "Delete Selected Deck Effect", 1700, G, kBackSpace | kCtrl | kShift, 1 },
    { "Clear Playlist", "Clear Playlist", 1407, G, 0, 1 },
    { "Clear Samplelist", "Clear Samplelist", 1399, G, 0, 1 },
    { "Clear Effects", "Clear Deck Effects", 1706, G, 0, 1 },
    { "Auto Play Mode", "Toggle Auto Play Mode", 1370, G, kCtrl | 'P', 1 },
    { "Auto Play Mode Skip Playing Deck", "Skip Playing Track during Autoplay", 1873, G, 0, 1 },
    { "Shuffle Mode", "Toggle Shuffle Mode", 1373, G, kCtrl | 'S', 1 },
    { "Record", "Start Recording/Streaming", 1374, G, kCtrl | 'R', 1 },
    { "Open Master Effects", "Toggle Master Effects window", 1369, G, kCtrl | 'E', 1 },
    { "Safe Live Mode", "Toggle Safe Live Mode", 1376, G, kCtrl | 'L', 1 },
    { "Microphone Mode", "Toggle Microphone Mode", 1375, G, kCtrl | 'N', 1 },
    { "Add to deck A", "Add to Deck", 1411, A, 'A', 1 },
    { "Add to deck B", "Add to Deck", 1412, B, kAlt | 'A', 1 },
    { "Play/Pause A", "Play/Pause", 1433, A, ' ', 1 },
    { "Play/Pause B", "Play/Pause", 1434, B, kShift | ' ', 1 },
    { "Cue Point %d A", "Use Cue Point %d", 1439, A, '1', 8 },
    { "Cue Point %d B", "Use Cue Point %d", 1447, B, kAlt | '1', 8 },
    { "Cue Beat Loop %d A", "Apply Beat Loop To Cue Point %d", 1455, A, 0, 8 },
    { "Cue Beat Loop %d B", "Apply Beat Loop To Cue Point %d", 1463, B, 0, 8 },
    { "Whole Track A", "Loop Track", 1218, A, 0, 1 },
    { "Whole Track B", "Loop Track", 1233, B, 0, 1 },
    { "Increase Beat Loop A", "Increase Currently Applied Beat Loop", 1219, A, kShift | kUp, 1 },
    { "Increase Beat Loop B", "Increase Currently Applied Beat Loop", 1234, B, kAlt | kShift | kUp, 1 },
    { "Decrease Beat Loop A", "Decrease Currently Applied Beat Loop", 1220, A, kShift | kDown, 1 },
    { "Decrease Beat Loop B", "Decrease Currently Applied Beat Loop", 1235, B, kAlt | kShift | kDown, 1 },
    { "Sync On/Off A", "Sync to Selected Deck", 1497, A, 'S', 1 },
    { "Sync On/Off B", "Sync to Selected Deck", 1498, B, kAlt | 'S', 1 },
    { "Headphones On/Off A", "Headphones On/Off", 1503, A, 'H', 1 },
    { "Headphones On/Off B", "Headphones On/Off", 1504, B, kAlt | 'H', 1 },
    { "Increase Volume (Master)", "Increase Volume (Master)", 1582, G, 'L', 1 },
    { "Decrease Volume (Master)", "Decrease Volume (Master)", 1583, G, 'K', 1 },
    { "Increase Volume (HeadPhone)", "Increase Volume (HeadPhone)", 1584, G, kAlt | 'L', 1 },
    { "Decrease Volume (HeadPhone)", "Decrease Volume (HeadPhone)", 1585, G, kAlt | 'K', 1 },
    { "Increase Volume A", "Increase Volume", 1570, A, 'V', 1 },
    { "Decrease Volume A", "Decrease Volume", 1576, A, kShift | 'V', 1 },
    { "Increase Volume B", "Increase Volume", 1571, B, kAlt | 'V', 1 },
    { "Decrease Volume B", "Decrease Volume", 1577, B, kAlt | kShift | 'V', 1 },
    { "Crossfade Left", "Crossfade Left Shift (Decrement)", 1563, G, kLeft, 1 },
    { "Crossfade Right", "Crossfade Right Shift (Increment)", 1564, G, kRight, 1 },
    { "Crossfade Center", "Crossfade Center", 1569, G, '=', 1 },
    { "Auto Crossfade Left", "Auto Crossfade Left", 1565, G, kAlt | kLeft, 1 },
    { "Auto Crossfade Right", "Auto Crossfade Right", 1566, G, kAlt | kRight, 1 },
    { "Crossfade Full Right", "Crossfade Full Right", 1568, G, kShift | kRight, 1 },
    { "Crossfade Full Left", "Crossfade Full Left", 1567, G, kShift | kLeft, 1 },
    { "Pan On/Off A", "Stereo Pan On/Off", 1545, A, 0, 1 },
    { "Pan On/Off B", "Stereo Pan On/Off", 1546, B, 0, 1 },
    { "Jump to Start A", "Jump to Start", 1509, A, 'B', 1 },
    { "Jump to Start B", "Jump to Start", 1510, B, kAlt | 'B', 1 },
    { "Edit BPM A", "Edit Loaded Track's BPM", 1515, A, 'E', 1 },
    { "Edit BPM B", "Edit Loaded Track's BPM", 1516, B, kAlt | 'E', 1 },
    { "Reset Deck A", "Reset Deck to Defaults", 1521, A, 'R', 1 },
    { "Reset Deck B", "Reset Deck to Defaults", 1522, B, kAlt | 'R', 1 },
    { "Clear Deck A", "Clear Deck", 1527, A, 0, 1 },
    { "Clear Deck B", "Clear Deck", 1528, B, 0, 1 },
    { "Set Freestyle On/Off A", "Set FreeStyle Mode", 1533, A, kShift | 'S', 1 },
    { "Set Freestyle On/Off B", "Set FreeStyle Mode", 1534, B, kAlt | kShift | 'S', 1 },
    { "Toggle Sample %d", "Toggle Play/Stop Sample %d", 1854, S, 0, 8 },
    { "Add Selected Master Effect", "Add Selected Master Effect", 1809, G, 0, 1 },
    { "Remove Selected Master Effect", "Remove Selected Master Effect", 1810, G, 0, 1 },
    { "Clear Master Effects", "Clear Master Effects", 1811, G, 0, 1 },
    { "Select Audio Library", "Select Audio Library", 1850, G, kCtrl | '1', 1 },
    { "Select Loops and Samples", "Select Loops and Samples", 1851, G, kCtrl | '2', 1 },
    { "Select Deck Effects", "Select Deck Effects", 1852, G, kCtrl | '3', 1 },
    { "Select Video Controls", "Select Video Controls", 1853, G, kCtrl | '4', 1 },
};
const size_t kKeyboardCommandRowCount = sizeof(kKeyboardCommandRows) / sizeof(kKeyboardCommandRows[0]);

const VKeyCommandTableRow kMidiCommandRows[] = {
    { "Play/Pause (A)", "Play/Pause", 1433, A, 0, 1 },
    { "Play/Pause (B)", "Play/Pause", 1434, B, 0, 1 },
    { "Cue Point %d A", "Use Cue Point %d", 1439, A, 0, 8 },
    { "Cue Point %d B", "Use Cue Point %d", 1447, B, 0, 8 },
    { "Cue Beat Loop %d A", "Apply Beat Loop To Cue Point %d", 1455, A, 0, 8 },
    { "Cue Beat Loop %d B", "Apply Beat Loop To Cue Point %d", 1463, B, 0, 8 },
    { "Whole Track A", "Loop Track", 1218, A, 0, 1 },
    { "Whole Track B", "Loop Track", 1233, B, 0, 1 },
    { "Loop Increase (A)", "Increase Currently Applied Beat Loop", 1219, A, 0, 1 },
    { "Loop Increase (B)", "Increase Currently Applied Beat Loop", 1234, B, 0, 1 },
    { "Loop Decrease (A)", "Decrease Currently Applied Beat Loop", 1220, A, 0, 1 },
    { "Loop Decrease (B)", "Decrease Currently Applied Beat Loop", 1235, B, 0, 1 },
    { "Sync (A)", "Sync to Selected Deck", 1497, A, 0, 1 },
    { "Sync (B)", "Sync to Selected Deck", 1498, B, 0, 1 },
    { "Volume (Master)", "Volume (Master)", 1592, G, 0, 1 },
    { "Volume (Headphone)", "Volume (Headphone)", 1593, G, 0, 1 },
    { "Volume Deck A", "Volume Slider", 1594, A, 0, 1 },
    { "Volume Deck B", "Volume Slider", 1595, B, 0, 1 },
    { "Pitch/Speed A", "Pitch(Tempo) Slider", 1601, A, 0, 1 },
    { "Pitch/Speed B", "Pitch(Tempo) Slider", 1602, B, 0, 1 },
    { "Pitch Lock A", "Pitch Lock", 1586, A, 0, 1 },
    { "Pitch Lock B", "Pitch Lock", 1587, B, 0, 1 },
    { "BEND- A", "Bend-", 1635, A, 0, 1 },
    { "BEND- B", "Bend-", 1636, B, 0, 1 },
    { "BEND+ A", "Bend+", 1629, A, 0, 1 },
    { "BEND+ B", "Bend+", 1630, B, 0, 1 },
    { "Crossfade", "Crossfade", 1600, G, 0, 1 },
    { "Bass A", "Deck EQ Low Knob", 1609, A, 0, 1 },
    { "Bass B", "Deck EQ Low Knob", 1610, B, 0, 1 },
    { "Low Mid A", "Deck EQ Low Mid Knob", 1611, A, 0, 1 },
    { "Low Mid B", "Deck EQ Low Mid Knob", 1612, B, 0, 1 },
    { "Mid A", "Deck EQ Mid Knob", 1613, A, 0, 1 },
    { "Mid B", "Deck EQ Mid Knob", 1614, B, 0, 1 },
    { "High Mid A", "Deck EQ High Mid Knob", 1615, A, 0, 1 },
    { "High Mid B", "Deck EQ High Mid Knob", 1616, B, 0, 1 },
    { "High A", "Deck EQ High Knob", 1617, A, 0, 1 },
    { "High B", "Deck EQ High Knob", 1618, B, 0, 1 },
    { "Kill Bass A", "Kill Deck EQ Low", 1619, A, 0, 1 },
    { "Kill Bass B", "Kill Deck EQ Low", 1620, B, 0, 1 },
    { "Kill Mid Low A", "Kill Deck EQ Mid Low", 1621, A, 0, 1 },
    { "Kill Mid Low B", "Kill Deck EQ Mid Low", 1622, B, 0, 1 },
    { "Kill Mid A", "Kill Deck EQ Mid", 1623, A, 0, 1 },
    { "Kill Mid B", "Kill Deck EQ Mid", 1624, B, 0, 1 },
    { "Kill Mid High A", "Kill Deck EQ Mid High", 1625, A, 0, 1 },
    { "Kill Mid High B", "Kill Deck EQ Mid High", 1626, B, 0, 1 },
    { "Kill High A", "Kill Deck EQ High", 1627, A, 0, 1 },
    { "Kill High B", "Kill Deck EQ High", 1628, B, 0, 1 },
    { "Scratch Mode On/Off A", "Scratch Mode On/Off", 1641, A, 0, 1 },
    { "Scratch Mode On/Off B", "Scratch Mode On/Off", 1642, B, 0, 1 },
    { "Start Scratching A", "Start Scratching", 1647, A, 0, 1 },
    { "Start Scratching B", "Start Scratching", 1648, B, 0, 1 },
    { "Stop Scratching A", "Stop Scratching", 1653, A, 0, 1 },
    { "Stop Scratching B", "Stop Scratching", 1654, B, 0, 1 },
    { "Toggle Scratching A", "Toggle Scratching", 1659, A, 0, 1 },
    { "Toggle Scratching B", "Toggle Scratching", 1660, B, 0, 1 },
    { "Drag Waveform A", "Jog Wheel(Wave Dragging)", 1607, A, 0, 1 },
    { "Drag Waveform B", "Jog Wheel(Wave Dragging)", 1608, B, 0, 1 },
    { "Play Sample %d", "Play Sample %d", 1665, S, 0, 8 },
    { "Stop Sample %d", "Stop Sample %d", 1673, S, 0, 8 },
    { "Toggle Play/Pause Sample %d", "Toggle Play/Pause Sample %d", 1854, S, 0, 8 },
    { "Record", "Start/Stop Recording", 1374, G, 0, 1 },
    { "Master FX", "Open/Close Master FX", 1369, G, 0, 1 },
    { "Set Headphones Deck A", "Headphones On/Off", 1503, A, 0, 1 },
    { "Set Headphones Deck B", "Headphones On/Off", 1504, B, 0, 1 },
};
const size_t kMidiCommandRowCount = sizeof(kMidiCommandRows) / sizeof(kMidiCommandRows[0]);

// What GNOME, KDE and Xfce keep for themselves by default.
const uint32_t kSystemKeyCodes[] = {
    kCtrl | 'Q',                                     // quit
    kAlt | kTab, kAlt | kShift | kTab, kAlt | '`',  // switch windows
    kSuper | kTab, kAlt | ' ',                       // switch applications, window menu
    kAlt | kF1, kAlt | kF2, kAlt | kF4, kAlt | kF7, kAlt | kF8, kAlt | kF10,
    kCtrl | kAlt | kForwardDelete,                   // log out
    kCtrl | kAlt | kBackSpace,                       // the X server's own "kill the session"
    kCtrl | kAlt | 'T', kCtrl | kAlt | 'L',          // terminal, lock
    kCtrl | kAlt | kLeft, kCtrl | kAlt | kRight, kCtrl | kAlt | kUp, kCtrl | kAlt | kDown, // workspaces
    kSuper | 'D', kSuper | 'L',
    kSuper | '1', kSuper | '2', kSuper | '3', kSuper | '4', kSuper | '5', kSuper | '6', kSuper | '7',
    kSuper | '8', kSuper | '9',
};
const size_t kSystemKeyCount = sizeof(kSystemKeyCodes) / sizeof(kSystemKeyCodes[0]);
