// Rich edits: bold, italic and underline as text tags switched over the
// selection by Ctrl+B, I and U, and the typing style the next typed
// character gets. The typing style is taken from the neighbouring character
// whenever the caret moves; a style chosen at a bare caret waits there for
// the next character (so nothing has to be inserted at a line's end to carry
// it) until the caret moves away.
#include "LWindow.h"

#include "LEditState.h"
#include "LKey.h"
#include "LKeyboardFocus.h"

#include <gtk/gtk.h>

using platform::FourCC;

namespace {

constexpr uint32_t kTagEditCommand = FourCC("Edit");
constexpr uint32_t kTagSelectionCommand = FourCC("tsch");

struct StyleTag {
    int bit;
    const char* name;
};
constexpr StyleTag kStyleTags[] = {
    { LWindow::kStyleBold, "orv-bold" },
    { LWindow::kStyleItalic, "orv-italic" },
    { LWindow::kStyleUnderline, "orv-underline" },
};

GtkTextBuffer* BufferOf(GtkWidget* view)
{
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
}

GtkTextTag* TagOf(GtkTextBuffer* buffer, int bit)
{
    for (const StyleTag& tag : kStyleTags)
        if (tag.bit == bit)
            return gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), tag.name);
    return nullptr;
}

int StyleAt(GtkTextBuffer* buffer, const GtkTextIter* at)
{
    int style = 0;
    for (const StyleTag& tag : kStyleTags)
        if (GtkTextTag* t = TagOf(buffer, tag.bit); t != nullptr && gtk_text_iter_has_tag(at, t))
            style |= tag.bit;
    return style;
}

void ApplyStyle(GtkTextBuffer* buffer, const GtkTextIter* start, const GtkTextIter* end, int style)
{
    for (const StyleTag& tag : kStyleTags) {
        GtkTextTag* t = TagOf(buffer, tag.bit);
        if ((style & tag.bit) != 0)
            gtk_text_buffer_apply_tag(buffer, t, start, end);
        else
            gtk_text_buffer_remove_tag(buffer, t, start, end);
    }
}

bool IsLineBreak(gunichar c)
{
    return c == '\n' || c == '\r';
}

// The character whose style the caret takes: the first one at offset 0, the
// one after the caret at the start of a line, else the one before it. False
// when there is none.
bool NeighbourOf(GtkTextBuffer* buffer, int caret, int& start, int& end)
{
    if (gtk_text_buffer_get_char_count(buffer) == 0)
        return false;
    GtkTextIter before;
    gtk_text_buffer_get_iter_at_offset(buffer, &before, caret > 0 ? caret - 1 : 0);
    if (caret == 0 || IsLineBreak(gtk_text_iter_get_char(&before))) {
        start = caret;
        end = caret + 1;
        GtkTextIter after;
        gtk_text_buffer_get_iter_at_offset(buffer, &after, caret);
        return !gtk_text_iter_is_end(&after) && !IsLineBreak(gtk_text_iter_get_char(&after));
    }
    start = caret - 1;
    end = caret;
    return true;
}

// Selects the caret's neighbouring character for the time of the scope; on
// leaving it puts the caret back and, with apply, gives the caret the
// neighbour's style. Nothing when the selection is not a bare caret.
class LEditSelectionScope {
public:
    LEditSelectionScope(GtkWidget* view, bool apply) : m_view(view), m_quiet(view), m_apply(apply)
    {
        GtkTextBuffer* buffer = BufferOf(view);
        GtkTextIter s, e;
        gtk_text_buffer_get_selection_bounds(buffer, &s, &e);
        m_caret = gtk_text_iter_get_offset(&s);
        m_collapsed = gtk_text_iter_equal(&s, &e);
        int start = 0, end = 0;
        if (!m_collapsed || !NeighbourOf(buffer, m_caret, start, end)) {
            m_collapsed = false;
            return;
        }
        gtk_text_buffer_get_iter_at_offset(buffer, &s, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &e, end);
        gtk_text_buffer_select_range(buffer, &s, &e);
    }
    ~LEditSelectionScope()
    {
        if (!m_collapsed)
            return;
        GtkTextBuffer* buffer = BufferOf(m_view);
        GtkTextIter s, e;
        gtk_text_buffer_get_selection_bounds(buffer, &s, &e);
        const int style = StyleAt(buffer, &s);
        gtk_text_buffer_get_iter_at_offset(buffer, &s, m_caret);
        gtk_text_buffer_place_cursor(buffer, &s);
        if (LEditState* state = LEditState::Of(m_view); m_apply && state != nullptr)
            state->typingStyle = style;
    }
    LEditSelectionScope(const LEditSelectionScope&) = delete;
    LEditSelectionScope& operator=(const LEditSelectionScope&) = delete;

private:
    GtkWidget* m_view;
    LEditQuiet m_quiet;
    bool m_apply;
    int m_caret = 0;
    bool m_collapsed = false;
};

bool Busy(LEditState* state)
{
    return state == nullptr || state->quiet > 0 || (state->undo && state->undo->IsReplaying());
}

