/*
 * Shows a deck's cue points as columns of a cue, a beat-loop and a clear button, beside a lock
 * button, a clock and the loop-length chooser. The deck is read afresh whenever its state is
 * needed and is not changed here: presses go to the parent as messages, which for the column
 * buttons carry the column index. After the deck changes, EnableControls shows or hides the
 * buttons and asks for a new layout when the columns differ from those LayoutControls last
 * recorded. LayoutControls also picks the button size that painting then uses.
 */
#include "VCuePointAndBeatLoopPanel.h"

#include "LKey.h"
#include "LMenu.h"
#include "LTextCopy.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kLockedImage = 16, kUnlockedImage = 15;
constexpr int kLockWidth = 36, kLockHeight = 30;
constexpr int kChooserWidth = 36, kChooserHeight = 30;
constexpr int kTipBytes = 260;

// Mouse commands of the buttons, per column i.
constexpr int kCueDown = 1877, kCueUp = 1876;                 // + 3 i
// These runs leave room for eight columns: a ninth cue button would take 1900, the lock's up
// command, and a ninth loop button 1943, the first clear command.
constexpr int kLockDown = 1901, kLockUp = 1900;
constexpr int kLoopLeftUp = 1903, kLoopLeftDown = 1904;       // + 5 i
constexpr int kLoopRightUp = 1905, kLoopRightDown = 1906;     // + 5 i
constexpr int kClearDown = 1944, kClearUp = 1943;             // + 3 i

// Controls are made off screen and placed by the first layout.
constexpr int kParkedY = -300, kParkedWidth = 500, kParkedHeight = 30, kParkedStep = 510;

constexpr char kCueTip[] = "Click to set cue point";
constexpr char kLockTip[] = "Lock Cue Points to current values.";
constexpr char kClearTip[] = "Clear Cue Points";

// Index of a command within a run of kColumns commands step apart; -1 when
// command is not one of them.
int ColumnOf(int command, int first, int step)
{
    // The remainder keeps interleaved runs apart: 1909 is 5 past kLoopLeftDown and so column 1
    // there, but 6 past kLoopLeftUp and so -1. Negative offsets are refused first, as a multiple
    // such as -5 would pass the remainder test.
    const int offset = command - first;
    if (offset < 0 || offset % step != 0 || offset / step >= VCuePointAndBeatLoopPanel::kColumns)
        return -1;
    return offset / step;
}

void FillPaintArea(LPaintContext& context, const LGuiBrush& brush)
{
    LPaintSurface::FillRect(context, brush, int(context.fAreaX), int(context.fAreaY), int(context.fAreaWidth),
                            int(context.fAreaHeight));
}

} // namespace

VCuePointAndBeatLoopPanel::VCuePointAndBeatLoopPanel() : LEmbeddedWindow(false, false) {}

VCuePointAndBeatLoopPanel::~VCuePointAndBeatLoopPanel()
{
    // While this class's DestroyDialog still runs (the base's would not
    // take the chooser and the background down).
    Destroy();
}

// Picks the set columns plus the first unset one, which leaves a free cue button. With none set,
// columns 0 and 1 are both shown; with 0 and 1 set, column 2 joins them; with just 3 set, column 0
// is the free one and the result is 0 and 3.
unsigned VCuePointAndBeatLoopPanel::VisibleColumns(const bool (&set)[kColumns])
{
    int setCount = 0;
    for (bool s : set)
        setCount += s;
    unsigned shown = 1u; // column 0 always
    bool unsetShown = !set[0];
    // Column 1 is left out when neither it nor column 0 is set but a later one is, since column 0
    // is then the free one.
    if (setCount == 0 || set[0] || set[1]) {
        shown |= 2u;
        unsetShown = unsetShown || !set[1];
    }
    for (int i = 2; i < kColumns; ++i) {
        if (set[i]) {
            shown |= 1u << i;
        } else if (!unsetShown) {
            shown |= 1u << i;
            unsetShown = true;
        }
    }
    return shown;
}

bool VCuePointAndBeatLoopPanel::IsCueSet(int i) const
{
    // No deck or no cue entry counts as not set, so a panel without a deck works out columns 0 and
    // 1.
    const VCuePoint* cue = pDeck != nullptr ? pDeck->GetCuePoint(static_cast<unsigned long>(i)) : nullptr;
    return cue != nullptr && cue->position != VCuePoint::kNotSet;
}

