// Track bars (a horizontal GtkScale with marks and a live value tip) and
// up-down inputs (our small arrows beside a number input).
#include "LControlLookup.h"
#include "LKeyboardFocus.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include "EventLoop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int kKindTrackBar = int(platform::FourCC("slid"));
constexpr uint32_t kTagDragCommand = platform::FourCC("Tbar");
constexpr uint32_t kTagEditCommand = platform::FourCC("Edit");
constexpr const char* kDataLiveTip = "vorn-Tbtt";
constexpr const char* kDataInverted = "vorn-Tbve";
constexpr const char* kDataTipText = "vorn-tb-tip-text";
constexpr const char* kDataTipX = "vorn-tb-tip-x";
constexpr const char* kDataUpDown = "vorn-ud-state";
constexpr int kTrackBarHeight = 20;
constexpr int kTrackBarMinimumWidth = 21;
constexpr int kMaximumMarks = 10;
constexpr int kThumbAllowance = 17; // the tip travels over the track minus the thumb
constexpr int kTipWidth = 20;
constexpr int kArrowsWidth = 11;
constexpr int kArrowsHeight = 18;
constexpr int kFieldShrink = 18;
constexpr int kDefaultUpDownMaximum = 32767;
constexpr int kPlaceholderHeight = 25;
constexpr unsigned kRepeatDelayMs = 400;
constexpr unsigned kRepeatIntervalMs = 60;

// A depth count rather than a flag, so nested sets stay quiet until the outermost one ends.
// OnValueChanged and OnFieldChanged both test it, so each raise needs its matching lower.
int gProgramSetting = 0; // values the program sets run no commands

// Kept as object data on the arrows widget and freed with it through FreeUpDownState. The value
// here is the clamped one; the text in the field may differ while the user types.
struct UpDownState {
    int value = 0;
    int minimum = 0;
    int maximum = kDefaultUpDownMaximum;
    int increment = 1;
    guint repeat = 0;
    bool repeatUp = true;
    // Runs instead of the integer step when set (decimal fields).
    std::function<void(bool up)> action;
};

GtkAdjustment* AdjustmentOf(GtkWidget* slider)
{
    return slider != nullptr && GTK_IS_SCALE(slider) ? gtk_range_get_adjustment(GTK_RANGE(slider)) : nullptr;
}

bool Flag(GtkWidget* w, const char* key)
{
    return g_object_get_data(G_OBJECT(w), key) != nullptr;
}

void OnValueChanged(GtkRange* range, gpointer)
{
    if (gProgramSetting == 0)
        LWindow::TBChangeActionProc(GTK_WIDGET(range));
}

UpDownState* StateOf(GtkWidget* arrows)
{
    return arrows != nullptr ? static_cast<UpDownState*>(g_object_get_data(G_OBJECT(arrows), kDataUpDown)) : nullptr;
}

// A reversed range is taken the right way round; the value stays inside.
void SetArrowsRange(UpDownState& state, int minimum, int maximum, int increment)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    state.minimum = minimum;
    state.maximum = maximum;
    // A step of 0 or less becomes 1, so that up adds and down subtracts. UDInit with 10, 0, 0
    // therefore gives the range 0 to 10 in steps of 1.
    state.increment = std::max(increment, 1);
    state.value = std::clamp(state.value, minimum, maximum);
}

// Writes the arrows' value into the field; its 'Edit' command runs when the
// text changed.
void ShowValue(GtkWidget* arrows, bool focus)
{
    LWindow* window = LWindow::GetControlParent(arrows);
    UpDownState* state = StateOf(arrows);
    const int id = LWindow::GetControlId(arrows);
    GtkWidget* field = window != nullptr ? window->FindControl(id + 1) : nullptr;
    if (field == nullptr || state == nullptr || !GTK_IS_ENTRY(field))
        return;
    if (focus)
        window->_SetFocus(field);
    char text[32];
    std::snprintf(text, sizeof text, "%d", state->value);
    if (std::strcmp(gtk_entry_get_text(GTK_ENTRY(field)), text) == 0)
        return;
    // The raised count makes OnFieldChanged ignore this text, so the command below is sent once
    // and not a second time as typing.
    ++gProgramSetting;
    window->SetText(id + 1, text);
    --gProgramSetting;
    LWindow::CheckAndHandleControlEvent(kTagEditCommand, field);
}

