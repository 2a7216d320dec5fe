/*
 * Turns an existing GTK widget into a level control in whole decibels. DBEditInit creates the
 * object, stores it on the widget under a data key and ties its deletion to the widget's destroy
 * signal, which is how GetThisProperty and the window hook find it later. Mouse and wheel input is
 * converted to a level and goes through SetLevel, which clamps and repaints. A press must come
 * before EvMouseMove has an effect, and only that path runs the owner's command. Painting and the
 * mouse use slightly different tracks, so the bar's end need not lie exactly under the pointer.
 */
#include "LDBEdit.h"

#include "LDBEditHook.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kTagThis = "DBet";
constexpr int kLowestLevelDB = -127;
constexpr int kHighestLevelDB = 127;
// The track runs from x 2 to W - 2 for the mouse; the bar and thumb keep 10
// pixels from the right edge.
constexpr int kMouseMarginPixels = 2;
constexpr int kTrackShortfallPixels = 10;
constexpr int kBarInset = 2;
constexpr int kInnerInset = 4;
constexpr int kThumbWidthPixels = 8;
constexpr int kThumbInnerWidthPixels = 4;
constexpr int kTextX = 12;
constexpr double kWheelFractionOfHalfRange = 0.1;
constexpr int kSmallestWheelStep = 2; // steps below it become 1 dB
constexpr unsigned kThumbInnerBlueRaise = 8000; // on the 16-bit channel scale

constexpr LGuiColor kBackground = LGuiColor::FromRGB(167, 174, 166);
constexpr LGuiColor kGreenOuter = LGuiColor::FromRGB(102, 153, 51);
constexpr LGuiColor kGreenInner = LGuiColor::FromRGB(153, 204, 102);
constexpr LGuiColor kRedOuter = LGuiColor::FromRGB(135, 10, 22);
constexpr LGuiColor kRedInner = LGuiColor::FromRGB(192, 0, 85);
// The selection colour of the program's dark theme.
constexpr LGuiColor kThumb = LGuiColor::FromRGB(0x2f, 0x6f, 0xb5);

// The sum is capped at 0xFFFF because a larger one would wrap in the 16-bit channel and turn a
// bright blue dark.
LGuiColor RaisedBlue(LGuiColor c)
{
    c.blue = uint16_t(std::min(unsigned(c.blue) + kThumbInnerBlueRaise, 0xFFFFu));
    return c;
}

// Empty and inside-out boxes draw nothing (a bar of no length); a box is cut
// at left, so that a bar whose 0 dB lies left of the control (a range above
// 0 dB) starts at the inset like any other.
void Box(LPaintContext& context, LGuiColor colour, int x, int y, int width, int height, int left = 0)
{
    if (x < left) {
        width -= left - x;
        x = left;
    }
    if (width > 0 && height > 0)
        LPaintSurface::FillRect(context, LGuiSolidBrush(colour), x, y, width, height);
}

// The window's dB wrappers land here.
class WindowHook : public LDBEditHook {
public:
    void DBEditInit(LWindow& window, int id) override { LDBEdit::DBEditInit(window, id); }
    // The result tells the caller whether the control is a dB edit at all; the same holds for the
    // two level calls below.
    bool SetRange(_GtkWidget* control, int minimum, int maximum) override
    {
        LDBEdit* edit = LDBEdit::GetThisProperty(control);
        if (edit != nullptr)
            edit->SetRange(LdB<signed char>(static_cast<signed char>(minimum)),
                           LdB<signed char>(static_cast<signed char>(maximum)));
        return edit != nullptr;
    }
    bool SetLevel(_GtkWidget* control, int level) override
    {
        LDBEdit* edit = LDBEdit::GetThisProperty(control);
        if (edit != nullptr)
            edit->SetLevel(LdB<signed char>(static_cast<signed char>(level)));
        return edit != nullptr;
    }
    // Without a dB edit, level keeps the value the caller gave it.
    bool GetLevel(_GtkWidget* control, int& level) override
    {
        const LDBEdit* edit = LDBEdit::GetThisPropertyConst(control);
        if (edit != nullptr)
            level = edit->GetLevel().Get();
        return edit != nullptr;
    }
};

// The object goes with its control.
void OnControlDestroyed(GtkWidget* control, gpointer self)
{
    auto* edit = static_cast<LDBEdit*>(self);
    // The key is cleared only while it still names this object, so a lookup after the delete
    // cannot return a dangling pointer.
    if (g_object_get_data(G_OBJECT(control), kTagThis) == edit)
        g_object_set_data(G_OBJECT(control), kTagThis, nullptr);
    delete edit;
}

} // namespace