unsigned VCuePointAndBeatLoopPanel::GetVisibleColumns() const
{
    bool set[kColumns] = {};
    for (int i = 0; i < kColumns; ++i)
        set[i] = IsCueSet(i);
    return VisibleColumns(set);
}

unsigned VCuePointAndBeatLoopPanel::ColumnState() const
{
    unsigned set = 0;
    for (int i = 0; i < kColumns; ++i)
        set |= unsigned(IsCueSet(i)) << i;
    // Shown columns fill the low bits, set cues the bits above them. Both are needed: setting cue
    // 0 when none is set leaves columns 0 and 1 shown, yet column 0 now needs its loop and clear
    // buttons placed.
    return GetVisibleColumns() | set << kColumns;
}

void VCuePointAndBeatLoopPanel::AutoSetSmallButtons()
{
    const unsigned shown = GetVisibleColumns();
    int columns = 0;
    for (int i = 0; i < kColumns; ++i)
        columns += (shown >> i) & 1u;
    // The one-pixel left margin and the two-pixel gap not needed after the last column net to the
    // -1.
    const int required = kColumnStepPixels * columns - 1;
    bSmall = required > GetClientAreaWidth() - kRightPartPixels;
}

void VCuePointAndBeatLoopPanel::InitDialog()
{
    CoolButtonContainerInit(*this);
    PaintBackgroundInit(*this);
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kDeckBox));
    // Counts parking slots, so that the controls, 500 wide and 510 apart, do not overlap off
    // screen.
    int parked = 0;
    _AddPaintControl(kIdClock, parked++ * kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
    clock.Init(*this, kIdClock);
    clock.PaintOnOwnWindow(); // changes with every frame while the deck plays
    loopLength.Init(*this);
    loopLength.MovePixels(parked++ * kParkedStep, kParkedY, kParkedWidth, kParkedHeight);

    auto addButton = [&](int id) {
        _AddPaintControl(id, parked++ * kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
    };
    for (int i = 0; i < kColumns; ++i) {
        addButton(CueId(i));
        CoolButtonInitUpDownCustomDraw(CueId(i), kCueUp + 3 * i, kCueDown + 3 * i);
    }
    addButton(kIdLock);
    CoolButtonInitUpDownCustomDraw(kIdLock, kLockUp, kLockDown);
    for (int i = 0; i < kColumns; ++i) {
        addButton(BeatLoopId(i));
        CoolButtonInitUpDownMouseButtonCustomDraw(BeatLoopId(i), kLoopLeftUp + 5 * i, kLoopLeftDown + 5 * i,
                                                  kLoopRightUp + 5 * i, kLoopRightDown + 5 * i);
    }
    for (int i = 0; i < kColumns; ++i) {
        addButton(ClearId(i));
        CoolButtonInitUpDownCustomDraw(ClearId(i), kClearUp + 3 * i, kClearDown + 3 * i);
    }
    // Registers the message that EvInterWinMessage relays to the parent with its id and values
    // unchanged.
    HandleInterWinMessage(*this, kMessageLoopLength);

    // The tip list holds pointers into this array, so it has to live until AddTools returns.
    char loopTips[kColumns][kTipBytes];
    ToolListItem tips[3 * kColumns + 1];
    int count = 0;
    for (int i = 0; i < kColumns; ++i)
        tips[count++] = { CueId(i), kCueTip };
    tips[count++] = { kIdLock, kLockTip };
    for (int i = 0; i < kColumns; ++i) {
        std::snprintf(loopTips[i], sizeof loopTips[i],
                      "Apply Beat Loop from Cue Point %d. Right Click to clear loaded value.", i + 1);
        tips[count++] = { BeatLoopId(i), loopTips[i] };
    }
    for (int i = 0; i < kColumns; ++i)
        tips[count++] = { ClearId(i), kClearTip };
    AddTools(tips, count, nullptr, 0);
}

void VCuePointAndBeatLoopPanel::DestroyDialog()
{
    loopLength.Destroy();
    CoolButtonContainerInit(*this);
    PaintBackgroundDestroy();
}

void VCuePointAndBeatLoopPanel::EnableControls()
{
    if (pDeck == nullptr)
        return;
    SetCoolButtonDown(kIdLock, pDeck->cueBeatLock);
    const unsigned shown = GetVisibleColumns();
    for (int i = 0; i < kColumns; ++i) {
        const bool column = (shown >> i) & 1u;
        // A shown column whose cue is not set keeps just its cue button.
        const bool set = column && IsCueSet(i);
        ShowControl(CueId(i), column);
        ShowControl(BeatLoopId(i), set);
        ShowControl(ClearId(i), set);
        UpdateBeatLoopTip(i);
    }
    // A column that came or went moves the others at once, not at the next
    // resize.
    if (ColumnState() != laidOutColumns)
        RelayoutWindow();
}

void VCuePointAndBeatLoopPanel::Command(int id, int)
{
    // The press just sends the message: the lock's look follows the deck's cueBeatLock flag, not
    // the mouse, so its release command needs no branch.
    if (id == kLockDown) {
        SendParentInterWinMessage(kMessageLock, 0, 0);
        return;
    }
    // The i declared here serves the whole else-if chain. Command 1880 is 3 past kCueDown, so it
    // sends kMessageCue with column 1.
    if (int i = ColumnOf(id, kCueDown, 3); i >= 0) {
        SetCoolButtonDown(CueId(i), true);
        SendParentInterWinMessage(kMessageCue, i, 0);
    } else if (i = ColumnOf(id, kCueUp, 3); i >= 0) {
        SetCoolButtonDown(CueId(i), false);
    } else if (i = ColumnOf(id, kLoopLeftDown, 5); i >= 0) {
        SetCoolButtonDown(BeatLoopId(i), true);
        SendParentInterWinMessage(kMessageApplyLoop, i, 0);
    } else if (i = ColumnOf(id, kLoopRightDown, 5); i >= 0) {
        SetCoolButtonDown(BeatLoopId(i), true);
        // Posted: the stored loop is cleared after this press is handled.
        PostParentInterWinMessage(kMessageClearLoop, i, 0);
    } else if (i = ColumnOf(id, kLoopLeftUp, 5); i >= 0) {
        SetCoolButtonDown(BeatLoopId(i), false);
    } else if (i = ColumnOf(id, kLoopRightUp, 5); i >= 0) {
        SetCoolButtonDown(BeatLoopId(i), false);
    } else if (i = ColumnOf(id, kClearDown, 3); i >= 0) {
        SendParentInterWinMessage(kMessageClear, i, 0);
    }
}

void VCuePointAndBeatLoopPanel::LayoutControls(int, int, int width, int height)
{
    // Comes first because it sets bSmall, on which the button width below depends.
    AutoSetSmallButtons();
    laidOutColumns = ColumnState();
    const int buttonWidth = bSmall ? kSmallButtonPixels : kButtonPixels;
    // A height of 100 gives rows of 32 starting at y 1, 35 and 69, with gaps of two pixels.
    const int rowHeight = (height - 4) / 3;
    const unsigned shown = GetVisibleColumns();
    int x = 1;
    for (int i = 0; i < kColumns; ++i) {
        if (!((shown >> i) & 1u))
            continue;
        MoveControlPixels(CueId(i), x, 1, buttonWidth, rowHeight);
        // For an unset cue EnableControls hides these two, so their old place does not matter.
        if (IsCueSet(i)) {
            MoveControlPixels(BeatLoopId(i), x, rowHeight + 3, buttonWidth, rowHeight);
            MoveControlPixels(ClearId(i), x, 2 * rowHeight + 5, buttonWidth, rowHeight);
        }
        x += buttonWidth + 2;
    }
    MoveControlPixels(kIdLock, width - kRightPartPixels, 1, kLockWidth, kLockHeight);
    MoveControlPixels(kIdClock, width - kRightPartPixels, 3 * rowHeight - 25, VDeckClock::kWidthPixels,
                      VDeckClock::kHeightPixels);
    // The chooser is a window of its own, so it is moved itself instead of through a control id.
    loopLength.MovePixels(width - kChooserWidth, 1, kChooserWidth, kChooserHeight);
}

void VCuePointAndBeatLoopPanel::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    if (pDeck == nullptr)
        return;
    if (id == kIdLock) {
        const bool locked = pDeck->cueBeatLock;
        FillPaintArea(context, pTheme->GetBrush(locked ? DJBrush::kButtonDark : DJBrush::kButtonLight));
        const LGuiImage& image = pTheme->GetImage(locked ? kLockedImage : kUnlockedImage);
        // Without a lock image the button still gets its face and border.
        if (!image.IsEmpty()) {
            const int w = image.GetWidth(), h = image.GetHeight();
            int width, height; // centred in the whole button, whatever part is redrawn
            context.GetClientAreaDimensions(width, height);
            image.Draw(context, (width - w) / 2, (height - h) / 2, w, h);
        }
        pTheme->DrawButtonBorder(context);
    } else if (int i = ColumnOf(id, kIdFirstCue, 3); i >= 0) {
        pTheme->DrawCuePointButton(context, IsCueSet(i), bSmall);
    } else if (i = ColumnOf(id, kIdFirstBeatLoop, 5); i >= 0) {
        pTheme->DrawBeatLoopButton(context, appliedLoop == i, bSmall);
        // Repainting the button thus also refreshes its tip when the deck's stored loop length has
        // changed.
        UpdateBeatLoopTip(i);
    } else if (i = ColumnOf(id, kIdFirstClear, 3); i >= 0) {
        pTheme->DrawCueClearButton(context);
    } else {
        return;
    }
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}