// Typed text: the leading integer goes to the arrows, clamped there; a lone
// minus sign is a number still being typed.
void OnFieldChanged(GtkEditable* editable, gpointer)
{
    GtkWidget* field = GTK_WIDGET(editable);
    LWindow* window = LWindow::GetControlParent(field);
    // Texts the program sets are no typing.
    if (gProgramSetting != 0 || window == nullptr || !gtk_widget_has_focus(field))
        return;
    GtkWidget* arrows = window->FindControl(LWindow::GetControlId(field) - 1);
    UpDownState* state = StateOf(arrows);
    if (state == nullptr)
        return;
    char text[LWindow::kControlTextBytes];
    CopyOnCharacterBoundary(text, sizeof text, gtk_entry_get_text(GTK_ENTRY(field)));
    if (std::strcmp(text, "-") == 0)
        return;
    // strtol stops at the first character that doesn't fit and gives 0 for text without a number.
    // With a range of 5 to 100, "12ab" gives 12, an empty field 5 and "250" 100. The field keeps
    // what was typed; only the arrows' value is clamped.
    const long typed = std::strtol(text, nullptr, 10);
    state->value = int(std::clamp<long>(typed, state->minimum, state->maximum));
    gtk_widget_queue_draw(arrows);
    LWindow::CheckAndHandleControlEvent(kTagEditCommand, field);
}

// One tick of a held arrow: it takes a step, then arms a fresh timer and ends this one. Returning
// G_SOURCE_CONTINUE as well would leave two timers running.
gboolean RepeatArrow(gpointer data)
{
    auto* arrows = static_cast<GtkWidget*>(data);
    UpDownState* state = StateOf(arrows);
    if (state == nullptr)
        return G_SOURCE_REMOVE;
    LWindow::UDActionProc(arrows, state->repeatUp);
    if (state->repeat != 0) {
        // After the first delay the arrow repeats at the faster rate.
        state->repeat = g_timeout_add(kRepeatIntervalMs, RepeatArrow, arrows);
    }
    return G_SOURCE_REMOVE;
}

void StopRepeat(UpDownState* state)
{
    if (state != nullptr && state->repeat != 0) {
        g_source_remove(state->repeat);
        state->repeat = 0;
    }
}

gboolean OnArrowPress(GtkWidget* arrows, GdkEventButton* event, gpointer)
{
    UpDownState* state = StateOf(arrows);
    // GTK reports a double click as an additional GDK_2BUTTON_PRESS event besides the plain
    // presses; taking that one too would step once more than the user clicked.
    if (state == nullptr || event->type != GDK_BUTTON_PRESS || event->button != 1)
        return FALSE;
    // A timer left from an earlier press must go first: the assignment below overwrites its id,
    // and nothing could stop it afterwards.
    StopRepeat(state);
    state->repeatUp = event->y < gtk_widget_get_allocated_height(arrows) / 2.0;
    LWindow::UDActionProc(arrows, state->repeatUp);
    state->repeat = g_timeout_add(kRepeatDelayMs, RepeatArrow, arrows);
    return TRUE;
}

gboolean OnArrowRelease(GtkWidget* arrows, GdkEventButton*, gpointer)
{
    StopRepeat(StateOf(arrows));
    return TRUE;
}

void FreeUpDownState(gpointer p)
{
    auto* state = static_cast<UpDownState*>(p);
    StopRepeat(state);
    delete state;
}

} // namespace

// ---- track bars

namespace {

// A click on a bar gives it the focus, so the focus alone tells.
gboolean OnBarScroll(GtkWidget* bar, GdkEvent*, gpointer)
{
    if (LControlTakesWheel(bar, false))
        return FALSE;
    // Stopping the emission keeps the scale's own handler from moving the value, while FALSE lets
    // the event go on to the parent, so an enclosing scroll area can still use it.
    g_signal_stop_emission_by_name(bar, "scroll-event");
    return FALSE;
}

} // namespace

