/*
 * Shows a deck's letter, title, times, pitch and BPM in a strip with a beat-state button and a
 * menu button. The owner calls SetDeck first, since layout, painting, BPM and pitch do nothing
 * without a deck, and InitDialog creates the controls that the text setters write to. Track, time
 * and pitch changes are pushed in by calls, while the BPM is read from the deck. While the BPM is
 * missing, a timer that renews itself flashes the BPM field, its id guarded by flashLock. Button
 * presses go to the parent as messages or commands.
 */
#include "VDeckInfoWindow.h"

#include "LKey.h"
#include "LMenu.h"
#include "LTextCopy.h"
#include "EventLoop.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <strings.h>

namespace {

constexpr int kBevel[4] = { 76, 77, 78, 79 };
constexpr int kMenuUpPicture = 18, kMenuDownPicture = 19;
constexpr int kMenuPressed = 1753, kMenuReleased = 1752;
constexpr int kBeatPressed = 1750, kBeatReleased = 1749;
// Controls are created above the visible area, 500 wide and 510 apart so that they do not overlap,
// and stay there until LayoutControls places them.
constexpr int kParkedY = -300, kParkedWidth = 500, kParkedStep = 510;
constexpr int kLabelHeight = 14;
constexpr char kUnknownBpm[] = "BPM Unknown";
constexpr char kZeroPitch[] = "0.0%";
constexpr char kStrictTip[] = "Strict: Perform all operations according to the calculated beat positions";

void SetColours(LWindow& window, int id, const LGuiColor& text, const LGuiColorAlpha& back)
{
    window.SetStaticTextColor(id, text.red, text.green, text.blue);
    window.SetStaticTextBackgroundColor(id, back.red, back.green, back.blue);
}

LGuiPen Pen(const LGuiColor& colour)
{
    LGuiPen pen;
    pen.mColour = colour;
    return pen;
}

} // namespace

unsigned VDeckInfoFlashTimer::Add(uint32_t delayMs, std::function<void()> callback)
{
    return platform::EventLoop::Main().AddTimer(delayMs, std::move(callback));
}

void VDeckInfoFlashTimer::Remove(unsigned id)
{
    platform::EventLoop::Main().RemoveSource(id);
}

void VTimeLabel::Prepaint(LPaintContext& context)
{
    // Only the area being redrawn is filled, but the text below is centred in the whole label, so
    // a partial repaint puts it in the same place as a full one.
    FillRect(context, pTheme->GetBrush(DJBrush::kInfoFace), int(context.fAreaX), int(context.fAreaY),
             int(context.fAreaWidth), int(context.fAreaHeight));
    const LGuiFont previous = context.mFont;
    context.SelectFont(pTheme->GetFont(DJFont::kText));
    context.SetTextColour(pTheme->GetColour(DJColour::kInfoText));
    DrawText(context, text, 0, 0, GetWidth(), GetHeight(), kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis);
    context.SelectFont(previous);
}

// A timer passed in stays the caller's and must outlive the window, because the destructor may
// still call it to remove a pending flash. Null selects the window's own timer.
VDeckInfoWindow::VDeckInfoWindow(VDeckInfoFlashTimer* timer)
    : LEmbeddedWindow(false, false), pTimer(timer != nullptr ? timer : &ownTimer)
{
}

VDeckInfoWindow::~VDeckInfoWindow()
{
    // The pending callback holds a plain pointer to this window, so it has to be removed before
    // the window goes away.
    std::lock_guard<std::recursive_mutex> guard(flashLock);
    if (flashTimer != 0)
        pTimer->Remove(flashTimer);
    flashTimer = 0;
}

// Null is ignored and leaves the earlier deck in place. The letter is counted from the position: 0
// gives A, 1 gives B.
void VDeckInfoWindow::SetDeck(const DJDeck* deck)
{
    if (deck == nullptr)
        return;
    pDeck = deck;
    std::snprintf(deckLetter, sizeof deckLetter, "%c", 'A' + static_cast<int>(deck->GetPosition()));
}