void LDBEdit::InstallWindowHook()
{
    // Static, so the installed pointer stays valid after this function returns, and a second call
    // passes the same object again.
    static WindowHook hook;
    LDBEditHook::Install(&hook);
}

LDBEdit* LDBEdit::DBEditInit(LWindow& window, int id)
{
    GtkWidget* control = window.FindControl(id);
    if (control == nullptr)
        return nullptr;
    if (LDBEdit* old = GetThisProperty(control)) {
        // The old object's destroy handler has to go before the object does; otherwise the
        // widget's end would delete it a second time.
        g_signal_handlers_disconnect_by_func(control, reinterpret_cast<gpointer>(OnControlDestroyed), old);
        OnControlDestroyed(control, old);
    }
    auto* edit = new LDBEdit;
    // On failure nothing has been stored on or connected to the widget yet, so a plain delete is
    // enough. An earlier dB edit of the control is already gone by then.
    if (!edit->InitOnView(window, control)) {
        delete edit;
        return nullptr;
    }
    g_object_set_data(G_OBJECT(control), kTagThis, edit);
    edit->SetRange(LdB<signed char>(kDefaultMinimumDB), LdB<signed char>(kDefaultMaximumDB));
    edit->iDragCommand = id;
    g_signal_connect(control, "destroy", G_CALLBACK(OnControlDestroyed), edit);
    edit->Update();
    return edit;
}

LDBEdit* LDBEdit::GetThisProperty(GtkWidget* control)
{
    // A control that never became a dB edit has no such key, and GObject then returns null.
    return control != nullptr ? static_cast<LDBEdit*>(g_object_get_data(G_OBJECT(control), kTagThis)) : nullptr;
}

void LDBEdit::SetRange(LdB<signed char> minimum, LdB<signed char> maximum)
{
    // Sorting the ends keeps iMinimum <= iMaximum, which std::clamp requires here and in SetLevel.
    // Narrowing the range to -20..-6 moves a level of 0 to -6.
    iMinimum = std::min(minimum.Get(), maximum.Get());
    iMaximum = std::max(minimum.Get(), maximum.Get());
    iLevel = std::clamp(iLevel, iMinimum, iMaximum);
    Update();
}

void LDBEdit::SetLevel(LdB<signed char> level)
{
    iLevel = std::clamp(int(level.Get()), iMinimum, iMaximum);
    Update();
}

LdB<signed char> LDBEdit::GetLevel() const
{
    return LdB<signed char>(static_cast<signed char>(std::clamp(iLevel, kLowestLevelDB, kHighestLevelDB)));
}

int LDBEdit::LevelFromX(int x, int width, int minimum, int maximum, int current)
{
    const long long span = width - 2 * kMouseMarginPixels;
    if (span <= 0)
        return current; // no track to point into
    // For a width of 100 and a range of -36 to 12 the span is 96. At x = 50, n is 48 * 48 = 2304,
    // which gives 24 steps and -12 dB; at x = 51 the exact 24.5 rounds to 25 steps and -11 dB.
    // Left of the track n is negative, and the clamp below brings the result back to the minimum.
    const long long n = (long long)(x - kMouseMarginPixels) * (maximum - minimum);
    // Rounded to the nearest decibel, halves away from the minimum.
    const long long steps = n >= 0 ? (n + span / 2) / span : (n - span / 2) / span;
    const long long level = std::clamp<long long>(minimum + steps, minimum, maximum);
    return int(std::clamp<long long>(level, kLowestLevelDB, kHighestLevelDB));
}

int LDBEdit::WheelStep(int minimum, int maximum)
{
    // The default range of 48 dB gives 24 * 0.1 = 2.4, cut to 2. A range of 10 dB gives 0.5, cut
    // to 0, and without the test below the wheel would not move the level.
    const int step = int((maximum - minimum) / 2 * kWheelFractionOfHalfRange);
    return step < kSmallestWheelStep ? 1 : step;
}

namespace {

// Pixels per decibel of the bar: at least one, none for an empty range.
double BarScale(int width, int minimum, int maximum)
{
    const int track = width - kTrackShortfallPixels;
    // At a width of 250 the default range gets 240 / 48 = 5 pixels per dB. At a width of 40 the
    // quotient would be 0.625 and is raised to 1, so the bar can then be longer than the control.
    return maximum > minimum ? std::max(double(track) / double(maximum - minimum), 1.0) : 0.0;
}

} // namespace