_GtkWidget* LWindow::_AddHTrackBarNoAutoEmbed(const LTrackBarFlags& flags, int, int, int, int minimum, int maximum)
{
    // The 0 to 1 range is only a start, as this constructor refuses an empty range; _TBSetRange
    // below also takes one where minimum equals maximum.
    GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
    gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
    gtk_range_set_increments(GTK_RANGE(slider), 1, 1);
    gtk_scale_set_digits(GTK_SCALE(slider), 0);
    // Trough, thumb and marks fit the bar's 20 px: the theme's sizes would
    // squeeze the trough out under the marks.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "scale { padding: 2px 6px; } scale slider { min-width: 10px; min-height: 10px; margin: -4px; }"
                                    " scale marks mark indicator { min-height: 3px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(slider), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    if (flags.bLiveToolTip)
        g_object_set_data(G_OBJECT(slider), kDataLiveTip, GINT_TO_POINTER(1));
    _TBSetRange(slider, minimum, maximum);
    ++gProgramSetting;
    gtk_range_set_value(GTK_RANGE(slider), minimum);
    --gProgramSetting;
    g_signal_connect(slider, "value-changed", G_CALLBACK(OnValueChanged), nullptr);
    g_signal_connect(slider, "scroll-event", G_CALLBACK(OnBarScroll), nullptr);
    return slider;
}

_GtkWidget* LWindow::AddHTrackBar(int id, const LTrackBarFlags& flags, int x, int y, int width, int minimum, int maximum)
{
    GtkWidget* slider = _AddHTrackBarNoAutoEmbed(flags, x, y, width, minimum, maximum);
    if (!_PlaceControl(slider, id, kKindTrackBar, x, y, std::max(width, kTrackBarMinimumWidth), kTrackBarHeight))
        return nullptr;
    return slider;
}

void LWindow::TBInit(int id, int minimum, int maximum)
{
    _TBInit(FindControl(id), minimum, maximum);
}

void LWindow::_TBInit(_GtkWidget* slider, int minimum, int maximum)
{
    _TBSetRange(slider, minimum, maximum);
}

void LWindow::_TBSetRange(_GtkWidget* slider, int minimum, int maximum)
{
    GtkAdjustment* adjustment = AdjustmentOf(slider);
    if (adjustment == nullptr)
        return;
    if (maximum < minimum)
        std::swap(minimum, maximum);
    ++gProgramSetting;
    // The value is kept when it fits and otherwise moved to the nearer end: 8 becomes 5 when the
    // range changes to 0 to 5. The page size of 0 matters, because an adjustment's value can only
    // reach the upper bound minus the page size.
    gtk_adjustment_configure(adjustment, std::clamp(gtk_adjustment_get_value(adjustment), double(minimum), double(maximum)),
                             minimum, maximum, 1, 1, 0);
    --gProgramSetting;
    gtk_scale_clear_marks(GTK_SCALE(slider));
    const long span = long(maximum) - minimum;
    // One mark for each whole value up to ten, otherwise ten spread evenly. A range of 0 to 4 has
    // marks at 0, 1, 2, 3 and 4; 0 to 100 has them at 100 * i / 9, so 0, 11.1, 22.2 and on to 100.
    // A single value gets none, which also avoids dividing by marks - 1 = 0.
    const int marks = int(std::min<long>(span + 1, kMaximumMarks));
    for (int i = 0; i < marks && marks > 1; ++i)
        gtk_scale_add_mark(GTK_SCALE(slider), minimum + double(span) * i / (marks - 1), GTK_POS_BOTTOM, nullptr);
}

void LWindow::_HandleTBChange(int id, int command, bool inverted)
{
    GtkWidget* slider = FindControl(id);
    if (AdjustmentOf(slider) == nullptr)
        return;
    // The direction is stored before the command runs, so a handler that calls TBGetPosition gets
    // the mirrored position. It stays in force for later reads and sets until the next call here.
    g_object_set_data(G_OBJECT(slider), kDataInverted, GINT_TO_POINTER(inverted ? 1 : 0));
    HandleControlEvent(kTagDragCommand, id, command);
}

int LWindow::TBGetPosition(int id) const
{
    GtkWidget* slider = FindControl(id);
    GtkAdjustment* adjustment = AdjustmentOf(slider);
    if (adjustment == nullptr)
        return 0;
    const int value = int(gtk_adjustment_get_value(adjustment));
    // An inverted bar counts down from its upper bound: with 100 there, a thumb at 30 reads as 70,
    // and TBSetPosition turns 70 back into 30.
    return Flag(slider, kDataInverted) ? int(gtk_adjustment_get_upper(adjustment)) - value : value;
}