void VCuePointAndBeatLoopPanel::UpdateBeatLoopTip(int i)
{
    if (pDeck == nullptr)
        return;
    const int index = pDeck->GetCueLoopLength(static_cast<unsigned long>(i));
    // An index outside the table, such as a negative one, gives no label; index 3 gives "Apply 1
    // Beat Loop".
    const char* label = index >= 0 && index < VBeatLoopLengthUpDown::kLengths ? arBeatLoopLengths[index] : "";
    char tip[kTipBytes];
    std::snprintf(tip, sizeof tip, "Apply %s Beat Loop. Right Click to clear loaded value.", label);
    _GtkWidget* control = FindControl(BeatLoopId(i));
    // Only a changed text is handed on: this runs on every paint of the button.
    if (control != nullptr && std::string(GetToolText(control)) != tip)
        UpdateTool(control, tip, nullptr, nullptr, 0);
}

void VCuePointAndBeatLoopPanel::SetCuePointButtonDown(int i, bool down)
{
    if (i < 0 || i >= kColumns)
        return;
    SetCoolButtonDown(CueId(i), down);
}

void VCuePointAndBeatLoopPanel::RedrawBeatLoopButton(int i)
{
    if (i < 0 || i >= kColumns)
        return;
    if (_GtkWidget* control = FindControl(BeatLoopId(i)))
        _RedrawControl(control);
}

