/*
 * Holds the built-in command tables, one for the keyboard and one for MIDI controllers, and the
 * key combinations that Linux desktops keep for themselves. A table row gives a name, the text to
 * show, a command id, a deck, a default key and a count. Keys are packed into 32 bits: the
 * character in the low bits, modifiers from bit 16 and special keys in the top byte, so a
 * combination is built by OR-ing its parts. The tables are constant data and each has its row
 * count beside it.
 */
#include "VKeyCommandTables.h"

#include "CommandIds.h"
#include "VKeyCommands.h"

namespace {

// Modifier bits of the packed key, shifted into place.
constexpr uint32_t kCtrl = 0x00010000, kShift = 0x00020000, kAlt = 0x00080000, kSuper = 0x00100000;
// Moves a special key's code into the top byte, where it cannot be mistaken for a character.
// Without the shift, backspace (0x33) would equal the character '3', and tab (0x30) the character
// '0'. Shifted, backspace is 0x33000000 and the low 16 bits stay free. The modifier bits lie
// between the two parts, so OR-ing never mixes them: kCtrl | kShift | kBackSpace is 0x33030000,
// while kCtrl | 'O' is 0x0001004F.
constexpr uint32_t Special(uint32_t code)
{
    // The code must fit in eight bits, since higher bits would be shifted out and lost. The
    // unsigned type matters too: a code of 0x80 or more would reach the sign bit of a signed int.
    return code << 24;
}
// A key is either a special key or a character, so OR one of these with modifiers only. Adding a
// character as well would make a value that stands for neither key. kTab and kForwardDelete serve
// only the list of system keys below; the arrows and backspace are also used as default keys.
constexpr uint32_t kBackSpace = Special(0x33), kLeft = Special(0x7B), kRight = Special(0x7C), kDown = Special(0x7D),
                   kUp = Special(0x7E), kTab = Special(0x30), kForwardDelete = Special(0x75);
// The codes do not follow the numbers on the keys: F1 is 0x7A but F2 is 0x78, so another function
// key needs its own code and cannot be counted up from these. They appear only in the list of
// system keys, each combined with Alt; no command has a function key as its default.
constexpr uint32_t kF1 = Special(0x7A), kF2 = Special(0x78), kF4 = Special(0x76), kF7 = Special(0x62),
                   kF8 = Special(0x64), kF10 = Special(0x6D);

// Short deck names that keep each table row on one line. The deck decides which tab of a
// VCommandListPage shows the row: G rows come under "General" and S rows under "Samples". Don't
// confuse them with the quoted characters in the key column: in the "Jump to Start A" row, A is
// the deck and 'B' is the key, while deck B's row has B and kAlt | 'B'.
constexpr int A = kKeyDeckA, B = kKeyDeckB, G = kKeyDeckNone, S = kKeyDeckSampler;

} // namespace

