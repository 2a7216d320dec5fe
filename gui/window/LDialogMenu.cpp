/*
 * Lays out a column of command links whose sizes are known only once the controls exist, and turns
 * the chosen link back into its entry's id. Run opens a blank window; InitDialog adds controls at
 * parked positions, measures them, settles one common width and stacks them along a running y
 * before resizing the window. Choosing a link, OK or an allowed Cancel saves the check box while
 * its control still exists, and Run reads the outcome after the window has closed.
 */
#include "LDialogMenu.h"


#include <algorithm>
#include <vector>

namespace {

constexpr int kParkedWidthPixels = 500;
constexpr int kParkedHeightPixels = 30;
constexpr int kCheckWrapLimit = 300;
constexpr int kCheckGap = 10;
constexpr int kCheckMinHeight = 20;
constexpr int kCancelRowMinHeight = 20;
constexpr int kLineHeight = 11;
constexpr int kBlankHalfSize = 200;

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

LDialogMenu::LDialogMenu(LWindow* parentWindow, const char* captionText, const char* titleText,
                         const char* secondText, const LDialogMenuItem* entries, int defaultEntryId, bool closeBox)
    : parent(parentWindow), caption(OrEmpty(captionText)), title(OrEmpty(titleText)), text(OrEmpty(secondText)),
      items(entries), defaultId(defaultEntryId), bCloseBox(closeBox)
{
    // Entry ids 5, 7, 0 give a count of 2; a null table leaves it at 0.
    if (items != nullptr)
        while (items[itemCount].id > 0)
            ++itemCount;
}

int LDialogMenu::Run()
{
    // Reset so that a second run of the same object cannot return the earlier choice.
    result = -1;
    if (!OpenBlankNonResizable(parent, kBlankHalfSize, kBlankHalfSize))
        return -1;
    // Closing with OK without choosing a link also gives -1, because only Command sets result.
    return bResultOk ? result : -1;
}

void LDialogMenu::InitDialog()
{
    // Every control is parked first and moved into place once the sizes
    // are known.
    int px = 0, py = 0;
    SetCaption(caption);
    _NextParkingPosition(px, py);
    AddStatic(kIdTitle, title, px, py, kParkedWidthPixels, kParkedHeightPixels);
    std::vector<int> heights(size_t(itemCount), 0);
    int widest = kMinContentWidth;
    int defaultButton = -1;
    for (int i = 0; i < itemCount; ++i) {
        // Control ids follow the entry's index rather than its own id, so entries sharing an id
        // still get distinct controls.
        AddCommandLink(kFirstButtonId + i, items[i].text, items[i].note);
        int w = 0, h = 0;
        MeasureCommandLinkButtonSizePixels(kFirstButtonId + i, w, h);
        widest = std::max(widest, w);
        heights[size_t(i)] = h;
        if (defaultButton < 0 && items[i].id == defaultId)
            defaultButton = kFirstButtonId + i;
    }
    // The first entry with the default id wins; when none matches, the first link is the default.
    iDefaultButton = defaultButton < 0 ? kFirstButtonId : defaultButton;
    int checkHeight = 0, rowWidth = 0;
    if (bShowCheck) {
        const int w = MeasureStaticTextWidthPixels(szCheckText);
        // Never below the toolkit's box and mark.
        checkHeight = std::max(MeasureStaticTextHeightPixels(szCheckText, std::min(w, kCheckWrapLimit)),
                               kCheckMinHeight);
        // A text 250 wide needs 260; one 400 wide is wrapped at 300 and needs 310. A Cancel button
        // 80 wide then adds 90 to the row.
        rowWidth = std::min(w + kCheckGap, kCheckWrapLimit + kCheckGap);
    }
    int cancelWidth = 0;
    if (bCancel) {
        _NextParkingPosition(px, py);
        AddCancelButton(px, py, kParkedWidthPixels);
        cancelWidth = MeasureCancelButtonWidthPixels();
        rowWidth += cancelWidth + kCheckGap;
    }
    // With a widest link of 500 and a bottom row of 350 the width is 500; if the widest link needs
    // 300, the minimum of 432 holds.
    const int W = std::min(std::max({ kMinContentWidth, widest, rowWidth }), kMaxContentWidth);
    iContentWidth = W;
    // The title wraps, so its height can be measured only after the width is settled.
    const int titleHeight = MeasureStaticTextHeightPixels(title, W);
    MoveControlPixels(kIdTitle, kMargin, kMargin, W, titleHeight);
    int y = kMargin + titleHeight + kGap;
    if (text[0] != 0) {
        _NextParkingPosition(px, py);
        AddStatic(kIdText, text, px, py, kParkedWidthPixels, kParkedHeightPixels);
        const int h = MeasureStaticTextHeightPixels(text, W);
        MoveControlPixels(kIdText, kMargin, y, W, h);
        y += h + kGap;
    }
    for (int i = 0; i < itemCount; ++i) {
        MoveControlPixels(kFirstButtonId + i, kMargin, y, W, heights[size_t(i)]);
        y += heights[size_t(i)] + kGap;
    }
    if (bShowCheck || bCancel) {
        AddHLine(kNoControlId, kMargin, y, W);
        y += kLineHeight;
    }
    _NextParkingPosition(px, py);
    // The check box is created even when it is not wanted; it then stays hidden at its parked
    // place.
    AddCheckBox(kIdCheck, szCheckText, px, py, kParkedWidthPixels, kParkedHeightPixels);
    SetCheck(kIdCheck, bChecked);
    ShowControl(kIdCheck, bShowCheck);
    if (bShowCheck)
        MoveControlPixels(kIdCheck, kMargin, y, W - cancelWidth, checkHeight);
    const int bottomRow = bCancel ? std::max(checkHeight, kCancelRowMinHeight) : checkHeight;
    // y already includes the top margin, so only the bottom one is added. The width gets both:
    // contents of 432 make a client of 464.
    const int H = y + bottomRow + kMargin;
    LayoutOkCancelHelp(0, 0, W + 2 * kMargin, H);
    SetClientSizePixels(W + 2 * kMargin, H);
    // The default link takes the keyboard focus, so Return chooses it.
    if (itemCount > 0) {
        _SetButtonStyleOk(FindControl(iDefaultButton));
        _SetFocus(FindControl(iDefaultButton));
    }
    SetWindowCloseButton(bCloseBox);
}

void LDialogMenu::ReadCheck()
{
    if (bShowCheck)
        bChecked = GetCheck(kIdCheck);
}

void LDialogMenu::Command(int id, int)
{
    // With three entries the links are controls 200 to 202, and 201 returns the id of the second
    // entry.
    if (itemCount > 0 && id >= kFirstButtonId && id < kFirstButtonId + itemCount) {
        ReadCheck();
        result = items[id - kFirstButtonId].id;
        bClosed = true;
        Close(kCmdOk);
        return;
    }
    ReadCheck();
}

bool LDialogMenu::CmOk()
{
    ReadCheck();
    return true;
}

bool LDialogMenu::CmCancel()
{
    if (!bCancel)
        return false;
    // bChecked is updated on cancelling too, so it is current even when Run returns -1.
    ReadCheck();
    return true;
}
