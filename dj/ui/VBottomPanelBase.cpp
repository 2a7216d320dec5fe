/*
 * Runs a strip of five buttons whose presence, caption and command come from arrays the derived
 * class fills. Mouse steps arrive in Command, which tracks the pressed flags and, on a release
 * that follows a press, sends the button's own command to the parent window. InitDialog applies
 * presence to visibility once, so iCommands has to be set before it runs; after a change to
 * bHasSelection or bHasRows the owner calls EnableControls.
 */
#include "VBottomPanelBase.h"

#include "VBottomPanelButtons.h"

namespace {

// Rows follow enum Button and their ids must equal kIds. The captions here are not drawn; painting
// takes szCaptions.
constexpr VBottomButton kButtons[VBottomPanelBase::kButtonCount] = {
    { 1344, "", 1348, 1349 }, { 1345, "", 1350, 1351 }, { 1346, "", 1352, 1353 },
    { 1347, "", 1355, 1354 }, { 1358, "", 1360, 1359 },
};

constexpr int kFirstX = 10;
constexpr int kStep = 80;
// With buttons 120 wide, Export ends 10 pixels from the right edge and Import ends 5 pixels before
// Export.
constexpr int kExportFromRight = 130;
constexpr int kImportFromRight = 255;

} // namespace

VBottomPanelBase::VBottomPanelBase() : LEmbeddedWindow(false, false) { }

VBottomPanelBase::~VBottomPanelBase() = default;

void VBottomPanelBase::InitDialog()
{
    VBottomPanel::AddButtons(*this, *this, kButtons, kButtonCount);
    for (int b = 0; b < kButtonCount; ++b)
        ShowControl(kIds[b], IsPresent(b));
    VBottomPanel::InitBackground(*this, *this, *pTheme);
}

void VBottomPanelBase::DestroyDialog()
{
    PaintBackgroundDestroy();
}

int VBottomPanelBase::LeftButtonsPresent() const
{
    return int(IsPresent(kAdd)) + int(IsPresent(kRemove)) + int(IsPresent(kClear));
}

bool VBottomPanelBase::IsUsable(int button) const
{
    switch (button) {
    case kRemove: return bHasSelection;
    case kClear:
    case kExport: return bHasRows;
    default: return true;
    }
}

void VBottomPanelBase::Usable(bool* usable) const
{
    for (int b = 0; b < kButtonCount; ++b)
        usable[b] = IsUsable(b);
}

void VBottomPanelBase::EnableControls()
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::EnableAll(*this, *this, kButtons, usable, bPressed, kButtonCount);
}

void VBottomPanelBase::Command(int id, int value)
{
    const int acting = VBottomPanel::PressStep(id, kButtons, bPressed, kButtonCount);
    if (acting == VBottomPanel::kNotAButton) {
        LEmbeddedWindow::Command(id, value);
        return;
    }
    if (acting >= 0 && IsPresent(acting))
        if (LWindow* owner = GetParentWindow())
            owner->SendCommand(iCommands[acting]);
}

void VBottomPanelBase::LayoutControls(int, int, int width, int height)
{
    // Left buttons close up over absent ones.
    int x = kFirstX;
    for (int b = kAdd; b <= kClear; ++b) {
        if (!IsPresent(b))
            continue;
        // Without Remove, Add stands at 10 and Clear moves from 170 to 90.
        VBottomPanel::Place(*this, kIds[b], x, height, VBottomPanel::kLeftWidth);
        x += kStep;
    }
    VBottomPanel::Place(*this, kIds[kExport], width - kExportFromRight, height, VBottomPanel::kRightWidth);
    // Import takes Export's place when that is absent: in a strip 800 wide it goes from 545 to
    // 670.
    const int importX = width - (IsPresent(kExport) ? kImportFromRight : kExportFromRight);
    VBottomPanel::Place(*this, kIds[kImport], importX, height, VBottomPanel::kRightWidth);
    LPaintBackground::UpdateIfResized();
}

void VBottomPanelBase::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    for (int b = 0; b < kButtonCount; ++b)
        if (kIds[b] == id)
            VBottomPanel::DrawButton(*pTheme, *this, context, id, szCaptions[b], bPressed[b] || !IsUsable(b));
}
