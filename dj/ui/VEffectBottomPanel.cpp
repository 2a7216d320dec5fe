/*
 * Runs the five-button strip of an effect list. The owner sets the bCan flags, and Usable turns
 * them into one array indexed by Button. Enabling and drawing both read that array, so a button's
 * look and its state follow the same rule. Clicks arrive in Command, which offers them to the
 * shared VBottomPanel helper along with bPressed; whatever the helper declines goes to
 * LEmbeddedWindow.
 */
#include "VEffectBottomPanel.h"

#include "VBottomPanelButtons.h"

namespace {

// Rows keep the order of the Button enum, because kCommands, bPressed and the usable flags are
// handed over beside this table under one count. The first number of each row repeats kIds.
constexpr VBottomButton kButtons[VEffectBottomPanel::kButtonCount] = {
    { 1697, "+ Add", 1699, 1698 },
    { 1700, "- Remove", 1702, 1701 },
    { 1706, "Clear", 1708, 1707 },
    { 1709, "Export Effect List", 1711, 1710 },
    { 1712, "Import Effect List", 1714, 1713 },
};

constexpr ToolListItem kEffectToolList[] = {
    { 1697, "Add Effect" },         { 1700, "Remove Effect" },      { 1706, "Clear Effects" },
    { 1709, "Export Effect List" }, { 1712, "Import Effect List" },
};

// Indexed by Button, so add, remove and clear must stay the first three enum values.
constexpr int kLeftX[] = { 10, 90, 170 };
// Both distances run from the right edge to a button's left edge: in a strip 600 wide, Export
// starts at 470 and Import at 345, to its left.
constexpr int kExportFromRight = 130;
constexpr int kImportFromRight = 255;
constexpr int kButtonBox = 17;

} // namespace

VEffectBottomPanel::VEffectBottomPanel() : LEmbeddedWindow(false, false) { }

VEffectBottomPanel::~VEffectBottomPanel() = default;

void VEffectBottomPanel::InitDialog()
{
    VBottomPanel::AddButtons(*this, *this, kButtons, kButtonCount);
    AddTools(kEffectToolList, int(std::size(kEffectToolList)), nullptr, 0);
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kPanelFace));
    PaintBackgroundInit(*this);
}

void VEffectBottomPanel::DestroyDialog()
{
    PaintBackgroundDestroy();
}

void VEffectBottomPanel::Usable(bool* usable) const
{
    // Every entry must be written here, since the callers pass an uninitialised array.
    usable[kAdd] = bCanAdd;
    usable[kRemove] = bCanRemove;
    usable[kClear] = bCanClear;
    usable[kExport] = bCanExport;
    usable[kImport] = true;
}

void VEffectBottomPanel::EnableControls()
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::EnableAll(*this, *this, kButtons, usable, bPressed, kButtonCount);
}

void VEffectBottomPanel::Command(int id, int value)
{
    if (!VBottomPanel::CommandStep(*this, id, kButtons, bPressed, kCommands, kButtonCount))
        LEmbeddedWindow::Command(id, value);
}

void VEffectBottomPanel::LayoutControls(int, int, int width, int height)
{
    // One pixel lower than the other strips: the top line takes it.
    const int y = (height - kButtonBox) / 2 + 1;
    for (int b = kAdd; b <= kClear; ++b)
        MoveControlPixels(kIds[b], kLeftX[b], y, VBottomPanel::kLeftWidth, VBottomPanel::kButtonHeight);
    MoveControlPixels(kIds[kExport], width - kExportFromRight, y, VBottomPanel::kRightWidth,
                      VBottomPanel::kButtonHeight);
    MoveControlPixels(kIds[kImport], width - kImportFromRight, y, VBottomPanel::kRightWidth,
                      VBottomPanel::kButtonHeight);
    LPaintBackgroundCustom::UpdateIfResized();
}

void VEffectBottomPanel::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::DrawById(*pTheme, *this, context, id, kButtons, usable, bPressed, kButtonCount);
}

void VEffectBottomPanel::PaintBackground(LPaintContext& context)
{
    const int width = int(context.fAreaWidth), height = int(context.fAreaHeight);
    FillRect(context, LGuiSolidBrush(pTheme->GetColour(DJColour::kPanelFace)), 0, 0, width, height);
    // Drawn after the face, which would otherwise cover the line.
    FillRect(context, LGuiSolidBrush(pTheme->GetPen(DJPen::kEffectsTopLine).mColour), 0, 0, width, 1);
}

void VEffectBottomPanel::UpdateToolTips()
{
    unsigned long count = 0;
    const LKeyToCommandMap* keys = VBottomPanel::ApplicationKeys(count);
    UpdateToolTips(keys, count);
}

void VEffectBottomPanel::UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount)
{
    // Only these three have a command whose key can be looked up, so Export and Import are not
    // passed on.
    const VBottomTip tips[] = {
        { kIds[kAdd], "Add Selected Effect", iAddCommand },
        { kIds[kRemove], "Delete Selected Effect", iRemoveCommand },
        { kIds[kClear], "Clear Added Effects", iClearCommand },
    };
    VBottomPanel::UpdateTips(*this, tips, int(std::size(tips)), keys, keyCount);
}