void VCuePointAndBeatLoopPanel::SetAppliedCueBeatLoopButton(int i)
{
    // Kept so that the button losing the highlight is redrawn as well. The new value is stored
    // before both redraws, and an index outside the columns, such as -1, leaves no button
    // highlighted.
    const int previous = appliedLoop;
    appliedLoop = i;
    RedrawBeatLoopButton(previous);
    RedrawBeatLoopButton(i);
}

void VCuePointAndBeatLoopPanel::UpdateCuePointToolTip(int i, const char* text)
{
    if (i < 0 || i >= kColumns || text == nullptr)
        return;
    char tip[kTipBytes];
    // The plain text stands unless a key is found below; a longer text is cut to the buffer.
    CopyOnCharacterBoundary(tip, sizeof tip, text);
    if (pDeck != nullptr && (pDeck->GetPosition() == kDeckA || pDeck->GetPosition() == kDeckB)) {
        // The cue keys of a deck are one run of commands, so column 2 of deck A looks up
        // kFirstCueKeyCommandA + 2.
        const int command = (pDeck->GetPosition() == kDeckA ? kFirstCueKeyCommandA : kFirstCueKeyCommandB) + i;
        unsigned long count = 0;
        const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
        for (unsigned long k = 0; keys != nullptr && k < count; ++k) {
            if (keys[k].command != command)
                continue;
            char key[LKey::kDescriptionBytes];
            keys[k].key.GetDescription(key);
            // A key without a description adds no empty brackets.
            if (key[0] != 0) {
                const std::string withKey = std::string(text) + " (" + key + ")";
                CopyOnCharacterBoundary(tip, sizeof tip, withKey.c_str());
            }
            break;
        }
    }
    UpdateTool(FindControl(CueId(i)), tip, nullptr, nullptr, 0);
}

void VCuePointAndBeatLoopPanel::EvInterWinMessage(int id, long a, long b)
{
    SendParentInterWinMessage(id, a, b);
}
