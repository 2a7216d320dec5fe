// Process set-up that the program entry runs before anything of its own, and
// the saved argument list the rest of the program reads instead of argv.
#pragma once

// The saved arguments: gargc entries, then a null one. The texts are the
// process's own.
extern int gargc;
extern char** gargv;

// In order: names the main thread "MAIN" for diagnostics, saves the argument
// list without the process-serial-number argument ("-psn...") in position 1,
// sets the locale from the environment once per process (numbers stay in the
// "C" form), raises the open-file limit to 4096 and makes the log folder.
// Returns true; the program entry goes on only on true.
bool LUnixAppInitCommon(int argc, char** argv);

// Removes entry index (0 is the program) from the saved list; an index
// outside the list changes nothing.
void LRemoveCommandLineArgument(int index);
