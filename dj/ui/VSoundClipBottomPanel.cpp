/*
 * Turns button presses and typing in the search box into messages and commands for the owner
 * window. The owner sets bCanAdd, bHasSelection and bHasRows; IsUsable maps them to the buttons,
 * and both EnableControls and the drawing read them through Usable. Command hands an id to
 * PressStep together with bPressed and notifies the owner when a button acts. LayoutControls
 * places everything from the strip's width and the width of the search label's text.
 */
#include "VSoundClipBottomPanel.h"

#include "VBottomPanelButtons.h"

namespace {

// In the order of the Button enum: the row's index is the button's number in Command, Usable and
// the drawing, so a row moved here has to move in the enum and in kIds too.
constexpr VBottomButton kButtons[VSoundClipBottomPanel::kButtonCount] = {
    { 1344, "+ Add", 1348, 1349 },
    { 1345, "- Remove", 1350, 1351 },
    { 1346, "Clear", 1352, 1353 },
    { 1361, "Download...", 1363, 1362 },
    { 1358, "Import Sample List", 1360, 1359 },
    { 1347, "Export Sample List", 1355, 1354 },
};

constexpr ToolListItem kSoundClipToolList[] = {
    { 1344, "Add sample(s)" },
    { 1345, "Remove sample(s)" },
    { 1346, "Clear all sample(s) from the list" },
    { 1347, "Export list as sample list file" },
    { 1361, "Download samples from the ORV Sound Library" },
    { 1358, "Load a sample list into the current sample list" },
};

constexpr VBottomTip kKeyedTips[] = {
    { 1344, "Add sample(s)", 1398 },
    { 1345, "Remove sample(s)", 1692 },
    { 1346, "Clear all sample(s) from the list", 1399 },
};

constexpr int kLeftX[] = { 10, 90, 170, 250 };
constexpr int kNarrowImportBeyondText = 510;
constexpr int kImportFromRight = 255;
constexpr int kExportFromRight = 130;

} // namespace

VSoundClipBottomPanel::VSoundClipBottomPanel() : LEmbeddedWindow(false, false) { }

VSoundClipBottomPanel::~VSoundClipBottomPanel() = default;

void VSoundClipBottomPanel::InitDialog()
{
    VBottomPanel::AddButtons(*this, *this, kButtons, kButtonCount);
    VBottomPanel::AddSearch(*this, *pTheme);
    AddTools(kSoundClipToolList, int(std::size(kSoundClipToolList)), nullptr, 0);
    VBottomPanel::InitBackground(*this, *this, *pTheme);
    // Nothing to remove, clear or export until the owner says otherwise.
    VBottomPanel::Enable(*this, kIds[kRemove], false);
    VBottomPanel::Enable(*this, kIds[kClear], false);
    VBottomPanel::Enable(*this, kIds[kExport], false);
}

// Clear and export fall to the default, as would a button newly added to the enum. With rows in
// the list but none selected, clear and export are usable and remove is not.
bool VSoundClipBottomPanel::IsUsable(int button) const
{
    switch (button) {
    case kAdd:
    case kDownload:
    case kImport:
        return bCanAdd;
    case kRemove:
        return bHasSelection;
    default:
        return bHasRows;
    }
}

void VSoundClipBottomPanel::Usable(bool* usable) const
{
    for (int b = 0; b < kButtonCount; ++b)
        usable[b] = IsUsable(b);
}

void VSoundClipBottomPanel::EnableControls()
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::EnableAll(*this, *this, kButtons, usable, bPressed, kButtonCount);
}

void VSoundClipBottomPanel::Command(int id, int value)
{
    LWindow* owner = GetParentWindow();
    if (id == VBottomPanel::kSearchChangedCommand) {
        // The message carries no text; the owner fetches it with GetSearchString.
        if (owner != nullptr)
            owner->SendInterWinMessage(kMessageSearchChanged, 0, 0);
        return;
    }
    const int acting = VBottomPanel::PressStep(id, kButtons, bPressed, kButtonCount);
    if (acting == VBottomPanel::kNotAButton) {
        LEmbeddedWindow::Command(id, value);
        return;
    }
    if (owner == nullptr)
        return;
    switch (acting) {
    case kAdd: owner->SendInterWinMessage(kMessageAdd, 0, 0); break;
    case kRemove: owner->SendInterWinMessage(kMessageRemove, 0, 0); break;
    case kClear: owner->SendInterWinMessage(kMessageClear, 0, 0); break;
    case kDownload: owner->SendInterWinMessage(kMessageDownload, 0, 0); break;
    // Import and export travel as commands and the rest as messages, so the owner receives them in
    // two different handlers.
    case kImport: owner->SendCommand(kCommandImport); break;
    case kExport: owner->SendCommand(kCommandExport); break;
    default: break;
    }
}

void VSoundClipBottomPanel::LayoutControls(int, int, int width, int height)
{
    for (int b = kAdd; b <= kDownload; ++b)
        VBottomPanel::Place(*this, kIds[b], kLeftX[b], height, VBottomPanel::kLeftWidth);
    VBottomPanel::PlaceSearch(*this, kSearchX, height);
    const int textWidth = VBottomPanel::SearchTextWidth(*this);
    // With a label text of 50 pixels the limit is 815. At 815 import stands at 815 - 255 = 560,
    // which is also the narrow place, 50 + 510, so it does not jump at the change. In a narrower
    // strip it stays at 560, and export, which would slide over it, is hidden.
    bNarrow = width < textWidth + kNarrowBeyondText;
    const int importX = bNarrow ? textWidth + kNarrowImportBeyondText : width - kImportFromRight;
    VBottomPanel::Place(*this, kIds[kImport], importX, height, VBottomPanel::kRightWidth);
    VBottomPanel::Place(*this, kIds[kExport], width - kExportFromRight, height, VBottomPanel::kRightWidth);
    ShowControl(kIds[kExport], !bNarrow);
    LPaintBackground::UpdateIfResized();
}

void VSoundClipBottomPanel::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    // Worked out from the flags at each draw, so a repaint shows their current state.
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::DrawById(*pTheme, *this, context, id, kButtons, usable, bPressed, kButtonCount);
}

void VSoundClipBottomPanel::GetSearchString(char* buffer260) const
{
    // The length given is kSearchBytes whatever the caller passes, so the buffer must hold that
    // many bytes.
    GetText(VBottomPanel::kSearchInputId, buffer260, VBottomPanel::kSearchBytes);
}

void VSoundClipBottomPanel::SetSearchString(const char* text)
{
    SetText(VBottomPanel::kSearchInputId, text);
}

void VSoundClipBottomPanel::SetFocusToSearchInput()
{
    _SetFocus(FindControl(VBottomPanel::kSearchInputId));
}

void VSoundClipBottomPanel::UpdateToolTips()
{
    unsigned long count = 0;
    const LKeyToCommandMap* keys = VBottomPanel::ApplicationKeys(count);
    UpdateToolTips(keys, count);
}

void VSoundClipBottomPanel::UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount)
{
    VBottomPanel::UpdateTips(*this, kKeyedTips, int(std::size(kKeyedTips)), keys, keyCount);
}