void VDeckInfoWindow::SetDeckInfo(const char* title, const char* artist, const char* lengthText)
{
    RestartFlash();
    char text[2 * kTextBytes];
    std::snprintf(text, sizeof text, "%s - %s", artist != nullptr ? artist : "", title != nullptr ? title : "");
    SetStaticText(kIdTitle, text);
    // A new track starts with nothing elapsed, so its full length stands as the remaining time.
    SetDeckTime("0:00:00.0", lengthText != nullptr ? lengthText : "0:00:00.0");
    UpdateBPM();
}

void VDeckInfoWindow::SetLabel(VTimeLabel& label, const char* text)
{
    // The times are pushed in far more often than their text changes; equal text returns here
    // without a repaint, and timeLabelPaints counts only the real changes.
    if (strcasecmp(label.text, text) == 0)
        return;
    CopyOnCharacterBoundary(label.text, sizeof label.text, text);
    ++timeLabelPaints;
    label.Update();
}

void VDeckInfoWindow::SetDeckTime(const char* elapsed, const char* remaining)
{
    char text[VTimeLabel::kTextBytes];
    std::snprintf(text, sizeof text, "+ %s", elapsed);
    SetLabel(elapsedLabel, text);
    std::snprintf(text, sizeof text, "- %s", remaining);
    SetLabel(remainingLabel, text);
}

// Compares with the text on display, so setting the same length again does not touch the control.
void VDeckInfoWindow::SetTrackLength(LSoundTime length)
{
    char text[kSoundTimeTextBytes];
    length._GetTextHMMSSF(text);
    char shown[kTextBytes] = "";
    GetText(kIdLength, shown, sizeof shown);
    if (strcasecmp(shown, text) != 0)
        SetStaticText(kIdLength, text);
}

void VDeckInfoWindow::UpdateBPM()
{
    if (pDeck == nullptr)
        return;
    char text[64];
    if (pDeck->GetBPM() > 1)
        std::snprintf(text, sizeof text, "%.2f BPM", pDeck->GetBPM());
    else
        CopyOnCharacterBoundary(text, sizeof text, kUnknownBpm);
    SetStaticText(kIdBpm, text);
    // The pitch text starts right after the BPM text, so a new BPM width moves it and may decide
    // whether the length still fits.
    RelayoutWindow();
}

// The pitch counts tenths of a percent around 500: 523 shows +2.3%, 460 shows -4.0%. With a known
// BPM that the deck's rate changes, the resulting tempo is added: 128 at a rate of 1.023 gives
// "+2.3% (130.94 BPM)".
void VDeckInfoWindow::EvPitchChange(int pitch)
{
    if (pDeck == nullptr)
        return;
    char text[128];
    if (pitch > 500)
        std::snprintf(text, sizeof text, "+%d.%d%%", (pitch - 500) / 10, (pitch - 500) % 10);
    else if (pitch == 500)
        CopyOnCharacterBoundary(text, sizeof text, kZeroPitch);
    else
        std::snprintf(text, sizeof text, "-%d.%d%%", (500 - pitch) / 10, (500 - pitch) % 10);
    const double bpm = pDeck->GetBPM();
    if (bpm > 1) {
        const double pitched = bpm * pDeck->GetRate();
        if (std::fabs(pitched - bpm) > 0x1p-52) {
            // The percentage is copied out first because snprintf must not read from the buffer it
            // is writing to.
            char percent[32];
            CopyOnCharacterBoundary(percent, sizeof percent, text);
            std::snprintf(text, sizeof text, "%s (%0.2f BPM)", percent, pitched);
        }
    }
    ShowControl(kIdPitch, pitch != 500);
    // The width is taken before and after the text changes, so the strip is laid out again only
    // when the width differs or the pitch arrives at or leaves zero, where the field is hidden or
    // shown.
    const int before = MeasureTextWidth(kIdPitch);
    SetStaticText(kIdPitch, text);
    const int after = MeasureTextWidth(kIdPitch);
    if ((pitch == 500) != (lastPitch == 500) || before != after)
        RelayoutWindow();
    lastPitch = pitch;
}

bool VDeckInfoWindow::IsFlashTimerSet() const
{
    std::lock_guard<std::recursive_mutex> guard(flashLock);
    return flashTimer != 0;
}

void VDeckInfoWindow::StartBpmFlash()
{
    RestartFlash();
}

