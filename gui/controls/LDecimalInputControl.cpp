/*
 * Makes a decimal number field out of a text entry and a pair of arrows. The entry's text is the
 * only copy of the value: reads parse it afresh, and steps and SetValue go through WriteField,
 * which runs the change command if the text differs. Typing reaches the same command through
 * AfterKey. The window is remembered by handle and the entry by a weak pointer, so either may go
 * before this object does.
 */
#include "LDecimalInputControl.h"

#include "LKey.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kTagEditCommand = platform::FourCC("Edit");
constexpr unsigned kKeyForwardDelete = 117;

std::string FieldText(GtkWidget* field)
{
    char text[LWindow::kControlTextBytes];
    CopyOnCharacterBoundary(text, sizeof text, gtk_entry_get_text(GTK_ENTRY(field)));
    return text;
}

// After the field has handled a key (its text already changed).
void OnFieldEventAfter(GtkWidget*, GdkEvent* event, gpointer self)
{
    if (event->type == GDK_KEY_PRESS)
        static_cast<LDecimalInputControl*>(self)->AfterKey(LKeyFromRawKeyEvent(&event->key).code);
}

} // namespace

LDecimalInputControl::~LDecimalInputControl()
{
    Unbind();
}

// Takes back all that Init hooked up, above all the arrow action and the key handler that hold
// this object's address. If the entry is already gone, pField is null and only the fields are
// reset.
void LDecimalInputControl::Unbind()
{
    if (pField != nullptr) {
        if (keySignal != 0)
            g_signal_handler_disconnect(pField, keySignal);
        // Must happen while pField still names the entry; otherwise the toolkit would later write
        // null into this object's memory, perhaps after its end.
        g_object_remove_weak_pointer(G_OBJECT(pField), reinterpret_cast<gpointer*>(&pField));
        // The arrows step nothing of ours any more.
        if (LWindow* window = LWindow::FromHandle(iWindowHandle))
            window->UDInitWithAction(iUpDownId, -kArrowsRange, kArrowsRange, 1, nullptr);
    }
    keySignal = 0;
    pField = nullptr;
    iWindowHandle = 0;
    iUpDownId = 0;
}

void LDecimalInputControl::Init(LWindow& window, int id)
{
    GtkWidget* field = window.FindControl(id + 1);
    if (window.FindControl(id) == nullptr || field == nullptr || !GTK_IS_ENTRY(field))
        return;
    // Comes after the checks, so an Init that finds no suitable controls leaves an earlier binding
    // in place.
    Unbind();
    iWindowHandle = window.GetHandle();
    iUpDownId = id;
    pField = field;
    g_object_add_weak_pointer(G_OBJECT(pField), reinterpret_cast<gpointer*>(&pField));
    // The field takes the focus, then the up arrow adds a step and the down
    // arrow takes one away.
    window.UDInitWithAction(id, -kArrowsRange, kArrowsRange, 1, [this, id](bool up) {
        // Looked up at each press instead of captured, as the window may have closed since.
        LWindow* owner = LWindow::FromHandle(iWindowHandle);
        if (owner == nullptr || pField == nullptr)
            return;
        owner->_SetFocus(owner->FindControl(id + 1));
        // AdjustAmount subtracts n steps, so the up arrow passes -1.
        AdjustAmount(*owner, up ? -1 : 1);
    });
    keySignal = g_signal_connect(pField, "event-after", G_CALLBACK(OnFieldEventAfter), this);
    window.HandleControlEvent(kTagEditCommand, id + 1, id + 1);
}

void LDecimalInputControl::HandleChange(LWindow& window, int command)
{
    if (IsBound())
        window.HandleControlEvent(kTagEditCommand, iUpDownId + 1, command);
}

double LDecimalInputControl::ParseLeadingNumber(const char* text)
{
    // Typed numbers use the separator of the user's language, written ones
    // too (printf); a point is read either way.
    std::string copy = text != nullptr ? text : "";
    const char* separator = std::localeconv()->decimal_point;
    if (separator != nullptr && std::strcmp(separator, ".") != 0 && *separator != 0) {
        const size_t at = copy.find(separator);
        // Only the first separator is replaced: with a comma locale "1,5" reads as 1.5, and
        // "1,2,3" as 1.2 because parsing stops at the second comma.
        if (at != std::string::npos)
            copy.replace(at, std::strlen(separator), 1, '.');
    }
    return g_ascii_strtod(copy.c_str(), nullptr);
}

double LDecimalInputControl::GetValue(const LWindow&) const
{
    if (!IsBound())
        return fMinimum;
    // Text without a number parses as 0 and is then clamped, which gives 0.002 with the default
    // limits.
    return std::clamp(ParseLeadingNumber(FieldText(pField).c_str()), fMinimum, fMaximum);
}

void LDecimalInputControl::WriteField(LWindow& window, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", int(iDecimals), value);
    // The comparison is on formatted text: with three decimals, writing 0.1004 over "0.100"
    // changes nothing and runs no command.
    if (FieldText(pField) == text)
        return;
    window.SetText(iUpDownId + 1, text);
    // The new text is in place by now, so a handler that calls GetValue reads the new number.
    LWindow::CheckAndHandleControlEvent(kTagEditCommand, pField);
}

void LDecimalInputControl::SetValue(LWindow& window, double value)
{
    if (IsBound())
        WriteField(window, value);
}

void LDecimalInputControl::AdjustAmount(LWindow& window, int n)
{
    if (!IsBound())
        return;
    const std::string text = FieldText(pField);
    const double read = ParseLeadingNumber(text.c_str());
    if (text.empty() && n == 0)
        return;
    const double start = text.empty() ? 0.0 : read;
    // From 0.5 with a step of 0.1, n = -1 gives 0.6. With n = 0 a typed 5000 is still pulled back
    // to the default maximum of 3600.
    const double next = std::clamp(start - n * fStep, fMinimum, fMaximum);
    if (next == read)
        return;
    WriteField(window, next);
}

// Any printable character counts, not just digits; keys such as the arrows do not, so moving the
// cursor runs no command.
bool LDecimalInputControl::IsEditingKey(uint32_t packedKey)
{
    const LKey key(packedKey);
    const unsigned code = key.KeyCode();
    if (code == LKey::kKeyBackspace || code == kKeyForwardDelete || code == LKey::kKeyReturn)
        return true;
    const char16_t c = key.Character();
    return c != 0 && g_unichar_isprint(gunichar(c));
}

void LDecimalInputControl::AfterKey(uint32_t packedKey)
{
    if (pField == nullptr || !IsEditingKey(packedKey))
        return;
    // A lone minus sign is a number still being typed.
    if (FieldText(pField) == "-")
        return;
    // The text is not compared with what it was, so Return runs the command even when the number
    // is unchanged.
    LWindow::CheckAndHandleControlEvent(kTagEditCommand, pField);
}