void LWindow::TBSetPosition(int id, int position)
{
    GtkWidget* slider = FindControl(id);
    GtkAdjustment* adjustment = AdjustmentOf(slider);
    if (adjustment == nullptr)
        return;
    const double value = Flag(slider, kDataInverted) ? gtk_adjustment_get_upper(adjustment) - position : position;
    ++gProgramSetting;
    gtk_adjustment_set_value(adjustment, value);
    --gProgramSetting;
}

// OnValueChanged calls this for moves the program didn't make. The command comes before the tip,
// so a handler that corrects the position has the corrected value shown, and EnableControls comes
// last to see what the command changed.
void LWindow::TBChangeActionProc(_GtkWidget* slider)
{
    LWindow* window = GetControlParent(slider);
    if (window == nullptr)
        return;
    const bool liveTip = Flag(slider, kDataLiveTip);
    window->_BubbleTipHideAndClearFocus();
    CheckAndHandleControlEvent(kTagDragCommand, slider);
    if (liveTip)
        window->_TBShowLiveToolTip(slider, true);
    window->EnableControls();
}

void LWindow::_TBShowLiveToolTip(_GtkWidget* slider, bool setText)
{
    GtkAdjustment* adjustment = AdjustmentOf(slider);
    if (adjustment == nullptr)
        return;
    const int width = gtk_widget_get_allocated_width(slider);
    const int height = gtk_widget_get_allocated_height(slider);
    if (height >= width)
        return;
    const double minimum = gtk_adjustment_get_lower(adjustment), maximum = gtk_adjustment_get_upper(adjustment);
    const double value = gtk_adjustment_get_value(adjustment);
    // An empty range has its tip at the start instead of dividing by zero.
    const double fraction = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0;
    // A bar 117 pixels wide leaves 100 for the travel, so value 50 in a range of 0 to 100 gives x
    // = 50.
    const int x = int((width - kThumbAllowance) * fraction);
    char text[32];
    std::snprintf(text, sizeof text, "%i", int(value));
    if (setText)
        g_object_set_data_full(G_OBJECT(slider), kDataTipText, g_strdup(text), g_free);
    // Stored one higher, since absent data reads as 0 and x = 0 is a real position; _TBGetLiveTip
    // subtracts it again. Text and position are stored before the check for a realized widget, so
    // they can be read even when no tip pops up.
    g_object_set_data(G_OBJECT(slider), kDataTipX, GINT_TO_POINTER(x + 1));
    const char* shown = static_cast<const char*>(g_object_get_data(G_OBJECT(slider), kDataTipText));
    if (!gtk_widget_get_realized(slider) || shown == nullptr)
        return;
    // The value shows under the thumb in the bubble tip, without the focus.
    int rootX = 0, rootY = 0;
    gdk_window_get_root_coords(gtk_widget_get_window(slider), 0, 0, &rootX, &rootY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(slider, &allocation);
    // A widget without a window of its own returns its parent's window, whose origin need not be
    // the bar's corner, so the allocation's offset is added.
    if (!gtk_widget_get_has_window(slider)) {
        rootX += allocation.x;
        rootY += allocation.y;
    }
    _BubbleTipRun(slider, shown, rootX + x + kTipWidth / 2, rootY + height);
}

// The text buffer may be null; otherwise it must hold kControlTextBytes bytes. When no tip is
// stored yet, the answer is false with x = -1 and an empty text.
bool LWindow::_TBGetLiveTip(_GtkWidget* slider, char* text, int& x)
{
    x = -1;
    if (text != nullptr)
        text[0] = 0;
    if (slider == nullptr)
        return false;
    const int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(slider), kDataTipX));
    const char* shown = static_cast<const char*>(g_object_get_data(G_OBJECT(slider), kDataTipText));
    if (stored == 0 || shown == nullptr)
        return false;
    x = stored - 1;
    if (text != nullptr)
        CopyOnCharacterBoundary(text, kControlTextBytes, shown);
    return true;
}

// ---- up-down inputs