// Alt+Space opens the window menu and Super+digit switches applications on
// Linux desktops, so deck B's Play/Pause sits on Shift+Space and the tab
// choices on Ctrl+1..4. Ctrl+Alt+BackSpace ends the X session where that is
// enabled, so deleting a deck effect sits on Ctrl+Shift+BackSpace.
const VKeyCommandTableRow kKeyboardCommandRows[] = {
    { "Preferences", "Preferences", CommandId::kPreferences, G, 0, 1 },
    { "Add to Playlist", "Add Music File(s)...", CommandId::kCmdAddMusicFiles, G, kCtrl | 'O', 1 },
    { "Add to Samplelist", "Add Sample(s)...", CommandId::kCmdAddSamples, G, kShift | 'O', 1 },
    { "Add Effect", "Add Selected Deck Effect", CommandId::kCmdAddDeckEffect, G, kAlt | 'O', 1 },
    { "Delete from Playlist", "Delete from Playlist", CommandId::kCmdRemoveFiles, G, kBackSpace, 1 },
    { "Delete from Samplelist", "Delete from Samplelist", CommandId::kCmdRemoveSamples, G, kBackSpace | kCtrl, 1 },
    { "Delete Effect", "Delete Selected Deck Effect", CommandId::kCmdRemoveDeckEffect, G, kBackSpace | kCtrl | kShift, 1 },
    { "Clear Playlist", "Clear Playlist", CommandId::kCmdClearFiles, G, 0, 1 },
    { "Clear Samplelist", "Clear Samplelist", CommandId::kCmdClearSamples, G, 0, 1 },
    { "Clear Effects", "Clear Deck Effects", CommandId::kCmdClearDeckEffects, G, 0, 1 },
    { "Auto Play Mode", "Toggle Auto Play Mode", CommandId::kAutoPlay, G, kCtrl | 'P', 1 },
    { "Auto Play Mode Skip Playing Deck", "Skip Playing Track during Autoplay", CommandId::kSkipPlayingTrack, G, 0, 1 },
    { "Shuffle Mode", "Toggle Shuffle Mode", CommandId::kShuffle, G, kCtrl | 'S', 1 },
    { "Record", "Start Recording/Streaming", CommandId::kCmdRecord, G, kCtrl | 'R', 1 },
    { "Open Master Effects", "Toggle Master Effects window", CommandId::kCmdMasterEffects, G, kCtrl | 'E', 1 },
    { "Safe Live Mode", "Toggle Safe Live Mode", CommandId::kSafeLiveMode, G, kCtrl | 'L', 1 },
    { "Microphone Mode", "Toggle Microphone Mode", CommandId::kCmdMicrophone, G, kCtrl | 'N', 1 },
    { "Add to deck A", "Add to Deck", CommandId::kAddToDeckA, A, 'A', 1 },
    { "Add to deck B", "Add to Deck", CommandId::kAddToDeckB, B, kAlt | 'A', 1 },
    { "Play/Pause A", "Play/Pause", CommandId::kCmdPlayPauseA, A, ' ', 1 },
    { "Play/Pause B", "Play/Pause", CommandId::kCmdPlayPauseB, B, kShift | ' ', 1 },
    { "Cue Point %d A", "Use Cue Point %d", CommandId::kFirstDeckCueA, A, '1', 8 },
    { "Cue Point %d B", "Use Cue Point %d", CommandId::kFirstDeckCueB, B, kAlt | '1', 8 },
    { "Cue Beat Loop %d A", "Apply Beat Loop To Cue Point %d", CommandId::kFirstCueBeatLoopA, A, 0, 8 },
    { "Cue Beat Loop %d B", "Apply Beat Loop To Cue Point %d", CommandId::kFirstCueBeatLoopB, B, 0, 8 },
    { "Whole Track A", "Loop Track", CommandId::kCmdLoopTrackA, A, 0, 1 },
    { "Whole Track B", "Loop Track", CommandId::kCmdLoopTrackB, B, 0, 1 },
    { "Increase Beat Loop A", "Increase Currently Applied Beat Loop", CommandId::kCmdIncreaseBeatLoopA, A, kShift | kUp, 1 },
    { "Increase Beat Loop B", "Increase Currently Applied Beat Loop", CommandId::kCmdIncreaseBeatLoopB, B, kAlt | kShift | kUp, 1 },
    { "Decrease Beat Loop A", "Decrease Currently Applied Beat Loop", CommandId::kCmdDecreaseBeatLoopA, A, kShift | kDown, 1 },
    { "Decrease Beat Loop B", "Decrease Currently Applied Beat Loop", CommandId::kCmdDecreaseBeatLoopB, B, kAlt | kShift | kDown, 1 },
    { "Sync On/Off A", "Sync to Selected Deck", CommandId::kSyncToA, A, 'S', 1 },
    { "Sync On/Off B", "Sync to Selected Deck", CommandId::kSyncToB, B, kAlt | 'S', 1 },
    { "Headphones On/Off A", "Headphones On/Off", CommandId::kCmdHeadphonesA, A, 'H', 1 },
    { "Headphones On/Off B", "Headphones On/Off", CommandId::kCmdHeadphonesB, B, kAlt | 'H', 1 },
    { "Increase Volume (Master)", "Increase Volume (Master)", CommandId::kCmdMasterVolumeUp, G, 'L', 1 },
    { "Decrease Volume (Master)", "Decrease Volume (Master)", CommandId::kCmdMasterVolumeDown, G, 'K', 1 },
    { "Increase Volume (HeadPhone)", "Increase Volume (HeadPhone)", CommandId::kCmdHeadphoneVolumeUp, G, kAlt | 'L', 1 },
    { "Decrease Volume (HeadPhone)", "Decrease Volume (HeadPhone)", CommandId::kCmdHeadphoneVolumeDown, G, kAlt | 'K', 1 },
    { "Increase Volume A", "Increase Volume", CommandId::kCmdVolumeUpA, A, 'V', 1 },
    { "Decrease Volume A", "Decrease Volume", CommandId::kCmdVolumeDownA, A, kShift | 'V', 1 },
    { "Increase Volume B", "Increase Volume", CommandId::kCmdVolumeUpB, B, kAlt | 'V', 1 },
    { "Decrease Volume B", "Decrease Volume", CommandId::kCmdVolumeDownB, B, kAlt | kShift | 'V', 1 },
    { "Crossfade Left", "Crossfade Left Shift (Decrement)", CommandId::kCmdCrossfadeLeftStep, G, kLeft, 1 },
    { "Crossfade Right", "Crossfade Right Shift (Increment)", CommandId::kCmdCrossfadeRightStep, G, kRight, 1 },
    { "Crossfade Center", "Crossfade Center", CommandId::kCmdCrossfadeCentre, G, '=', 1 },
    { "Auto Crossfade Left", "Auto Crossfade Left", CommandId::kCmdCrossfadeLeftAuto, G, kAlt | kLeft, 1 },
    { "Auto Crossfade Right", "Auto Crossfade Right", CommandId::kCmdCrossfadeRightAuto, G, kAlt | kRight, 1 },
    { "Crossfade Full Right", "Crossfade Full Right", CommandId::kCmdCrossfadeRightFull, G, kShift | kRight, 1 },
    { "Crossfade Full Left", "Crossfade Full Left", CommandId::kCmdCrossfadeLeftFull, G, kShift | kLeft, 1 },
    { "Pan On/Off A", "Stereo Pan On/Off", CommandId::kCmdStereoPanA, A, 0, 1 },
    { "Pan On/Off B", "Stereo Pan On/Off", CommandId::kCmdStereoPanB, B, 0, 1 },
    { "Jump to Start A", "Jump to Start", CommandId::kCmdJumpToStartA, A, 'B', 1 },
    { "Jump to Start B", "Jump to Start", CommandId::kCmdJumpToStartB, B, kAlt | 'B', 1 },
    { "Edit BPM A", "Edit Loaded Track's BPM", CommandId::kCmdEditDeckBpmA, A, 'E', 1 },
    { "Edit BPM B", "Edit Loaded Track's BPM", CommandId::kCmdEditDeckBpmB, B, kAlt | 'E', 1 },
    { "Reset Deck A", "Reset Deck to Defaults", CommandId::kCmdResetDeckA, A, 'R', 1 },
    { "Reset Deck B", "Reset Deck to Defaults", CommandId::kCmdResetDeckB, B, kAlt | 'R', 1 },
    { "Clear Deck A", "Clear Deck", CommandId::kCmdClearDeckA, A, 0, 1 },
    { "Clear Deck B", "Clear Deck", CommandId::kCmdClearDeckB, B, 0, 1 },
    { "Set Freestyle On/Off A", "Set FreeStyle Mode", CommandId::kCmdFreeStyleA, A, kShift | 'S', 1 },
    { "Set Freestyle On/Off B", "Set FreeStyle Mode", CommandId::kCmdFreeStyleB, B, kAlt | kShift | 'S', 1 },
    { "Toggle Sample %d", "Toggle Play/Stop Sample %d", CommandId::kFirstTogglePlaySample, S, 0, 8 },
    { "Add Selected Master Effect", "Add Selected Master Effect", CommandId::kCmdAddMasterEffect, G, 0, 1 },
    { "Remove Selected Master Effect", "Remove Selected Master Effect", CommandId::kCmdRemoveMasterEffect, G, 0, 1 },
    { "Clear Master Effects", "Clear Master Effects", CommandId::kCmdClearMasterEffects, G, 0, 1 },
    { "Select Audio Library", "Select Audio Library", CommandId::kCmdSelectLibraryTab, G, kCtrl | '1', 1 },
    { "Select Loops and Samples", "Select Loops and Samples", CommandId::kCmdSelectSamplesTab, G, kCtrl | '2', 1 },
    { "Select Deck Effects", "Select Deck Effects", CommandId::kCmdSelectEffectsTab, G, kCtrl | '3', 1 },
    { "Select Video Controls", "Select Video Controls", CommandId::kCmdSelectVideoTab, G, kCtrl | '4', 1 },
};
// Counts table rows, not single commands: the cue points of deck A are one row with a count of 8.
// It follows the initialiser, so adding a row needs no second edit. When adding one, keep its
// default key apart from the rest: no two rows above share a nonzero key, and none uses a
// combination from kSystemKeyCodes. A numbered row starting at '1' with a count of 8 should be
// taken to claim '1' to '8' with its modifiers. Where deck A has a key, deck B mostly has the same
// one plus Alt; Play/Pause differs because Alt+Space is a system key.
const size_t kKeyboardCommandRowCount = sizeof(kKeyboardCommandRows) / sizeof(kKeyboardCommandRows[0]);

