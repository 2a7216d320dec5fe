#pragma once
// The main window's menu bar as one table of rows (see LMenuItem), the
// application menu that goes before it, and the owner of every command id
// the main window dispatches.

#include <string>

#include "MainCommandIds.h"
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
