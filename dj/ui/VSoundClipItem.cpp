/*
 * Draws one row of the clip list and turns clicks, wheel turns and slider moves on it into
 * messages to the parent window, each but the wheel's tagged with the row's clip id. InitDialog
 * creates five custom-drawn buttons and a volume slider, and LayoutControls puts them in place.
 * The state flags are the one source for both the button positions and the painting: code outside
 * sets them and calls Repaint. Loop, Sync and Pitch flip their own flag before reporting, while
 * Play, Stop and selection only report and wait to be set from outside.
 */
#include "VSoundClipItem.h"

#include "LKey.h"
#include "LTextCopy.h"

#include <cstdio>
#include <iterator>

namespace {

// Controls are made off screen and placed by the first layout.
constexpr int kParkedY = -300;
constexpr int kParkedWidth = 500;
constexpr int kParkedHeight = 30;
// Larger than the parked width, so parked controls never overlap: they start at x 0, 510, 1020 and
// so on, with 10 pixels between them.
constexpr int kParkedStep = 510;

constexpr int kButtonWidth = 38;
constexpr int kButtonHeight = 26;
constexpr int kVolumeWidth = 120;
constexpr int kVolumeHeight = 22;
constexpr int kVolumeTop = 6;
// The slider covers width - 242 up to width - 122, which leaves 2 pixels before the Loop button at
// width - 120. Change these offsets together.
constexpr int kVolumeFromRight = 242;

constexpr int kTitleLeft = 86;
// The title's left edge, 86, plus the 248 pixels kept free at the right: the slider's 242 and a
// gap of 6. Moving the slider or the title means changing this too.
constexpr int kTitleRoomLess = 334; // the buttons and the slider
constexpr int kTitleBoxHeight = 30;

constexpr int kPlayUpPicture = 3, kPlayDownPicture = 5;
constexpr int kStopUpPicture = 31, kStopDownPicture = 32;

// Ties a button to the commands it sends; InitDialog walks the table to create the buttons, so a
// new button needs an entry here as well as a place in LayoutControls, IsOnControl and the drawing
// switch.
struct Button {
    int id;
    int pressed;
    int released;
};
constexpr Button kButtons[] = {
    { VSoundClipItem::kIdPlay, VSoundClipItem::kPlayPressed, VSoundClipItem::kPlayReleased },
    { VSoundClipItem::kIdStop, VSoundClipItem::kStopPressed, VSoundClipItem::kStopReleased },
    { VSoundClipItem::kIdLoop, VSoundClipItem::kLoopPressed, VSoundClipItem::kLoopReleased },
    { VSoundClipItem::kIdSync, VSoundClipItem::kSyncPressed, VSoundClipItem::kSyncReleased },
    { VSoundClipItem::kIdPitch, VSoundClipItem::kPitchPressed, VSoundClipItem::kPitchReleased },
};

constexpr ToolListItem kSoundClipToolList[] = {
    { VSoundClipItem::kIdPlay, "Play the sample." },
    { VSoundClipItem::kIdStop, "Stop the sample." },
    { VSoundClipItem::kIdVolume, "Adjust the volume of the sample." },
    { VSoundClipItem::kIdLoop, "Loop the sample." },
    { VSoundClipItem::kIdPitch, "Lock the pitch while syncing the beat." },
    { VSoundClipItem::kIdSync, "Sync the beat with a loaded deck." },
};

} // namespace

// Messages read iClipId at the moment they are sent, so a row that has been renumbered reports its
// new place from then on.
VSoundClipItem::VSoundClipItem(unsigned clipId) : LEmbeddedWindow(false, false), iClipId(clipId) { }

VSoundClipItem::~VSoundClipItem()
{
    // The controls and handlers go before the members they call.
    Destroy();
}

