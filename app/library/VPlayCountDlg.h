#pragma once
// "Edit Play Count": the user types the play count of the selected library
// tracks. The count stays the caller's until OK with a number in 0 ..
// maximum; anything else is refused at the field. Main thread only.

#include "LDialog.h"

class VPlayCountDlg : public LDialog {
public:
    static constexpr int kWidthPixels = 540;
    static constexpr int kHeightPixels = 82;
    static constexpr int kIdLabel = 104;
    static constexpr int kIdArrows = 102;
    static constexpr int kIdField = 103;
    static constexpr const char* kDefaultCaption = "Edit Play Count";
    static constexpr const char* kRangeText = "Please choose a number between 0 and %d.";

    VPlayCountDlg(int maximum, int& count, const char* caption);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    // The typed text as the dialog reads it: a decimal number, 0 for text
    // that is not one; clamped to the int range.
    static long long ReadCount(const char* text);

private:
    int iMaximum;
    int& rCount;
    char szCaption[260] = "";
};

// Runs the dialog over parent; true on OK, count then holds the new value.
bool VOpenPlayCountDialog(LWindow* parent, const char* caption, int maximum, int& count);

void DlgGendlgPLAYCOUNT(LDialog& dialog, int x, int y, bool withButtons);
