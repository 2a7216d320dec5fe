#pragma once
// The engine's dialogs in real windows, installed at start-up in place of the
// headless answers: the open-any-file path's error box and decode progress
// dialog, and track conversion's low-disk alert and copy progress dialog.
// The engine hands back the window it was given: an LWindow, or null. The
// raw-format settings dialog is not installed yet (stored formats are used).

class FileConversionUI;

void EngineDialogsInstall();
// The conversion answers of this layer (installed by EngineDialogsInstall).
FileConversionUI& EngineDialogsConversionUI();
