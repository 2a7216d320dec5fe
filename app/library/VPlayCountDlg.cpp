/*
 * Shows a field with arrows for one number and writes it back to the caller's variable on OK.
 * VOpenPlayCountDialog passes size and builder to Open, InitDialog fills the controls from the
 * referenced count, and CmOk parses and checks the text. The count is held by reference, so it
 * must outlive the dialog.
 */
#include "VPlayCountDlg.h"

#include "LControlFlags.h"
#include "LTextCopy.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

void DlgGendlgPLAYCOUNT(LDialog& dialog, int x, int y, bool withButtons)
{
    dialog.AddStatic(VPlayCountDlg::kIdLabel, "Enter Play Count:", x + 18, y + 16, 243, 18);
    dialog.AddInputUpDown(VPlayCountDlg::kIdArrows, LInputFlags {}, x + 270, y + 14, 252);
    if (withButtons) {
        dialog.AddCancelButton(x + LDialog::kLayoutCancelX, y + 46, LDialog::kLayoutButtonWidthPixels);
        dialog.AddOkButton(x + LDialog::kLayoutOkX, y + 46, LDialog::kLayoutButtonWidthPixels);
    }
}

VPlayCountDlg::VPlayCountDlg(int maximum, int& count, const char* caption) : iMaximum(maximum), rCount(count)
{
    CopyOnCharacterBoundary(szCaption, sizeof szCaption, caption && caption[0] ? caption : kDefaultCaption);
}

void VPlayCountDlg::InitDialog()
{
    SetCaption(szCaption);
    UDInit(kIdArrows, 0, iMaximum, 1);
    UDSetInt(kIdArrows, rCount);
    char text[32];
    std::snprintf(text, sizeof text, "%d", rCount);
    SetText(kIdField, text);
}

// Leading digits count and the rest is dropped: "12x" gives 12, while "abc" or an empty field
// gives 0, which CmOk accepts.
long long VPlayCountDlg::ReadCount(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (errno == ERANGE)
        return value < 0 ? LLONG_MIN : LLONG_MAX;
    return value;
}

bool VPlayCountDlg::CmOk()
{
    char text[LWindow::kControlTextBytes] = "";
    GetText(kIdField, text, sizeof text);
    // The range is checked on the wide value before narrowing: 4294967297 cast to int first would
    // become 1 and pass.
    const long long value = ReadCount(text);
    if (value < 0 || value > iMaximum) {
        char message[96];
        std::snprintf(message, sizeof message, kRangeText, iMaximum);
        PopupControlDataInvalid(kIdArrows, message);
        // Returning false leaves rCount untouched.
        return false;
    }
    rCount = int(value);
    return true;
}

void VPlayCountDlg::CmHelp()
{
    DisplayHelpPage("playcount");
}

bool VOpenPlayCountDialog(LWindow* parent, const char* caption, int maximum, int& count)
{
    VPlayCountDlg dialog(maximum, count, caption);
    LDialog::OpenGenData data;
    data.width = VPlayCountDlg::kWidthPixels;
    data.height = VPlayCountDlg::kHeightPixels;
    data.title = VPlayCountDlg::kDefaultCaption;
    data.builder = DlgGendlgPLAYCOUNT;
    return dialog.Open(parent, data);
}
