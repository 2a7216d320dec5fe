#pragma once
// A dialog: a window opened over a parent and run modally until it closes;
// Open returns whether it closed with OK. Most dialogs are built in code from
// a generated layout: a function that adds the controls at fixed pixel
// positions (DlgGendlg plus the dialog's name), described with the client
// size, title and close box by an OpenGenData record. A few come from our
// interface files (GtkBuilder, embedded as resources) and a few start blank
// and lay themselves out in InitDialog.

#include "LWindow.h"

class LDialog : public LWindow {
public:
    // Adds the controls with their left and top at x, y plus fixed numbers;
    // withButtons ends the run with the dialog's standard buttons.
    using Builder = void (*)(LDialog& dialog, int x, int y, bool withButtons);

    struct OpenGenData {
        int width = 0;  // client area, pixels
        int height = 0;
        const char* title = ""; // not copied: outlives the Open call (and a property sheet)
        bool closeBox = false;
        Builder builder = nullptr;
    };

    // The shared grid of generated layouts (a 540-wide dialog).
    static constexpr int kLayoutLeftPixels = 18;
    static constexpr int kLayoutFullWidthPixels = 504;
    static constexpr int kLayoutHelpX = 18;
    static constexpr int kLayoutCancelX = 308;
    static constexpr int kLayoutOkX = 422;
    static constexpr int kLayoutButtonWidthPixels = 100;
    static constexpr int kLayoutButtonsBelowLinePixels = 10;

    LDialog() = default;

    // Application-modal, then the window's modal run; true when it closed
    // with 'ok  '.
    bool _Run() override;

    // The window and controls of the record, not run yet. False when the
    // window cannot be made or exists already (then it is shown).
    bool CreateFromDUD(const OpenGenData& data);

    // Creates the dialog from the record, centres it and runs it over parent
    // (may be null). False at once when it cannot be created or is open.
    bool Open(LWindow* parent, const OpenGenData& data);
    // The same, and parent is recorded as the dialog's parent as well.
    bool Open(LWindow& parent, const OpenGenData& data);
    // From the interface file uiName (a resource of the program) and the
    // window named windowName in it; the window keeps the size and title the
    // file gives. False when either is missing.
    bool Open(LWindow* parent, const char* uiName, const char* windowName);
    // An empty non-resizable window of 2 x halfWidth by 2 x halfHeight that
    // InitDialog fills (and may resize, keeping the top-left corner).
    bool OpenBlankNonResizable(LWindow* parent, int halfWidth, int halfHeight);

    // A non-resizable modal window of the client size, run over parent.
    bool OpenModal(LWindow* parent, int width, int height);

    // Builds the window named windowName of interface file uiName into this
    // window's controls; false when either is missing or it is open.
    bool CreateFromInterfaceFile(const char* uiName, const char* windowName);

private:
    bool RunOver(LWindow* parent, bool centre);
};

// The empty layout: a dialog whose InitDialog adds everything itself.
void DlgGendlgBLANK(LDialog& dialog, int x, int y, bool withButtons);
