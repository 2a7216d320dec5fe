#pragma once
// The desktop's file chooser behind LFile::BrowseReadFilePath,
// BrowseMultipleReadFiles, BrowseSaveFilePathOverwrite and BrowseFolder
// (GtkFileChooserNative: the desktop portal where one runs, GTK's own
// chooser otherwise). While a chooser is up the menus are disabled and
// quitting is refused; the rest of the program keeps painting.

// Makes the core's choosers and their refusal notices use the desktop's
// chooser. LGuiInit does it; calling it again changes nothing.
void LFileDialogsInstall();

// How many choosers are up now (nested ones count each).
int LFileDialogsOpenCount();