// Typed text takes the typing style (the default handler has put it in;
// location is at its end).
void OnInserted(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint bytes, gpointer view)
{
    LEditState* state = LEditState::Of(GTK_WIDGET(view));
    if (Busy(state))
        return;
    GtkTextIter start = *location;
    gtk_text_iter_backward_chars(&start, int(g_utf8_strlen(text, bytes)));
    ApplyStyle(buffer, &start, location, state->typingStyle);
}

// A caret the user moved takes the style there: of the neighbour at a bare
// caret, of the first selected character otherwise.
void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer view)
{
    LEditState* state = LEditState::Of(GTK_WIDGET(view));
    if (Busy(state) || mark != gtk_text_buffer_get_insert(buffer))
        return;
    GtkTextIter s, e;
    if (gtk_text_buffer_get_selection_bounds(buffer, &s, &e)) {
        state->typingStyle = StyleAt(buffer, &s);
        return;
    }
    int start = 0, end = 0;
    if (NeighbourOf(buffer, gtk_text_iter_get_offset(&s), start, end)) {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(buffer, &at, start);
        state->typingStyle = StyleAt(buffer, &at);
    }
}

bool SelectionHasStyle(GtkWidget* view, int bit)
{
    GtkTextBuffer* buffer = BufferOf(view);
    GtkTextIter s, e;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &s, &e)) {
        LEditState* state = LEditState::Of(view);
        return state != nullptr && (state->typingStyle & bit) != 0;
    }
    for (GtkTextIter at = s; gtk_text_iter_compare(&at, &e) < 0; gtk_text_iter_forward_char(&at))
        if ((StyleAt(buffer, &at) & bit) == 0)
            return false;
    return true;
}

} // namespace

void LRichEditInstall(GtkWidget* view)
{
    GtkTextBuffer* buffer = BufferOf(view);
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    if (gtk_text_tag_table_lookup(table, kStyleTags[0].name) == nullptr) {
        gtk_text_buffer_create_tag(buffer, "orv-bold", "weight", PANGO_WEIGHT_BOLD, nullptr);
        gtk_text_buffer_create_tag(buffer, "orv-italic", "style", PANGO_STYLE_ITALIC, nullptr);
        gtk_text_buffer_create_tag(buffer, "orv-underline", "underline", PANGO_UNDERLINE_SINGLE, nullptr);
    }
    g_signal_connect_object(buffer, "insert-text", G_CALLBACK(OnInserted), view, G_CONNECT_AFTER);
    g_signal_connect_object(buffer, "mark-set", G_CALLBACK(OnMarkSet), view, GConnectFlags(0));
}

bool LRichEditHandleKey(GtkWidget* view, GdkEventKey* event)
{
    const LKey key = LKeyFromRawKeyEvent(event);
    if (key.Modifiers() == LKey::kModCtrl) {
        const char16_t c = key.Character();
        const int bit = c == u'B' ? LWindow::kStyleBold : c == u'I' ? LWindow::kStyleItalic : c == u'U' ? LWindow::kStyleUnderline : 0;
        if (bit != 0) {
            LWindow::_RichEditSetSelectionStyle(view, bit, !SelectionHasStyle(view, bit));
            return true;
        }
    }
    LStepKey step {};
    if (!LMovingKeyOf(event->keyval, step))
        return false;
    // The caret moves (and takes the style there, OnMarkSet).
    GTK_WIDGET_GET_CLASS(view)->key_press_event(view, event);
    // The window reads the style while the neighbour is selected.
    {
        LEditSelectionScope scope(view, false);
        LWindow::CheckAndHandleControlEvent(kTagSelectionCommand, view);
    }
    return true;
}

void LWindow::_RichEditSetSelectionStyle(_GtkWidget* control, int styleBit, bool on)
{
    LEditState* state = LEditState::Of(control);
    if (!GTK_IS_TEXT_VIEW(control) || state == nullptr || !state->rich)
        return;
    GtkTextBuffer* buffer = BufferOf(control);
    GtkTextIter s, e;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &s, &e)) {
        // A bare caret: the style waits for the next typed character.
        state->typingStyle = on ? (state->typingStyle | styleBit) : (state->typingStyle & ~styleBit);
    } else {
        // Only this bit changes; each run keeps its other styles.
        GtkTextTag* tag = TagOf(buffer, styleBit);
        if (tag == nullptr)
            return;
        if (on)
            gtk_text_buffer_apply_tag(buffer, tag, &s, &e);
        else
            gtk_text_buffer_remove_tag(buffer, tag, &s, &e);
        state->typingStyle = StyleAt(buffer, &s);
    }
    gtk_widget_queue_draw(control);
    CheckAndHandleControlEvent(kTagEditCommand, control);
    CheckAndHandleControlEvent(kTagSelectionCommand, control);
}

int LWindow::RichEditGetStyleAt(_GtkWidget* control, int offset)
{
    if (!GTK_IS_TEXT_VIEW(control))
        return 0;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(BufferOf(control), &at, offset);
    return StyleAt(BufferOf(control), &at);
}

int LWindow::RichEditGetTypingStyle(_GtkWidget* control)
{
    LEditState* state = LEditState::Of(control);
    return state != nullptr ? state->typingStyle : 0;
}