_GtkWidget* LWindow::AddInputUpDown(int id, const LInputFlags& flags, int x, int y, int width)
{
    LInputFlags numbers = flags;
    numbers.bNumbersOnly = true;
    // The field takes id + 1 and the arrows id; the other methods find one from the other that
    // way. At width 60 the field is 42 wide and the arrows start at 49, leaving a gap of 7 pixels.
    if (_AddInput(id + 1, numbers, x, y, width - kFieldShrink) == nullptr)
        return nullptr;
    GtkWidget* arrows = _AddLittleArrows(id, x + width - kArrowsWidth, y, kArrowsWidth, kArrowsHeight);
    if (arrows == nullptr)
        return nullptr;
    g_object_set_data_full(G_OBJECT(arrows), kDataUpDown, new UpDownState, FreeUpDownState);
    gtk_widget_add_events(arrows, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(arrows, "button-press-event", G_CALLBACK(OnArrowPress), nullptr);
    g_signal_connect(arrows, "button-release-event", G_CALLBACK(OnArrowRelease), nullptr);
    return arrows;
}

void LWindow::UDInit(int id, int minimum, int maximum, int increment)
{
    GtkWidget* arrows = FindControl(id);
    GtkWidget* field = FindControl(id + 1);
    UpDownState* state = StateOf(arrows);
    if (state == nullptr || field == nullptr || !GTK_IS_ENTRY(field))
        return;
    SetArrowsRange(*state, minimum, maximum, increment);
    // The marker makes the connection happen once per field: after a second UDInit a doubled
    // handler would send each typed change twice.
    if (g_object_get_data(G_OBJECT(field), "vorn-ud-typed") == nullptr) {
        g_signal_connect_after(field, "changed", G_CALLBACK(OnFieldChanged), nullptr);
        g_object_set_data(G_OBJECT(field), "vorn-ud-typed", GINT_TO_POINTER(1));
    }
    HandleControlEvent(kTagEditCommand, id + 1, id + 1);
}

void LWindow::UDSetInt(int id, int value)
{
    GtkWidget* arrows = FindControl(id);
    UpDownState* state = StateOf(arrows);
    if (state == nullptr)
        return;
    state->value = std::clamp(value, state->minimum, state->maximum);
    gtk_widget_queue_draw(arrows);
    // Unlike TBSetPosition, this can send a command: ShowValue runs 'Edit' when the field's text
    // changes.
    ShowValue(arrows, false);
}

int LWindow::UDGetInt(int id) const
{
    const UpDownState* state = StateOf(FindControl(id));
    return state != nullptr ? state->value : 0;
}

double LWindow::UDGetDoubleUnclamped(int id) const
{
    // Reads the field and not the arrows' value, so decimals and numbers beyond the range come
    // through. g_ascii_strtod expects a period in every locale: "2.5" gives 2.5, and text without
    // a number gives 0.
    GtkWidget* field = FindControl(id + 1);
    if (field == nullptr || !GTK_IS_ENTRY(field))
        return 0;
    char text[kControlTextBytes];
    CopyOnCharacterBoundary(text, sizeof text, gtk_entry_get_text(GTK_ENTRY(field)));
    return g_ascii_strtod(text, nullptr);
}

void LWindow::UDActionProc(_GtkWidget* arrows, bool up)
{
    UpDownState* state = StateOf(arrows);
    if (state == nullptr)
        return;
    // With an action set, the arrows' own value stays as it is, and neither the field nor 'Edit'
    // is touched here; that is left to the action.
    if (state->action) {
        // A copy: the action may replace itself.
        const std::function<void(bool)> action = state->action;
        action(up);
        return;
    }
    // Added as long, which where it has 64 bits can't overflow near the int limits, and then
    // clamped: 95 plus 10 with a maximum of 100 gives 100.
    const long next = long(state->value) + (up ? state->increment : -state->increment);
    state->value = int(std::clamp<long>(next, state->minimum, state->maximum));
    gtk_widget_queue_draw(arrows);
    ShowValue(arrows, true);
}

// Needs the arrows from AddInputUpDown. In contrast to UDInit it connects no handler for typing
// and sends no command; an empty action brings back the integer step.
void LWindow::UDInitWithAction(int id, int minimum, int maximum, int increment, std::function<void(bool up)> action)
{
    UpDownState* state = StateOf(FindControl(id));
    if (state == nullptr)
        return;
    SetArrowsRange(*state, minimum, maximum, increment);
    state->action = std::move(action);
}

// ---- placeholder panes

_GtkWidget* LWindow::AddDBDisplay(int id, int x, int y, int width, int height)
{
    return _AddUserPane(id, x, y, width, height);
}

_GtkWidget* LWindow::AddEditSlider(int id, int x, int y, int width)
{
    return _AddUserPane(id, x, y, width, kPlaceholderHeight);
}