int LDBEdit::ZeroX(int width, int minimum, int maximum)
{
    // With 5 pixels per dB and a minimum of -36 this is 180. A minimum above 0 dB gives a negative
    // x.
    return int(-minimum * BarScale(width, minimum, maximum));
}

void LDBEdit::Paint(LPaintContext& context)
{
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    const int track = width - kTrackShortfallPixels;
    const int level = iLevel;
    Box(context, kBackground, 0, 0, width, height);
    int thumbX = kBarInset;
    // A control too narrow for a track, or a range of one level, shows no bar.
    if (width > 2 * kMouseMarginPixels && iMaximum > iMinimum) {
        const double scale = BarScale(width, iMinimum, iMaximum);
        const int zero = ZeroX(width, iMinimum, iMaximum);
        // Signed, measured from the 0 dB point. With zero at 180 and 5 pixels per dB, +6 dB gives
        // 30 and a thumb at 210, while -6 dB gives -30 and a thumb at 152.
        const int length = int(level * scale);
        if (level > 0) {
            // Fully green below 0 dB, red above.
            Box(context, kGreenOuter, kBarInset, kBarInset, zero, height - 2 * kBarInset);
            Box(context, kGreenInner, kInnerInset, kInnerInset, zero - kInnerInset, height - 2 * kInnerInset);
            Box(context, kRedOuter, zero, kBarInset, length + kBarInset, height - 2 * kBarInset, kBarInset);
            Box(context, kRedInner, zero + kBarInset, kInnerInset, length - kBarInset, height - 2 * kInnerInset,
                kInnerInset);
            thumbX = zero + length;
        } else if (level > iMinimum) {
            // A level of exactly 0 dB comes here with length 0 and fills the green up to zero.
            Box(context, kGreenOuter, kBarInset, kBarInset, zero + length, height - 2 * kBarInset);
            Box(context, kGreenInner, kInnerInset, kInnerInset, zero + length - kBarInset, height - 2 * kInnerInset);
            thumbX = zero + length + kBarInset;
        }
        // At the minimum: no bar.
    }
    // Holds the thumb at the track's end when the one-pixel minimum scale pushes the bar past it.
    const int t = std::min(thumbX, track);
    Box(context, kThumb, t, kBarInset, kThumbWidthPixels, height - 2 * kBarInset);
    Box(context, RaisedBlue(kThumb), t + kBarInset, kInnerInset, kThumbInnerWidthPixels, height - 2 * kInnerInset);
    char text[16];
    std::snprintf(text, sizeof text, "%ddB", int(GetLevel().Get()));
    DrawText(context, text, kTextX, (height - 4) / 4, 0, 0, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
}

bool LDBEdit::IsControlEnabled() const
{
    return pView != nullptr && gtk_widget_is_sensitive(pView);
}

void LDBEdit::EvLButtonDown(int x, int y)
{
    if (!IsControlEnabled())
        return;
    // Set before the call below, since EvMouseMove ignores moves outside a drag. A plain click
    // thus sets the level and runs the command by the same path as a drag.
    bLevelDragging = true;
    SetCapture();
    EvMouseMove(x, y);
}

void LDBEdit::EvMouseMove(int x, int)
{
    // Sensitivity is tested at each move, because the control may be disabled in the middle of a
    // drag.
    if (!IsControlEnabled() || !bLevelDragging)
        return;
    SetLevel(LdB<signed char>(static_cast<signed char>(LevelFromX(x, iWidth, iMinimum, iMaximum, iLevel))));
    // Runs after SetLevel, so a handler that calls GetLevel reads the new level. It runs for each
    // move, even one that leaves the level as it was.
    if (pOwner != nullptr && iDragCommand != 0)
        pOwner->RunCommand(iDragCommand);
}

void LDBEdit::EndDrag()
{
    bLevelDragging = false;
    ReleaseCapture();
}

void LDBEdit::EvLButtonUp(int, int)
{
    EndDrag();
}

// Leaving the control ends the drag like a release; coming back changes nothing until the next
// press.
void LDBEdit::EvMouseOut()
{
    EndDrag();
}

void LDBEdit::EvMouseWheel(int, int, int delta)
{
    const int step = WheelStep(iMinimum, iMaximum);
    // The delta counts as decibels up to the step: with the default step of 2, a delta of 1 moves
    // 1 dB and a delta of 120 moves 2.
    const int level = iLevel + std::clamp(delta, -step, step);
    // Clamped before the cast, because a sum such as 127 + 12 would wrap to a negative signed
    // char.
    SetLevel(LdB<signed char>(static_cast<signed char>(std::clamp(level, iMinimum, iMaximum))));
}