// Gives a literal the caller must not free, or null for a result that needs no alert; EvSyncAlert
// then shows nothing.
const char* VSoundClipItem::SyncAlertText(SoundClipList::SyncResult result)
{
    switch (result) {
    case SoundClipList::kSyncNoClip: return "The syncing of the sample has failed.";
    case SoundClipList::kSyncNoBPM: return "The BPM has not been calculated for the track of the currently synced deck.";
    case SoundClipList::kSyncOutOfRange: return "Vorn DJ is limited to between -50% to +50% of the original pitch.";
    default: return nullptr;
    }
}

void VSoundClipItem::InitDialog()
{
    PaintBackgroundInit(*this);
    CoolButtonContainerInit(*this);
    MouseHandlerInit(*this);
    int x = 0;
    for (const Button& b : kButtons) {
        _AddPaintControl(b.id, x, kParkedY, kParkedWidth, kParkedHeight, LPaintControlFlags { 1, 0, 0 });
        CoolButtonInitUpDownCustomDraw(b.id, b.released, b.pressed);
        x += kParkedStep;
    }
    // x has moved past the five buttons by now, so the slider is parked at 5 * 510 = 2550.
    _AddPaintControl(kIdVolume, x, kParkedY, kParkedWidth, kParkedHeight, {});
    volume.Init(*this, kIdVolume);
    volume.ShowLabels(false);
    AddTools(kSoundClipToolList, int(std::size(kSoundClipToolList)), nullptr, 0);
    HandleInterWinMessage(*this, VDBEditSlider::kMessageLevel);
    HandleInterWinMessage(*this, VDBEditSlider::kMessageDragEnded);
}

void VSoundClipItem::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
    MouseHandlerDestroy();
    PaintBackgroundDestroy();
}

// Null counts as an empty title, and a title too long for the buffer is cut between characters. An
// empty title also keeps the Loop button from toggling. Nothing is redrawn here; call Repaint
// afterwards.
void VSoundClipItem::SetTitle(const char* title)
{
    CopyOnCharacterBoundary(szTitle, sizeof szTitle, title != nullptr ? title : "");
}

void VSoundClipItem::SetVolumeLevel(LdB<signed char> level)
{
    // The flag makes EvInterWinMessage drop the level message the slider sends while it is being
    // set. Without it, a level set by the program would go back to the parent as if the user had
    // chosen it.
    bSettingVolume = true;
    volume.SetLevel(level);
    bSettingVolume = false;
    volume.UpdateNow();
}

void VSoundClipItem::Repaint()
{
    // State may be set before the row is in a window; there is nothing to redraw then.
    if (GetRootView() == nullptr)
        return;
    LPaintBackground::Update();
    EnableControls();
}

void VSoundClipItem::EnableControls()
{
    ShowControl(kIdPlay, true);
    const std::pair<int, bool> states[] = {
        { kIdPlay, bPlaying }, { kIdStop, bStopped }, { kIdLoop, bLoop }, { kIdSync, bSync }, { kIdPitch, bPitchLock },
    };
    for (const auto& [id, on] : states)
        SetCoolButtonDown(id, on);
}

// The flag is flipped before the message goes out and read again after it, so a parent that sets
// it back during the call also decides how the button ends up. The row must still exist when the
// message returns.
void VSoundClipItem::Toggle(bool& flag, int button, int message)
{
    flag = !flag;
    SendParentInterWinMessage(message, long(iClipId), flag ? 1 : 0);
    SetCoolButtonDown(button, flag);
}

void VSoundClipItem::Command(int id, int)
{
    // Only the pressed commands act; the released ones fall to the default, so one press cannot
    // toggle twice.
    switch (id) {
    case kPlayPressed:
        SendParentInterWinMessage(kMessagePlay, long(iClipId), 0);
        break;
    case kStopPressed:
        SendParentInterWinMessage(kMessageStop, long(iClipId), 0);
        break;
    case kLoopPressed:
        // A row without a clip title has nothing to loop.
        if (szTitle[0] != 0)
            Toggle(bLoop, kIdLoop, kMessageLoop);
        break;
    case kSyncPressed:
        Toggle(bSync, kIdSync, kMessageSync);
        break;
    case kPitchPressed:
        Toggle(bPitchLock, kIdPitch, kMessagePitch);
        break;
    default:
        break;
    }
}