// The commands a controller can be assigned to. The key column is 0 in every row, as there is no
// default assignment. Many command ids also occur in the keyboard table, but controls that send a
// range of values have ids of their own: the master volume is a slider here and a pair of up and
// down steps there. The A and B rows of a pair show the same text and differ in name, command and
// deck. ApplyJogCapture finds its rows by command and silently skips a command that has no row, so
// removing a scratching or waveform row can lose a captured word.
const VKeyCommandTableRow kMidiCommandRows[] = {
    { "Play/Pause (A)", "Play/Pause", CommandId::kCmdPlayPauseA, A, 0, 1 },
    { "Play/Pause (B)", "Play/Pause", CommandId::kCmdPlayPauseB, B, 0, 1 },
    { "Cue Point %d A", "Use Cue Point %d", CommandId::kFirstDeckCueA, A, 0, 8 },
    { "Cue Point %d B", "Use Cue Point %d", CommandId::kFirstDeckCueB, B, 0, 8 },
    { "Cue Beat Loop %d A", "Apply Beat Loop To Cue Point %d", CommandId::kFirstCueBeatLoopA, A, 0, 8 },
    { "Cue Beat Loop %d B", "Apply Beat Loop To Cue Point %d", CommandId::kFirstCueBeatLoopB, B, 0, 8 },
    { "Whole Track A", "Loop Track", CommandId::kCmdLoopTrackA, A, 0, 1 },
    { "Whole Track B", "Loop Track", CommandId::kCmdLoopTrackB, B, 0, 1 },
    { "Loop Increase (A)", "Increase Currently Applied Beat Loop", CommandId::kCmdIncreaseBeatLoopA, A, 0, 1 },
    { "Loop Increase (B)", "Increase Currently Applied Beat Loop", CommandId::kCmdIncreaseBeatLoopB, B, 0, 1 },
    { "Loop Decrease (A)", "Decrease Currently Applied Beat Loop", CommandId::kCmdDecreaseBeatLoopA, A, 0, 1 },
    { "Loop Decrease (B)", "Decrease Currently Applied Beat Loop", CommandId::kCmdDecreaseBeatLoopB, B, 0, 1 },
    { "Sync (A)", "Sync to Selected Deck", CommandId::kSyncToA, A, 0, 1 },
    { "Sync (B)", "Sync to Selected Deck", CommandId::kSyncToB, B, 0, 1 },
    { "Volume (Master)", "Volume (Master)", CommandId::kCmdMasterVolumeSlider, G, 0, 1 },
    { "Volume (Headphone)", "Volume (Headphone)", CommandId::kCmdHeadphoneVolumeSlider, G, 0, 1 },
    { "Volume Deck A", "Volume Slider", CommandId::kCmdVolumeSliderA, A, 0, 1 },
    { "Volume Deck B", "Volume Slider", CommandId::kCmdVolumeSliderB, B, 0, 1 },
    { "Pitch/Speed A", "Pitch(Tempo) Slider", CommandId::kCmdPitchSliderA, A, 0, 1 },
    { "Pitch/Speed B", "Pitch(Tempo) Slider", CommandId::kCmdPitchSliderB, B, 0, 1 },
    { "Pitch Lock A", "Pitch Lock", CommandId::kCmdPitchLockA, A, 0, 1 },
    { "Pitch Lock B", "Pitch Lock", CommandId::kCmdPitchLockB, B, 0, 1 },
    { "BEND- A", "Bend-", CommandId::kCmdBendMinusA, A, 0, 1 },
    { "BEND- B", "Bend-", CommandId::kCmdBendMinusB, B, 0, 1 },
    { "BEND+ A", "Bend+", CommandId::kCmdBendPlusA, A, 0, 1 },
    { "BEND+ B", "Bend+", CommandId::kCmdBendPlusB, B, 0, 1 },
    { "Crossfade", "Crossfade", CommandId::kCmdCrossfadeSlider, G, 0, 1 },
    { "Bass A", "Deck EQ Low Knob", CommandId::kCmdEqLowA, A, 0, 1 },
    { "Bass B", "Deck EQ Low Knob", CommandId::kCmdEqLowB, B, 0, 1 },
    { "Low Mid A", "Deck EQ Low Mid Knob", CommandId::kCmdEqLowMidA, A, 0, 1 },
    { "Low Mid B", "Deck EQ Low Mid Knob", CommandId::kCmdEqLowMidB, B, 0, 1 },
    { "Mid A", "Deck EQ Mid Knob", CommandId::kCmdEqMidA, A, 0, 1 },
    { "Mid B", "Deck EQ Mid Knob", CommandId::kCmdEqMidB, B, 0, 1 },
    { "High Mid A", "Deck EQ High Mid Knob", CommandId::kCmdEqHighMidA, A, 0, 1 },
    { "High Mid B", "Deck EQ High Mid Knob", CommandId::kCmdEqHighMidB, B, 0, 1 },
    { "High A", "Deck EQ High Knob", CommandId::kCmdEqHighA, A, 0, 1 },
    { "High B", "Deck EQ High Knob", CommandId::kCmdEqHighB, B, 0, 1 },
    { "Kill Bass A", "Kill Deck EQ Low", CommandId::kCmdKillEqLowA, A, 0, 1 },
    { "Kill Bass B", "Kill Deck EQ Low", CommandId::kCmdKillEqLowB, B, 0, 1 },
    { "Kill Mid Low A", "Kill Deck EQ Mid Low", CommandId::kCmdKillEqLowMidA, A, 0, 1 },
    { "Kill Mid Low B", "Kill Deck EQ Mid Low", CommandId::kCmdKillEqLowMidB, B, 0, 1 },
    { "Kill Mid A", "Kill Deck EQ Mid", CommandId::kCmdKillEqMidA, A, 0, 1 },
    { "Kill Mid B", "Kill Deck EQ Mid", CommandId::kCmdKillEqMidB, B, 0, 1 },
    { "Kill Mid High A", "Kill Deck EQ Mid High", CommandId::kCmdKillEqHighMidA, A, 0, 1 },
    { "Kill Mid High B", "Kill Deck EQ Mid High", CommandId::kCmdKillEqHighMidB, B, 0, 1 },
    { "Kill High A", "Kill Deck EQ High", CommandId::kCmdKillEqHighA, A, 0, 1 },
    { "Kill High B", "Kill Deck EQ High", CommandId::kCmdKillEqHighB, B, 0, 1 },
    { "Scratch Mode On/Off A", "Scratch Mode On/Off", CommandId::kCmdScratchModeA, A, 0, 1 },
    { "Scratch Mode On/Off B", "Scratch Mode On/Off", CommandId::kCmdScratchModeB, B, 0, 1 },
    { "Start Scratching A", "Start Scratching", CommandId::kCmdStartScratchingA, A, 0, 1 },
    { "Start Scratching B", "Start Scratching", CommandId::kCmdStartScratchingB, B, 0, 1 },
    { "Stop Scratching A", "Stop Scratching", CommandId::kCmdStopScratchingA, A, 0, 1 },
    { "Stop Scratching B", "Stop Scratching", CommandId::kCmdStopScratchingB, B, 0, 1 },
    { "Toggle Scratching A", "Toggle Scratching", CommandId::kCmdToggleScratchingA, A, 0, 1 },
    { "Toggle Scratching B", "Toggle Scratching", CommandId::kCmdToggleScratchingB, B, 0, 1 },
    { "Drag Waveform A", "Jog Wheel(Wave Dragging)", CommandId::kCmdDragWaveformA, A, 0, 1 },
    { "Drag Waveform B", "Jog Wheel(Wave Dragging)", CommandId::kCmdDragWaveformB, B, 0, 1 },
    { "Play Sample %d", "Play Sample %d", CommandId::kFirstPlaySample, S, 0, 8 },
    { "Stop Sample %d", "Stop Sample %d", CommandId::kFirstStopSample, S, 0, 8 },
    { "Toggle Play/Pause Sample %d", "Toggle Play/Pause Sample %d", CommandId::kFirstTogglePlaySample, S, 0, 8 },
    { "Record", "Start/Stop Recording", CommandId::kCmdRecord, G, 0, 1 },
    { "Master FX", "Open/Close Master FX", CommandId::kCmdMasterEffects, G, 0, 1 },
    { "Set Headphones Deck A", "Headphones On/Off", CommandId::kCmdHeadphonesA, A, 0, 1 },
    { "Set Headphones Deck B", "Headphones On/Off", CommandId::kCmdHeadphonesB, B, 0, 1 },
};
// Worked out from the MIDI table alone, since the two tables differ in length; pairing one table
// with the other's count would read past its end or leave rows out. As above, a numbered row such
// as "Play Sample %d" counts once. The division has to stand in this file, after the table,
// because the compiler knows the array's size only from its initialiser.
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
// Counts whole combinations. Each entry is a key with its exact modifiers, which is why Alt+Tab
// and Alt+Shift+Tab are both listed: they are 0x30080000 and 0x300A0000, and neither equals the
// other. A further variant needs an entry of its own. Write letters in upper case, as the command
// tables do, because 'l' and 'L' are different values. Before adding a combination, look for it
// among the keyboard defaults, which at present use none of these and never use Super.
const size_t kSystemKeyCount = sizeof(kSystemKeyCodes) / sizeof(kSystemKeyCodes[0]);
