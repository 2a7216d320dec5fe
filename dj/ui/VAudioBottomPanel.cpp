/*
 * Sets up the strip's five buttons, search box, tool list and tips, and routes the commands they
 * send. The constructor fills the command and caption arrays of the base class, and InitDialog
 * adds the search box once the base dialog is set up. Command turns search and focus changes into
 * messages to the owner, hands other ids to the base class and then refreshes the button states.
 */
#include "VAudioBottomPanel.h"

#include "LTextCopy.h"
#include "VBottomPanelButtons.h"

namespace {

// Shares its index with kCaptions: entry 3 is command 1408 with the caption "Export Audio
// Playlist". Reorder both together.
constexpr int kCommands[VBottomPanelBase::kButtonCount] = { 1397, 1406, 1407, 1408, 1403 };
constexpr const char* kCaptions[VBottomPanelBase::kButtonCount] = {
    "+ Add", "- Remove", "Clear", "Export Audio Playlist", "Import Audio Playlist",
};

constexpr ToolListItem kPlaylistToolList[] = {
    { 1344, "Add Music File(s)" },
    { 1345, "Remove Music File(s)" },
    { 1346, "Clear All File(s) from the list" },
    { 1358, "Import Audio Playlist to Audio Library" },
    { 1347, "Export Audio Library to an Audio playlist" },
};

// The last number in a row is the command of the matching button in kCommands. Export and import
// have no row.
constexpr VBottomTip kKeyedTips[] = {
    { 1344, "Add Music File(s)", 1397 },
    { 1345, "Remove Music File(s)", 1406 },
    { 1346, "Clear All File(s) from the list", 1407 },
};

constexpr int kLeftStep = 80;

} // namespace

VAudioBottomPanel::VAudioBottomPanel()
{
    for (int b = 0; b < kButtonCount; ++b) {
        iCommands[b] = kCommands[b];
        CopyOnCharacterBoundary(szCaptions[b], kCaptionBytes, kCaptions[b]);
    }
}

void VAudioBottomPanel::InitDialog()
{
    VBottomPanelBase::InitDialog();
    VBottomPanel::AddSearch(*this, *pTheme);
    HandleControlFocusChange(VBottomPanel::kSearchInputId, kSearchFocusCommand, false);
    HandleControlFocusChange(VBottomPanel::kSearchInputId, kSearchBlurCommand, true);
    AddTools(kPlaylistToolList, int(std::size(kPlaylistToolList)), nullptr, 0);
}

void VAudioBottomPanel::DestroyDialog()
{
    // The search box loses the focus (and says so) before it goes.
    _SetFocus(nullptr);
    VBottomPanelBase::DestroyDialog();
}

void VAudioBottomPanel::Command(int id, int value)
{
    LWindow* owner = GetParentWindow();
    if (id == VBottomPanel::kSearchChangedCommand) {
        if (owner != nullptr)
            owner->SendInterWinMessage(kMessageSearchChanged, 0, 0);
    } else if (id == kSearchFocusCommand || id == kSearchBlurCommand) {
        if (owner != nullptr)
            owner->SendInterWinMessage(kMessageSearchFocus, id == kSearchBlurCommand ? 1 : 0, 0);
    } else {
        VBottomPanelBase::Command(id, value);
    }
    // Runs after every command, with or without an owner, so the buttons shown as down agree with
    // bPressed.
    RedrawButtons();
}

void VAudioBottomPanel::RedrawButtons()
{
    for (int b = 0; b < kButtonCount; ++b)
        SetCoolButtonDown(kIds[b], bPressed[b]);
}

void VAudioBottomPanel::LayoutControls(int x, int y, int width, int height)
{
    VBottomPanelBase::LayoutControls(x, y, width, height);
    // Each left button present pushes the search box 80 further along: with three it starts at 25
    // + 240 = 265.
    VBottomPanel::PlaceSearch(*this, kSearchLeft + kLeftStep * LeftButtonsPresent(), height);
}

void VAudioBottomPanel::UpdateToolTips()
{
    unsigned long count = 0;
    const LKeyToCommandMap* keys = VBottomPanel::ApplicationKeys(count);
    UpdateToolTips(keys, count);
}

void VAudioBottomPanel::UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount)
{
    VBottomPanel::UpdateTips(*this, kKeyedTips, int(std::size(kKeyedTips)), keys, keyCount);
}

void VAudioBottomPanel::ShowBubbleTipRun(int id, const char* text, int flag, const char* title)
{
    BubbleTipRun(FindControl(id), text, -1, -1, flag, title);
}