void VSoundClipItem::LayoutControls(int, int, int width, int height)
{
    // Centres the buttons in the row: at a height of 34 they start at (34 - 26) / 2 = 4. The
    // slider keeps its fixed top instead.
    const int y0 = (height - kButtonHeight) / 2;
    MoveControlPixels(kIdPlay, 2, y0, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdStop, 42, y0, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdVolume, width - kVolumeFromRight, kVolumeTop, kVolumeWidth, kVolumeHeight);
    MoveControlPixels(kIdLoop, width - 120, y0, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdSync, width - 80, y0, kButtonWidth, kButtonHeight);
    MoveControlPixels(kIdPitch, width - 40, y0, kButtonWidth, kButtonHeight);
    LPaintBackground::UpdateIfResized();
}

// Tells a click on the row itself from one on a control. Right and bottom edges are excluded: Play
// covers x 2 to 39, so a click at 40 or 41, in the gap before Stop, still selects the row.
bool VSoundClipItem::IsOnControl(int x, int y) const
{
    for (int id : { kIdPlay, kIdStop, kIdVolume, kIdLoop, kIdSync, kIdPitch }) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        GetControlPixels(id, cx, cy, cw, ch);
        if (x >= cx && x < cx + cw && y >= cy && y < cy + ch)
            return true;
    }
    return false;
}

// The pictures follow the row's flags, not the button's own position, so a pressed Play button
// looks down only once bPlaying is set.
void VSoundClipItem::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    switch (id) {
    case kIdPlay:
        pTheme->DrawPNGButtonUpDown(context, bPlaying, pTheme->GetPictureImage(kPlayUpPicture),
                                    pTheme->GetPictureImage(kPlayDownPicture));
        break;
    case kIdStop:
        pTheme->DrawPNGButtonUpDown(context, bStopped, pTheme->GetPictureImage(kStopUpPicture),
                                    pTheme->GetPictureImage(kStopDownPicture));
        break;
    case kIdLoop:
        pTheme->DrawLoopButton(context, bLoop, "", "");
        break;
    case kIdSync:
        pTheme->DrawPlayControlTextButton(context, bSync, "Sync", false);
        break;
    case kIdPitch:
        pTheme->DrawPlayControlTextButton(context, bPitchLock, "Pitch", false);
        break;
    default:
        return;
    }
    // Drawn last so that the border lies over the button's face.
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}

void VSoundClipItem::EvInterWinMessage(int id, long, long)
{
    if (id == VDBEditSlider::kMessageLevel) {
        // The list hears only the user's changes, not the values it set.
        if (bSettingVolume)
            return;
        SendParentInterWinMessage(kMessageVolume, long(iClipId), volume.GetLevel().Get());
        ShowDBTooltip();
    } else if (id == VDBEditSlider::kMessageDragEnded) {
        BubbleTipHide();
    }
}

void VSoundClipItem::ShowDBTooltip()
{
    // The bubble is taken down by the drag-ended message, so one opened outside a drag would have
    // nothing here to close it.
    if (!volume.IsDragging())
        return;
    char text[64];
    const int level = volume.GetLevel().Get();
    if (level == VDBEditSlider::kOff)
        CopyOnCharacterBoundary(text, sizeof text, kVolumeOffText);
    else
        std::snprintf(text, sizeof text, "%d dB", level);
    // An open bubble only gets new text, so it follows the drag without being started again at
    // each step.
    if (BubbleTipHasActiveBubble())
        BubbleTipSetText(text);
    else
        BubbleTipRun(FindControl(kIdVolume), text, -1, -1, 0);
}

