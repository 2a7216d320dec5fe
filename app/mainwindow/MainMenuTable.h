#pragma once
// The main window's menu bar as one table of rows (see LMenuItem), the
// application menu that goes before it, and the owner of every command id
// the main window dispatches.

#include <string>

#include "MainDialogRoles.h"

#include "LMenu.h"

constexpr unsigned long kMainMenuRows = 248;

// The 248 rows: "Audio Library" .. "View". The twelve beat-loop length
// items of each deck take the chooser's texts ("1/8" .. "32").
const LMenuItem* MainMenuTable();
// How many rows building the table produced (kMainMenuRows when sound).
unsigned long MainMenuTableRowsBuilt();

// The first menu, "Vorn DJ": preferences, the window's own file commands,
// "Open Recording Folder", the maker's other programs and Quit.
const LMenuItem* MainApplicationMenu(unsigned long& count);
// The Edit menu on the focused text field.
const LMenuItem* MainEditMenu(unsigned long& count);

// The main window's command ids and who carries out each. Unknown ids give
// false.
bool FindMainCommand(int id, MainRole& owner);

// Checks the shape of a menu table: balanced open and close rows, no row
// after the last close, and every item id known to the dispatch. Empty when
// sound, else the first fault.
std::string CheckMenuTable(const LMenuItem* rows, unsigned long count);

// Command ids of the window's own menus.
namespace MainCommand {
constexpr int kFirstDeckCueA = 1439, kFirstDeckCueB = 1447;
constexpr int kFirstCueBeatLoopA = 1455, kFirstCueBeatLoopB = 1463;
constexpr int kFirstLoopLengthA = 1471, kFirstLoopLengthB = 1483;
constexpr int kLoopLengths = 12;
constexpr int kSyncToA = 1497, kSyncToB = 1498;
constexpr int kAutoPlay = 1370, kShuffle = 1373, kSafeLiveMode = 1376, kSkipPlayingTrack = 1873;
constexpr int kAddToDeckA = 1411, kAddToDeckB = 1412, kAddToFreestDeck = 1422;
constexpr int kContextMenu = 1421;
constexpr int kOpenRecordingFolder = 1410;
constexpr int kRunTovik = 1426;
constexpr int kPreferences = 1431;
constexpr int kRefreshControls = 1872;
} // namespace MainCommand