// Removes a pending timer before adding another, so at most one is waiting. With a BPM above 0
// none is added, which also ends a flash left over from the previous track.
void VDeckInfoWindow::RestartFlash()
{
    if (pDeck == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(flashLock);
    if (flashTimer != 0)
        pTimer->Remove(flashTimer);
    flashTimer = 0;
    if (pDeck->GetBPM() <= 0)
        flashTimer = pTimer->Add(kFirstFlashMs, [this] { TimerAction(); });
}

void VDeckInfoWindow::TimerAction()
{
    // The lock is held through the whole step, including the repaint calls. It is recursive, so
    // code reached from here on the same thread can take it again, as IsFlashTimerSet does.
    std::lock_guard<std::recursive_mutex> guard(flashLock);
    flashTimer = 0; // it fired
    if (pDeck == nullptr || !pDeck->IsLoaded())
        return;
    // Each firing flips between the two looks while the BPM is below 1. Once a BPM is there, the
    // flag goes off, the update below shows the number in normal colours, and no further timer is
    // added.
    bFlashOn = pDeck->GetBPM() < 1 ? !bFlashOn : false;
    UpdateBpmFlash();
    if (pDeck->GetBPM() < 1)
        flashTimer = pTimer->Add(kFlashMs, [this] { TimerAction(); });
}

void VDeckInfoWindow::SetBpmColours(bool flash)
{
    SetColours(*this, kIdBpm, pTheme->GetColour(flash ? DJColour::kInfoFlashText : DJColour::kInfoText),
               pTheme->GetBrush(flash ? DJBrush::kInfoFlash : DJBrush::kInfoFace).mColour);
}

void VDeckInfoWindow::UpdateBpmFlash()
{
    if (pDeck == nullptr)
        return;
    char text[64];
    // The progress is a fraction: 0.425 shows as 42.50%. The other phase shows the BPM, or that it
    // is unknown.
    if (bFlashOn)
        std::snprintf(text, sizeof text, "%s %.2f%%", "Scanning BPM...", 100.0 * pDeck->bpmScanProgress);
    else if (pDeck->GetBPM() > 1)
        std::snprintf(text, sizeof text, "%.2f BPM", pDeck->GetBPM());
    else
        CopyOnCharacterBoundary(text, sizeof text, kUnknownBpm);
    SetBpmColours(bFlashOn);
    SetStaticText(kIdBpm, text);
    RelayoutWindow();
}

// Restores the colours but leaves the timer alone; TimerAction ends by itself when it finds no
// loaded deck.
void VDeckInfoWindow::ClearFlash()
{
    if (!bFlashOn)
        return;
    bFlashOn = false;
    SetBpmColours(false);
    _RedrawControl(FindControl(kIdBpm));
}

void VDeckInfoWindow::ClearInfo()
{
    SetStaticText(kIdTitle, " - ");
    SetStaticText(kIdBpm, "");
    SetLabel(elapsedLabel, "+ 0:00:00.0");
    SetLabel(remainingLabel, "- 0:00:00.0");
    // LayoutControls compares the pitch text with this exact string to tell that the field takes
    // no room, so the two must stay the same.
    SetStaticText(kIdPitch, kZeroPitch);
    SetTrackLength(LSoundTime(0));
    ShowControl(kIdPitch, false);
    ClearFlash();
}

void VDeckInfoWindow::SetBeatStateStrict(bool strict)
{
    if (strict == bStrict)
        return;
    bStrict = strict;
    // The button is down for FreeStyle and up for Strict, hence the negation here, in
    // EnableControls and in the drawing.
    SetCoolButtonDown(kIdBeatState, !bStrict);
    UpdateTooltips();
}

void VDeckInfoWindow::UpdateTooltips()
{
    char key[LKey::kDescriptionBytes] = "";
    unsigned long count = 0;
    const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
    // Takes the first key bound to the command. A command of 0 means none is known: the loop does
    // not run, and the tip is written without a key.
    for (unsigned long i = 0; keys != nullptr && i < count && beatStateCommand != 0; ++i)
        if (keys[i].command == beatStateCommand && keys[i].key.code != 0) {
            keys[i].key.GetDescription(key);
            break;
        }
    char tip[2 * kTextBytes];
    if (key[0] != 0 && bStrict)
        std::snprintf(tip, sizeof tip, "Strict (%s): Perform all operations according to the calculated beat positions", key);
    else if (key[0] != 0)
        std::snprintf(tip, sizeof tip, "FreeStyle (%s): Perform all operations ignoring the calculated beat positions", key);
    else if (bStrict)
        CopyOnCharacterBoundary(tip, sizeof tip, kStrictTip);
    else
        CopyOnCharacterBoundary(tip, sizeof tip, "FreeStyle: Perform all operations ignoring the calculated beat positions");
    AddTool(FindControl(kIdBeatState), tip, nullptr, nullptr, 0);
}

void VDeckInfoWindow::InitDialog()
{
    PaintBackgroundInit(*this);
    CoolButtonContainerInit(*this);
    MouseHandlerInit(*this);
    AddHyperLink(kIdBpm, "", 0, kParkedY, kParkedWidth);
    AddTool(FindControl(kIdBpm), "Edit BPM", nullptr, nullptr, 0);
    AddStatic(kIdTitle, "", kParkedStep, kParkedY, kParkedWidth);
    AddStatic(kIdLength, "", 2 * kParkedStep, kParkedY, kParkedWidth);
    AddStatic(kIdPitch, "", 3 * kParkedStep, kParkedY, kParkedWidth);
    for (int id : { kIdTitle, kIdBpm, kIdLength, kIdPitch })
        SetColours(*this, id, pTheme->GetColour(DJColour::kInfoText), pTheme->GetBrush(DJBrush::kInfoFace).mColour);
    _AddPaintControl(kIdElapsed, 4 * kParkedStep, kParkedY, kParkedWidth, kLabelHeight, {});
    _AddPaintControl(kIdRemaining, 5 * kParkedStep, kParkedY, kParkedWidth, kLabelHeight, {});
    // Each label is attached by id, so its paint control has to be added first.
    elapsedLabel.Init(*this, kIdElapsed);
    remainingLabel.Init(*this, kIdRemaining);
    // Both times change while the deck plays: drawn apart from the strip.
    elapsedLabel.PaintOnOwnWindow();
    remainingLabel.PaintOnOwnWindow();
    ShowControl(kIdPitch, false);
    _AddPaintControl(kIdBeatState, 6 * kParkedStep, kParkedY, 28, 28, {});
    _AddPaintControl(kIdMenu, 7 * kParkedStep, kParkedY, 14, 28, {});
    CoolButtonInitUpDownCustomDraw(kIdBeatState, kBeatReleased, kBeatPressed);
    CoolButtonInitUpDownCustomDraw(kIdMenu, kMenuReleased, kMenuPressed);
    AddTool(FindControl(kIdBeatState), kStrictTip, nullptr, nullptr, 0);
    AddTool(FindControl(kIdMenu), "Show context menu", nullptr, nullptr, 0);
    // Comes last because it writes to the controls and labels set up above.
    ClearInfo();
}

void VDeckInfoWindow::DestroyDialog()
{
    PaintBackgroundDestroy();
    CoolButtonContainerInit(*this);
    MouseHandlerDestroy();
}

void VDeckInfoWindow::EnableControls()
{
    SetCoolButtonDown(kIdBeatState, !bStrict);
    SetCoolButtonDown(kIdMenu, bMenuButtonDown);
}

void VDeckInfoWindow::Command(int id, int)
{
    switch (id) {
    case kMenuPressed:
        // The flag makes CoolButtonCustomDraw show the pressed picture while the parent handles
        // the message. It is cleared afterwards, and the button is released to match.
        bMenuButtonDown = true;
        SendParentInterWinMessage(kMessageContextMenu, 0, 0);
        bMenuButtonDown = false;
        SetCoolButtonDown(kIdMenu, false);
        return;
    case kBeatPressed:
        // Only asks the parent to toggle; bStrict and the button follow when SetBeatStateStrict is
        // called.
        PostParentCommand(kCommandToggleBeatState);
        return;
    case kIdBpm:
        SendParentInterWinMessage(kMessageEditBpm, 0, 0);
        return;
    default:
        return;
    }
}

void VDeckInfoWindow::LayoutControls(int, int, int width, int)
{
    if (pDeck == nullptr)
        return;
    // Works out the room left on the lower line for the track length. At width 400 with a BPM text
    // of 70 and no pitch, that is 361 - 70 - 65 = 226; the length is shown when more than 48
    // remain.
    const int free = width - 39;
    int bpmWidth = MeasureTextWidth(kIdBpm);
    char pitch[kTextBytes] = "";
    GetText(kIdPitch, pitch, sizeof pitch);
    const int pitchWidth = MeasureTextWidth(kIdPitch);
    // At zero the pitch field is hidden, so its width is not counted.
    const int counted = std::strcmp(pitch, kZeroPitch) != 0 ? pitchWidth : 0;
    int room = free - bpmWidth - (counted + 65);
    if (room - 48 <= 28) {
        SetStaticText(kIdBpm, kUnknownBpm);
        bpmWidth = MeasureTextWidth(kIdBpm);
        room = free - bpmWidth - (counted + 65);
    }
    MoveControlPixels(kIdMenu, 36, 7, 14, 28);
    MoveControlPixels(kIdBeatState, 52, 7, 28, 28);
    MoveControlPixels(kIdTitle, 82, 7, width - 147, kLabelHeight);
    MoveControlPixels(kIdBpm, 82, 21, bpmWidth, kLabelHeight);
    MoveControlPixels(kIdPitch, bpmWidth + 84, 21, pitchWidth, kLabelHeight);
    // The right-hand columns are tied to the right edge: the length ends at width - 63, where the
    // elapsed time begins, and the title above ends 2 pixels before that.
    MoveControlPixels(kIdLength, width - 111, 21, 48, kLabelHeight);
    MoveControlPixels(kIdElapsed, width - 63, 7, 59, kLabelHeight);
    MoveControlPixels(kIdRemaining, width - 61, 21, 57, kLabelHeight);
    ShowControl(kIdLength, room > 48);
}

void VDeckInfoWindow::PaintBackground(LPaintContext& context)
{
    if (pDeck == nullptr)
        return;
    int w = 0, h = 0;
    context.GetClientAreaDimensions(w, h);
    FillRect(context, pTheme->GetBrush(DJBrush::kInfoFace), 0, 0, w, h);
    // Two nested one-pixel frames form the bevel, with separate colours for the top-left and
    // bottom-right sides. Where two lines share a corner, the later entry covers the earlier one.
    const struct {
        int colour, x1, y1, x2, y2;
    } lines[] = {
        { kBevel[0], 0, 0, w - 1, 0 }, { kBevel[0], 0, 0, 0, h - 1 },
        { kBevel[1], 1, 1, w - 2, 1 }, { kBevel[1], 1, 1, 1, h - 2 },
        { kBevel[2], 1, h - 2, w - 2, h - 2 }, { kBevel[2], w - 2, h - 2, w - 2, 1 },
        { kBevel[3], 0, h - 1, w - 1, h - 1 }, { kBevel[3], w - 1, h - 1, w - 1, 0 },
    };
    for (const auto& line : lines)
        DrawLine(context, Pen(pTheme->GetColour(line.colour)), line.x1, line.y1, line.x2, line.y2);
    // Smoothing is off only for this frame, whose half-pixel coordinates lie on pixel centres, and
    // must be back on for the drawing that follows.
    context.SetAntiAlias(false);
    ApplyPen(context, Pen(LGuiColor::FromRGB(0, 0, 0)));
    StrokeRect(context, 3.5f, 4.5f, float(w - 8), float(h - 8));
    context.SetAntiAlias(true);
    FillRect(context, pTheme->GetBrush(DJBrush::kInfoLetterBox), 7, 7, 28, 28);
    const LGuiFont previous = context.mFont;
    context.SelectFont(pTheme->GetFont(DJFont::kInfoLetter));
    context.SetTextColour(pTheme->GetDeckColour(pDeck->GetPosition()));
    DrawText(context, deckLetter, 6, 8, 28, 28, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis);
    context.SelectFont(previous);
}

void VDeckInfoWindow::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    if (id == kIdBeatState)
        pTheme->DrawBeatStateButton(context, !bStrict);
    else if (id == kIdMenu)
        pTheme->DrawPNGButtonUpDown(context, bMenuButtonDown, pTheme->GetPictureImage(kMenuUpPicture),
                                    pTheme->GetPictureImage(kMenuDownPicture));
    // Drawn after the button's face, so that the highlight is not painted over.
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}

// Sends the same message as the menu button but leaves bMenuButtonDown alone, so the button does
// not look pressed.
void VDeckInfoWindow::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMessageContextMenu, 0, 0);
}
