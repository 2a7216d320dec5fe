#pragma once
// The engine's dialogs in real windows, installed at start-up in place of the
// headless answers: the open-any-file path's error box and decode progress
// dialog, the raw-format settings dialog ("Raw Encoder Options") that an
// interactive open of a ".raw", ".snd" or ".vox" file shows first, and track
// conversion's low-disk alert, copy progress dialog and raw-format prompt.
// The engine hands back the window it was given: an LWindow, or null.

class FileConversionUI;

void EngineDialogsInstall();
// The conversion answers of this layer (installed by EngineDialogsInstall).
FileConversionUI& EngineDialogsConversionUI();
