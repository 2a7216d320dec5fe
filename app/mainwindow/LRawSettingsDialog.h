#pragma once
// "Raw Encoder Options": the format of a headerless sound file (".raw",
// ".snd", ".vox"), chosen in three pull-down lists (codec, sample rate,
// channels) before the file is read. OK stores the choice in the file kind's
// settings section; a rate outside 6000..196000 is refused at the rate list
// and the dialog stays open. Main thread only.

#include "LRawSettingsDialogModel.h"

#include "LDialog.h"

class LRawSettingsDialog : public LDialog {
public:
    // Edits settings (kept by reference) and stores them under section.
    LRawSettingsDialog(LRawSettings& settings, const char* section);

    // Runs the dialog over parent (may be null); true when the user pressed
    // OK (settings then hold the choice, also stored), false for Cancel or
    // when the window could not be made.
    bool Open(LWindow* parent);

    void InitDialog() override;
    bool CmOk() override;
    void Command(int id, int value) override;

    // Whether the window came up (InitDialog ran) in the last Open.
    bool WasShown() const { return bShown; }
    // What the lists show, as the dialog reads them.
    const LRawSettingsDialogModel& GetModel() const { return model; }

private:
    void ShowModel();
    void ReadLists();

    LRawSettings& settings;
    const char* section;
    LRawSettingsDialogModel model;
    bool bShown = false;
};

// The dialog's layout: codec, sample-rate and channel lists with their
// labels, a line, and the row with "Restore Defaults", Cancel and OK.
void DlgGendlgRAWENCODE(LDialog& dialog, int x, int y, bool withButtons);

// The engine's prompt over window (an LWindow, or null): the dialog on the
// main thread, pre-filled with format; false when cancelled. Off the main
// thread nothing is shown and format is used as it is.
bool LRawSettingsDialogPrompt(void* window, LRawSettings& format, const char* section);
