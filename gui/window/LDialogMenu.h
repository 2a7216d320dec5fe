#pragma once
// The choice dialog: a title, an optional second text and one large command
// link per entry, stacked; choosing one closes the dialog and Run returns
// its id. Cancel (when allowed) and the close box return -1. Optional check
// box ("Show this dialog again") read back into bChecked. Main thread only.

#include "LDialog.h"

// One entry; a table ends with the first id of 0 or less.
struct LDialogMenuItem {
    int id = 0;               // returned when chosen, above 0
    const char* text = nullptr; // the link's title
    const char* note = nullptr; // the smaller second line, may be null
};

class LDialogMenu : public LDialog {
public:
    static constexpr int kIdTitle = 101;
    static constexpr int kIdText = 102;
    static constexpr int kIdCheck = 104;
    static constexpr int kFirstButtonId = 200;
    static constexpr int kMinContentWidth = 432;
    static constexpr int kMaxContentWidth = 100000;
    static constexpr int kMargin = 16;
    static constexpr int kGap = 10;

    // Stores the arguments (not copied: they outlive Run) and counts the
    // entries up to the first id of 0 or less. Null texts read as empty.
    LDialogMenu(LWindow* parent, const char* caption, const char* title, const char* text,
                const LDialogMenuItem* items, int defaultId, bool closeBox);

    // The chosen entry's id, or -1 when cancelled or the window failed.
    int Run();

    void InitDialog() override;
    void Command(int id, int value) override;
    bool CmOk() override;
    bool CmCancel() override;

    // The control id of the default command link (set by InitDialog).
    int GetDefaultButtonId() const { return iDefaultButton; }
    // The width the contents were laid out at (W: the client is W + 32).
    int GetContentWidth() const { return iContentWidth; }

    LWindow* parent;
    const char* caption;
    const char* title;
    const char* text;
    int itemCount = 0;
    const LDialogMenuItem* items;
    int result = -1;
    int defaultId;
    bool bCancel = true;
    bool bShowCheck = false;
    bool bChecked = true;
    char szCheckText[kControlTextBytes] = "Show this dialog again";
    bool bCloseBox;

private:
    void ReadCheck();

    int iDefaultButton = kFirstButtonId;
    int iContentWidth = 0;
};