void VSoundClipItem::EvSyncAlert(SoundClipList::SyncResult result)
{
    if (const char* text = SyncAlertText(result))
        BubbleTipRun(FindControl(kIdSync), text, -1, -1, 0);
}

void VSoundClipItem::CmSoundClipInvalidPopup()
{
    // The row's centre on the screen: its Play button's place less the
    // button's offset in the row.
    int x = 0, y = 0, bx = 0, by = 0, bw = 0, bh = 0;
    GetControlAbsoluteScreenPositionPixels(kIdPlay, x, y);
    GetControlPixels(kIdPlay, bx, by, bw, bh);
    int width = 0, height = 0;
    GetClientSize(width, height);
    // With Play at screen x 502, its offset 2 and a row 600 wide, the bubble points at 502 - 2 +
    // 300 = 800.
    BubbleTipRun(nullptr, kInvalidClipText, x - bx + width / 2, y - by + height / 2, 0);
}

// Replaces the Play and Stop texts given in InitDialog, so the controls must exist by then.
void VSoundClipItem::UpdateTooltips(const char* playTip, const char* stopTip)
{
    UpdateTool(FindControl(kIdPlay), playTip, nullptr, nullptr, 0);
    UpdateTool(FindControl(kIdStop), stopTip, nullptr, nullptr, 0);
}

void VSoundClipItem::EvLButtonDown(int x, int y)
{
    if (IsOnControl(x, y))
        return;
    const uint32_t modifiers = GetClickModifiers();
    // Ctrl is tested first, so Ctrl and Shift together toggle the row. The row leaves bSelected
    // alone, since a selection can involve other rows too.
    if ((modifiers & LKey::kModCtrl) != 0)
        SendParentInterWinMessage(kMessageToggleSelect, long(iClipId), 0);
    else if ((modifiers & LKey::kModShift) != 0)
        SendParentInterWinMessage(kMessageRangeSelect, long(iClipId), 0);
    else
        SendParentInterWinMessage(kMessageSelect, long(iClipId), 0);
}

void VSoundClipItem::EvDoubleClick(int x, int y)
{
    // A second start of a playing clip would be heard: only a stopped one starts.
    if (!bPlaying && !IsOnControl(x, y))
        SendParentInterWinMessage(kMessagePlay, long(iClipId), 0);
}

void VSoundClipItem::EvMouseWheel(int, int, int delta)
{
    // The first value is the wheel amount, where the row's other messages carry the clip id.
    SendParentInterWinMessage(kMessageWheel, delta, 0);
}

void VSoundClipItem::PaintBackground(LPaintContext& context)
{
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    const int face = bSelected ? DJColour::kSampleSelectedFace : DJColour::kSampleFace;
    FillRect(context, LGuiSolidBrush(pTheme->GetColour(face)), 0, 0, width, height);
    DrawLine(context, pTheme->GetPen(DJPen::kSampleLine), 0, height - 1, width, height - 1);
    const LGuiFont previous = context.mFont;
    context.SelectFont(pTheme->GetFont(DJFont::kSampleTitle));
    context.SetTextColour(bSelected ? LGuiColor::FromRGB(0, 0, 0) : pTheme->GetColour(DJColour::kSampleTitle));
    // A row 600 wide leaves 266 pixels, from 86 to 352, with the slider starting at 358. At 334 or
    // less no title is drawn.
    const int room = width - kTitleRoomLess;
    if (room > 0 && szTitle[0] != 0) {
        int textWidth = 0, textHeight = 0;
        _MeasureText(context, szTitle, room, textWidth, textHeight);
        // Text taller than the row starts at the top edge rather than at a negative position.
        const int y = height > textHeight ? (height - textHeight) / 2 : 0;
        // A title longer than its room ends in an ellipsis rather than
        // running under the volume slider.
        DrawText(context, szTitle, kTitleLeft, y, room, kTitleBoxHeight, kAlignLeft, kAlignTop, kWrapNone,
                 kTrimEllipsis);
    }
    context.SelectFont(previous);
}
