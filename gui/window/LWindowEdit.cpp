// Text inputs (GtkEntry) and edits (GtkTextView, in a scrolled window when it
// scrolls): creation, the shared key handling, judging typed changes by the
// filter and the maximum length, the grey prompt, our own Cut/Copy/Paste menu
// and the undo history of the edits.
#include "LWindow.h"
#include "LControlKinds.h"

#include "LClipboard.h"
#include "LEditState.h"
#include "LKey.h"
#include "LMenuTrigger.h"
#include "LStringLongTemplate.h"
#include "LTextCopy.h"
#include "OnDemandLibrary.h"

#include <gtk/gtk.h>
#ifdef VORN_HAVE_GSPELL
#include <gspell/gspell.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>

using platform::FourCC;

namespace {

// The tags given as strings are used as object data keys as they stand. The edit state hangs on
// each text control, the default button's id on the window's root view.
constexpr const char* kTagEditState = "orvE";
constexpr const char* kTagDefaultId = "dflt";     // the root view's default button id
// The tags from here on are numbers that BoundValue and SetBoundValue turn into keys. The 'Edml'
// command is kept on the root view, one for the whole window; the paste command and the maximum
// length are read from the control itself.
constexpr uint32_t kTagEditCommand = FourCC("Edit");
constexpr uint32_t kTagSelectionCommand = FourCC("tsch");
constexpr uint32_t kTagPasteCommand = FourCC("Edmp");
constexpr uint32_t kTagMaxBytes = FourCC("Edim");
constexpr uint32_t kTagTooLongCommand = FourCC("Edml");
constexpr int kInputHeightPixels = 18;
constexpr int kMarginTopBottomPixels = 1;
constexpr int kMarginLeftRightPixels = 4;
constexpr int kPromptLeftPixels = 3;
constexpr int kPromptTopPixels = 1;
constexpr guint kContextMenuButton = 3;
// The size in bytes that a caller's buffer must have for GetTextAndTrim.
constexpr int kTextBytes = 260;

// A value bound under a tag (LWindow::HandleControlEvent keeps them).
int BoundValue(GtkWidget* w, uint32_t tag)
{
    // The tag is spelled out highest byte first behind a fixed prefix: 0x45646974 gives
    // "vorn-Edit". The array may live on the stack, because GLib looks the key up by its text and
    // not by its address.
    const char key[] = { 'v', 'o', 'r', 'n', '-', char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0 };
    // A value that was never bound reads as 0, as does a null widget, so 0 means "nothing bound"
    // to the callers.
    return w != nullptr ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), key)) : 0;
}

// The key must be built exactly as in BoundValue, or the value is not found again. Binding 0
// stores a null pointer, which takes the entry away, so it is the way to unbind.
void SetBoundValue(GtkWidget* w, uint32_t tag, int value)
{
    const char key[] = { 'v', 'o', 'r', 'n', '-', char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0 };
    g_object_set_data(G_OBJECT(w), key, GINT_TO_POINTER(value));
}

void RunBound(GtkWidget* control, uint32_t tag)
{
    LWindow::CheckAndHandleControlEvent(tag, control);
}

// The helpers below take whatever is not an entry for a text view, so a widget from outside must
// pass this test before it is given to them.
bool IsTextControl(GtkWidget* w)
{
    return w != nullptr && (GTK_IS_ENTRY(w) || GTK_IS_TEXT_VIEW(w));
}

GtkTextBuffer* BufferOf(GtkWidget* w)
{
    // Null for an entry, which has no GtkTextBuffer. Callers branch on the entry case before they
    // use the result.
    return GTK_IS_TEXT_VIEW(w) ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)) : nullptr;
}

bool IsLocked(GtkWidget* w)
{
    return GTK_IS_ENTRY(w) ? !gtk_editable_get_editable(GTK_EDITABLE(w)) : !gtk_text_view_get_editable(GTK_TEXT_VIEW(w));
}

// The field of an up-down pair: the control before it is a pair's arrows.
bool IsUpDownField(GtkWidget* w)
{
    // The pair is known by its ids alone: the arrows must carry the id just below the field's. A
    // field with id 12 is an up-down field when control 11 is of the arrows kind.
    LWindow* window = LWindow::GetControlParent(w);
    const int id = LWindow::GetControlId(w);
    if (window == nullptr || id == kNoControlId)
        return false;
    GtkWidget* before = window->FindControl(id - 1);
    return before != nullptr && GPOINTER_TO_INT(g_object_get_data(G_OBJECT(before), kTagKind)) == kKindLittleArrows;
}

// The common end of a user's edit: the control's own command first, then the window's enabling of
// controls, which can so take account of what the command did. The field of an up-down pair skips
// the command but still has the controls enabled anew.
void RunEditCommandsAfterChange(GtkWidget* control)
{
    LWindow* window = LWindow::GetControlParent(control);
    if (window == nullptr)
        return;
    if (!IsUpDownField(control))
        RunBound(control, kTagEditCommand);
    window->EnableControls();
}

// ---- whole text, selection --------------------------------------------------

std::string WholeText(GtkWidget* w)
{
    // The entry keeps ownership of the returned characters and may change them at the next edit,
    // so they are copied into the string at once.
    if (GTK_IS_ENTRY(w))
        return gtk_entry_get_text(GTK_ENTRY(w));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(BufferOf(w), &start, &end);
    // TRUE takes hidden text in as well, as the buffer's character offsets count it too. The
    // returned block belongs to the caller and is freed once copied.
    gchar* text = gtk_text_buffer_get_text(BufferOf(w), &start, &end, TRUE);
    std::string copy = text;
    g_free(text);
    return copy;
}

// Character offsets of the selection (equal when it is a bare caret).
void SelectionOf(GtkWidget* w, int& start, int& end)
{
    start = end = 0;
    if (GTK_IS_ENTRY(w)) {
        gint s = 0, e = 0;
        // The call returns false when nothing is selected, and then the caret's position serves as
        // both ends.
        if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(w), &s, &e))
            s = e = gtk_editable_get_position(GTK_EDITABLE(w));
        start = s;
        end = e;
        return;
    }
    GtkTextIter s, e;
    // The buffer gives the two ends in text order whichever way the user dragged, and both at the
    // caret when nothing is selected.
    gtk_text_buffer_get_selection_bounds(BufferOf(w), &s, &e);
    start = gtk_text_iter_get_offset(&s);
    end = gtk_text_iter_get_offset(&e);
}

// The bytes of text from character start to character end.
std::string Slice(const std::string& text, int start, int end)
{
    // Offsets count characters while the string holds UTF-8 bytes, so they are turned into
    // pointers first. In "aéb", which is four bytes, characters 1 to 2 give the two bytes of "é".
    // There is no range check here: the offsets must lie inside the text.
    const char* s = g_utf8_offset_to_pointer(text.c_str(), start);
    const char* e = g_utf8_offset_to_pointer(text.c_str(), end);
    return std::string(s, e);
}

// The text after replacing characters start..end by inserted.
std::string Candidate(const std::string& text, int start, int end, const std::string& inserted)
{
    // Offsets out of range mean the end of the text, since GTK passes -1 for "up to the end". With
    // "abcd", start 1, end -1 and "X" inserted, end becomes 4 and the result is "aX".
    const long length = g_utf8_strlen(text.c_str(), -1);
    if (start < 0 || start > length)
        start = int(length);
    if (end < 0 || end > length)
        end = int(length);
    return Slice(text, 0, start) + inserted + Slice(text, end, int(length));
}

// ---- judging changes ------------------------------------------------------

// Whether a change may stand; a refusal for length runs the window's
// 'Edml' command once the change is over.
bool Allowed(GtkWidget* control, const std::string& current, const std::string& candidate)
{
    LEditState* state = LEditState::Of(control);
    LWindow* window = LWindow::GetControlParent(control);
    // Emptying the control passes before the maximum and the filter are looked at, so a filter
    // need not accept an empty text for the user to be able to clear the field.
    if (candidate.empty())
        return true;
    // The maximum counts bytes; a candidate is judged whole, so a character
    // that would cross it is refused whole.
    const int maxBytes = BoundValue(control, kTagMaxBytes);
    // Only growth is refused for length, so a text the application set beyond the maximum can
    // still be shortened. With a maximum of 5, adding "é" to "abcd" gives 6 bytes and is refused,
    // while cutting 8 bytes down to 7 goes on to the filter.
    if (maxBytes > 0 && candidate.size() > current.size() && candidate.size() > size_t(maxBytes)) {
        if (window != nullptr) {
            // The command is looked up on the root view, where SetEditTooLongCommand puts it; 0
            // means none. It is posted, not run here, because this code is inside the signal of a
            // change that is still going on.
            if (const int command = BoundValue(window->GetRootView(), kTagTooLongCommand); command != 0)
                window->PostCommand(command);
        }
        return false;
    }
    // The filter sees the whole text as it would become, not just the typed part, so it can judge
    // position and repetition. It needs a window to be called with; a control without one is not
    // filtered.
    if (state != nullptr && state->filter != nullptr && window != nullptr)
        return state->filter(*window, candidate.c_str());
    return true;
}

// Tells the signal handlers whether a change has to be judged at all. Changes made while quiet is
// raised, changes ReplaceSelection has judged already and changes the undo history is replaying go
// through as they are.
bool Judged(GtkWidget* control)
{
    LEditState* state = LEditState::Of(control);
    if (state == nullptr || state->quiet > 0 || state->prejudged || (state->undo && state->undo->IsReplaying()))
        return false;
    // Without a filter and a maximum there is nothing to refuse, which spares copying the whole
    // text at each keystroke.
    return state->filter != nullptr || BoundValue(control, kTagMaxBytes) > 0;
}

// Runs before the entry's own handler puts the text in, so stopping the emission leaves the entry
// unchanged. The position is in characters, as Candidate expects.
void OnEntryInsert(GtkEditable* editable, const gchar* text, gint bytes, gint* position, gpointer)
{
    GtkWidget* control = GTK_WIDGET(editable);
    if (!Judged(control))
        return;
    const std::string current = WholeText(control);
    // The text need not end in a zero when a byte count is given; a negative count means that it
    // does.
    const std::string inserted = bytes < 0 ? std::string(text) : std::string(text, size_t(bytes));
    if (!Allowed(control, current, Candidate(current, *position, *position, inserted)))
        g_signal_stop_emission_by_name(editable, "insert-text");
}

// The end may be negative for "up to the end", which Candidate resolves. A deletion never makes
// the text longer, so only the filter can refuse it here.
void OnEntryDelete(GtkEditable* editable, gint start, gint end, gpointer)
{
    GtkWidget* control = GTK_WIDGET(editable);
    if (!Judged(control))
        return;
    const std::string current = WholeText(control);
    if (!Allowed(control, current, Candidate(current, start, end, std::string())))
        g_signal_stop_emission_by_name(editable, "delete-text");
}

// The user data is the text view, since the signal comes from its buffer and the state hangs on
// the view. Judging comes first and returns on a refusal, so the undo history only gets insertions
// that were let through.
void OnBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint bytes, gpointer data)
{
    GtkWidget* control = GTK_WIDGET(data);
    LEditState* state = LEditState::Of(control);
    if (state == nullptr)
        return;
    if (Judged(control)) {
        const std::string current = WholeText(control);
        const int at = gtk_text_iter_get_offset(location);
        const std::string inserted = bytes < 0 ? std::string(text) : std::string(text, size_t(bytes));
        if (!Allowed(control, current, Candidate(current, at, at, inserted))) {
            g_signal_stop_emission_by_name(buffer, "insert-text");
            return;
        }
    }
    // Recorded before the buffer inserts, so the offset is the place where the new text will
    // begin. Unlike judging, recording goes on while prejudged is set; only quiet keeps a change
    // out of the history.
    if (state->quiet == 0 && state->undo)
        state->undo->RecordInsert(gtk_text_iter_get_offset(location), text, bytes);
}

// The counterpart of OnBufferInsert for removed text, with the same order: judge, stop on refusal,
// else record.
void OnBufferDelete(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data)
{
    GtkWidget* control = GTK_WIDGET(data);
    LEditState* state = LEditState::Of(control);
    if (state == nullptr)
        return;
    if (Judged(control)) {
        const std::string current = WholeText(control);
        const std::string candidate =
            Candidate(current, gtk_text_iter_get_offset(start), gtk_text_iter_get_offset(end), std::string());
        if (!Allowed(control, current, candidate)) {
            g_signal_stop_emission_by_name(buffer, "delete-range");
            return;
        }
    }
    // This has to happen before the buffer's own handler runs: afterwards the text between the two
    // iterators is gone and could not be kept for undo.
    if (state->quiet == 0 && state->undo)
        state->undo->RecordDelete(start, end);
}

// Passes the buffer's user action brackets on to the history, so it can tell which recorded
// changes belong together, such as the deletion and the insertion made by one paste.
void OnBeginUserAction(GtkTextBuffer*, gpointer data)
{
    if (LEditState* state = LEditState::Of(GTK_WIDGET(data)); state != nullptr && state->undo)
        state->undo->BeginAction();
}

void OnEndUserAction(GtkTextBuffer*, gpointer data)
{
    if (LEditState* state = LEditState::Of(GTK_WIDGET(data)); state != nullptr && state->undo)
        state->undo->EndAction();
}

// ---- clipboard operations -------------------------------------------------

void CopySelection(GtkWidget* control)
{
    // A password is never put where other programs can read it.
    if (GTK_IS_ENTRY(control) && !gtk_entry_get_visibility(GTK_ENTRY(control)))
        return;
    int start = 0, end = 0;
    SelectionOf(control, start, end);
    // With a bare caret the clipboard is left alone, so a copy of nothing does not wipe what was
    // there.
    if (start != end)
        LClipboardCopyText(Slice(WholeText(control), start, end).c_str());
}

// Replaces the selection by text as one user action, judged as a whole.
bool ReplaceSelection(GtkWidget* control, const std::string& text)
{
    int start = 0, end = 0;
    SelectionOf(control, start, end);
    // Nothing to take out and nothing to put in: reported as no change, so callers run no edit
    // command for it.
    if (start == end && text.empty())
        return false;
    // The deletion and the insertion are judged as one result before either happens. With a
    // maximum of 5, pasting "XYZ" over "cd" in "abcde" would give "abXYZe", 6 bytes, so it is
    // refused and "cd" stays.
    if (Judged(control)) {
        const std::string current = WholeText(control);
        if (!Allowed(control, current, Candidate(current, start, end, text)))
            return false;
    }
    LEditState* state = LEditState::Of(control);
    // Makes Judged answer false for the signals raised by the two steps below. Otherwise the text
    // between the deletion and the insertion would be judged on its own, and a filter could refuse
    // it although the final text is fine.
    if (state != nullptr)
        state->prejudged = true;
    if (GTK_IS_ENTRY(control)) {
        GtkEditable* editable = GTK_EDITABLE(control);
        // The deletion comes first, so the insertion begins at the old start of the selection. The
        // insertion moves position behind the new text, and that is where the caret goes.
        gtk_editable_delete_text(editable, start, end);
        gint position = start;
        gtk_editable_insert_text(editable, text.c_str(), int(text.size()), &position);
        gtk_editable_set_position(editable, position);
    } else {
        GtkTextBuffer* buffer = BufferOf(control);
        // The brackets make the two steps one user action, which the history gets through
        // OnBeginUserAction and OnEndUserAction.
        gtk_text_buffer_begin_user_action(buffer);
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(buffer, &s, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &e, end);
        // Changing a buffer makes iterators invalid, but the buffer sets the ones passed in anew:
        // after the deletion s stands where the text was, after the insertion it stands behind the
        // new text. That is why s can be used again in each of the next lines.
        gtk_text_buffer_delete(buffer, &s, &e);
        gtk_text_buffer_insert(buffer, &s, text.c_str(), int(text.size()));
        gtk_text_buffer_place_cursor(buffer, &s);
        gtk_text_buffer_end_user_action(buffer);
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(control), gtk_text_buffer_get_insert(buffer));
    }
    // Must be put back on the way out, or everything typed later would skip the filter and the
    // maximum.
    if (state != nullptr)
        state->prejudged = false;
    return true;
}

bool CutSelection(GtkWidget* control)
{
    if (IsLocked(control))
        return false;
    int start = 0, end = 0;
    SelectionOf(control, start, end);
    if (start == end)
        return false;
    // The copy has to come first, because the replacement takes the selected text away.
    CopySelection(control);
    return ReplaceSelection(control, std::string());
}

bool PasteClipboard(GtkWidget* control)
{
    if (IsLocked(control))
        return false;
    LStringLongTemplate<char> pasted;
    if (!LClipboardPasteText(pasted))
        return false;
    std::string text = pasted.c_str();
    // A one-line control takes the first line.
    LEditState* state = LEditState::Of(control);
    // "one\r\ntwo" becomes "one". Without a line break the search gives npos and the whole text
    // stays. A text that begins with a break becomes empty, and then the paste just removes the
    // selection.
    if (GTK_IS_ENTRY(control) || (state != nullptr && state->singleLine))
        text = text.substr(0, text.find_first_of("\r\n"));
    return ReplaceSelection(control, text);
}

// Only selects. The callers run the selection command themselves afterwards.
void SelectAll(GtkWidget* control)
{
    if (GTK_IS_ENTRY(control)) {
        gtk_editable_select_region(GTK_EDITABLE(control), 0, -1);
        return;
    }
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(BufferOf(control), &start, &end);
    gtk_text_buffer_select_range(BufferOf(control), &start, &end);
}

bool UndoOrRedo(GtkWidget* control, bool redo)
{
    LEditState* state = LEditState::Of(control);
    // The history exists only for text views, as _InputOrEditInit creates it for a buffer, so
    // entries leave here and the scrolling below can take the control for a text view.
    if (state == nullptr || !state->undo || IsLocked(control))
        return false;
    const bool done = redo ? state->undo->Redo() : state->undo->Undo();
    if (done)
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(control), gtk_text_buffer_get_insert(BufferOf(control)));
    return done;
}

// ---- key handling --------------------------------------------------------

gboolean CallDefaultKeyHandling(GtkWidget* control, GdkEventKey* event)
{
    // Calls the widget class's handler directly. Emitting the signal again would lead back into
    // OnEditKey and never end.
    return GTK_WIDGET_GET_CLASS(control)->key_press_event(control, event);
}

// Return in a text view starts a new line: the window's default button is
// taken away while the view handles it, and put back after.
void ReturnWithoutDefaultButton(GtkWidget* control, GdkEventKey* event)
{
    GtkWidget* top = gtk_widget_get_toplevel(control);
    LWindow* window = LWindow::GetControlParent(control);
    GtkWidget* root = window != nullptr ? window->GetRootView() : nullptr;
    GtkWidget* button = GTK_IS_WINDOW(top) ? gtk_window_get_default_widget(GTK_WINDOW(top)) : nullptr;
    // The default button is known in two places, as GTK's default widget and as the id on the root
    // view, and both are cleared for the time of the key. Stealing takes the id out without
    // running a destroy function, so the same value can go back later.
    gpointer defaultId = root != nullptr ? g_object_steal_data(G_OBJECT(root), kTagDefaultId) : nullptr;
    if (button != nullptr)
        gtk_window_set_default(GTK_WINDOW(top), nullptr);
    CallDefaultKeyHandling(control, event);
    if (root != nullptr && defaultId != nullptr)
        g_object_set_data(G_OBJECT(root), kTagDefaultId, defaultId);
    // The toplevel is tested again because the key handling in between runs other code.
    if (button != nullptr && GTK_IS_WINDOW(top))
        gtk_window_set_default(GTK_WINDOW(top), button);
}

// Backspace and Delete, with any modifiers (Ctrl takes a word).
bool IsDeletingKey(const GdkEventKey* event, LKey key)
{
    return key.KeyCode() == LKey::kKeyBackspace || event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete;
}

bool IsEditingKey(const GdkEventKey* event, LKey key)
{
    const unsigned code = key.KeyCode();
    const bool plain = (key.Modifiers() & ~LKey::kModShift) == 0;
    if (IsDeletingKey(event, key) || (plain && (code == LKey::kKeyReturn || code == LKey::kKeyEnter)))
        return true;
    // Arrows, function keys and the like have no printable character and stop here. The state of
    // Ctrl is not looked at, so Ctrl+C counts as its letter and passes; OnEditKey sorts the
    // shortcuts out.
    const gunichar c = gdk_keyval_to_unicode(event->keyval);
    return c != 0 && g_unichar_isprint(c);
}

// Takes each key press before the widget does. TRUE means the key is dealt with here, FALSE leaves
// it to the widget and the window. The order of the tests matters: Tab and the rich edit's keys
// come before the test for editing keys, which would turn them away or treat them as plain text.
gboolean OnEditKey(GtkWidget* control, GdkEventKey* event, gpointer)
{
    LEditState* state = LEditState::Of(control);
    LWindow* window = LWindow::GetControlParent(control);
    if (state == nullptr || window == nullptr || event->type != GDK_KEY_PRESS)
        return FALSE;
    const LKey key = LKeyFromRawKeyEvent(event);
    const uint32_t modifiers = key.Modifiers();
    const bool textView = GTK_IS_TEXT_VIEW(control);
    // Tab moves the focus; a text view never takes it as text.
    if (key.KeyCode() == LKey::kKeyTab && (modifiers & ~LKey::kModShift) == 0) {
        // In an entry the toolkit's own focus handling does the right thing with Tab, so the key
        // is passed on.
        if (!textView)
            return FALSE;
        GtkWidget* top = gtk_widget_get_toplevel(control);
        // The move is asked of the toplevel, which knows the order of all its controls; Shift
        // turns the direction round.
        if (GTK_IS_WINDOW(top))
            g_signal_emit_by_name(top, "move-focus",
                                  (modifiers & LKey::kModShift) != 0 ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
        return TRUE;
    }
    // Rich edits: the style and caret keys.
    if (state->rich && LRichEditHandleKey(control, event))
        return TRUE;
    // Only keys that edit go further.
    if (!IsEditingKey(event, key))
        return FALSE;
    const char16_t c = key.Character();
    // The modifiers are compared for equality, so Ctrl+Shift+C is not a copy here and goes on to
    // the later branches.
    if (modifiers == LKey::kModCtrl && (c == u'X' || c == u'C' || c == u'V')) {
        if (c == u'X')
            CutSelection(control);
        else if (c == u'C')
            CopySelection(control);
        else
            PasteClipboard(control);
    } else if (modifiers == LKey::kModCtrl && c == u'A') {
        // Selecting changes no text, so this branch runs the selection command and returns before
        // the edit command at the end.
        SelectAll(control);
        RunBound(control, kTagSelectionCommand);
        return TRUE;
    } else if (textView && modifiers == 0 && (key.KeyCode() == LKey::kKeyReturn || key.KeyCode() == LKey::kKeyEnter)) {
        // A one-line edit keeps its one line.
        if (!state->singleLine)
            ReturnWithoutDefaultButton(control, event);
    } else if (textView && c == u'Z' && (modifiers == LKey::kModCtrl || modifiers == (LKey::kModCtrl | LKey::kModShift))) {
        // Ctrl alone undoes; the one other combination the condition lets in, Ctrl+Shift, redoes.
        // For an entry the condition fails, and Ctrl+Z goes to the window like other shortcuts.
        UndoOrRedo(control, modifiers != LKey::kModCtrl);
    } else if (!IsDeletingKey(event, key) && (modifiers & (LKey::kModCtrl | LKey::kModAlt | LKey::kModSuper)) != 0) {
        return FALSE; // other shortcuts are the window's and the menus'
    } else {
        // Typed characters, deleting keys and Return in an entry end up here. The widget's handler
        // raises the insert and delete signals, and there the change is judged and recorded.
        CallDefaultKeyHandling(control, event);
    }
    // Runs once for a key handled above whether or not the text is different afterwards, so the
    // bound command must not count on a change.
    RunEditCommandsAfterChange(control);
    return TRUE;
}

// ---- prompt -------------------------------------------------------------

bool IsEmpty(GtkWidget* control)
{
    return GTK_IS_ENTRY(control) ? gtk_entry_get_text_length(GTK_ENTRY(control)) == 0
                                 : gtk_text_buffer_get_char_count(BufferOf(control)) == 0;
}

// Connected after the view's own drawing, so it paints on top of the empty view. It returns FALSE
// so that further draw handlers still run. Entries don't need it: GTK draws their placeholder.
gboolean DrawTextViewPrompt(GtkWidget* view, cairo_t* cr, gpointer)
{
    LEditState* state = LEditState::Of(view);
    if (state == nullptr || state->prompt.empty() || !IsEmpty(view))
        return FALSE;
    GtkStyleContext* style = gtk_widget_get_style_context(view);
    GdkRGBA colour;
    // The theme's colour for disabled text serves as the grey. Saving and restoring keeps the
    // style context, which the view goes on using, in its former state.
    gtk_style_context_save(style);
    gtk_style_context_set_state(style, GTK_STATE_FLAG_INSENSITIVE);
    gtk_style_context_get_color(style, GTK_STATE_FLAG_INSENSITIVE, &colour);
    gtk_style_context_restore(style);
    const int width = gtk_widget_get_allocated_width(view);
    PangoLayout* layout = gtk_widget_create_pango_layout(view, state->prompt.c_str());
    // Pango wants its own units, PANGO_SCALE to a pixel. A view 100 pixels wide leaves 100 - 3 - 1
    // = 96 for the text. The lower limit of 1 matters for a very narrow view: a negative width
    // would tell Pango not to wrap at all.
    pango_layout_set_width(layout, std::max(width - kPromptLeftPixels - 1, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_move_to(cr, kPromptLeftPixels, kPromptTopPixels);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return FALSE;
}

// Whether the prompt shows depends on the buffer being empty, so a change can make it appear or
// vanish anywhere in the view, and the whole view is drawn again.
void RedrawPromptOnChange(GtkTextBuffer*, gpointer view)
{
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

// ---- context menu ---------------------------------------------------------

gboolean OnContextClick(GtkWidget* control, GdkEventButton* event, gpointer)
{
    // A double click also sends events of another type for the same button; only the plain press
    // opens the menu.
    if (event->type != GDK_BUTTON_PRESS || event->button != kContextMenuButton)
        return FALSE;
    LWindow* window = LWindow::GetControlParent(control);
    // The menu call returns true only when a choice from it changed the text or ran the control's
    // paste command, so a copy or a dismissed menu runs nothing.
    if (window != nullptr && window->_DisplayInputOrSimpleTextContextMenu(LWindow::GetControlId(control)))
        RunBound(control, kTagEditCommand);
    return TRUE; // the toolkit's own menu never shows
}

// The keyboard's way to the same menu, through GTK's "popup-menu" signal. TRUE tells GTK that a
// menu was shown.
gboolean OnContextKey(GtkWidget* control, gpointer)
{
    LWindow* window = LWindow::GetControlParent(control);
    if (window != nullptr && window->_DisplayInputOrSimpleTextContextMenu(LWindow::GetControlId(control)))
        RunBound(control, kTagEditCommand);
    return TRUE;
}

// The toolkit's own clipboard keys (Shift+Delete, Ctrl+Insert, Shift+Insert)
// take our way too, so every cut and paste is judged the same.
void OnToolkitCut(GtkWidget* control, gpointer)
{
    // Stopping the emission keeps the widget's built-in cut from running after ours, which would
    // act on the clipboard and the text a second time.
    g_signal_stop_emission_by_name(control, "cut-clipboard");
    CutSelection(control);
}

void OnToolkitCopy(GtkWidget* control, gpointer)
{
    g_signal_stop_emission_by_name(control, "copy-clipboard");
    CopySelection(control);
}

void OnToolkitPaste(GtkWidget* control, gpointer)
{
    g_signal_stop_emission_by_name(control, "paste-clipboard");
    PasteClipboard(control);
}

// Plain connections run before the widget class's own handlers for these signals. The clipboard
// handlers need that to stop the built-in action, and the key and click handlers to claim an event
// by returning TRUE.
void InstallCommonHandlers(GtkWidget* control)
{
    g_signal_connect(control, "cut-clipboard", G_CALLBACK(OnToolkitCut), nullptr);
    g_signal_connect(control, "copy-clipboard", G_CALLBACK(OnToolkitCopy), nullptr);
    g_signal_connect(control, "paste-clipboard", G_CALLBACK(OnToolkitPaste), nullptr);
    g_signal_connect(control, "key-press-event", G_CALLBACK(OnEditKey), nullptr);
    g_signal_connect(control, "button-press-event", G_CALLBACK(OnContextClick), nullptr);
    g_signal_connect(control, "popup-menu", G_CALLBACK(OnContextKey), nullptr);
}

// ---- filters ---------------------------------------------------------------

// The locale's decimal separator: its first character, "." when none.
std::string DecimalSeparator()
{
    const lconv* numeric = std::localeconv();
    const char* point = numeric != nullptr ? numeric->decimal_point : nullptr;
    // The C library gives the separator in the locale's encoding. The controls hold UTF-8, so
    // bytes that are not valid UTF-8 could never match typed text, and "." is taken instead.
    if (point == nullptr || *point == 0 || !g_utf8_validate(point, -1, nullptr))
        return ".";
    // One character may be several bytes, so the end is found by stepping over a UTF-8 character
    // and not by taking one byte.
    return std::string(point, static_cast<const char*>(g_utf8_next_char(point)));
}

// Looks at bytes, not characters. The two parts of "é" are both above 0x7F, so a test for a range
// of ASCII letters refuses it. An empty text passes.
template <class Accept>
bool EveryCharacter(const char* candidate, Accept accept)
{
    for (const char* p = candidate; *p != 0; ++p)
        if (!accept(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// When several flags are set the first in this order wins: numbers, then lower case, then upper
// case. Null means no filter, and then only a maximum length can make Judged true.
LEditFilter FilterOf(bool numbers, bool lower, bool upper)
{
    if (numbers)
        return &LWindow::_HandleEditNumbersOnly;
    if (lower)
        return &LWindow::_HandleEditLowerCaseOnly;
    if (upper)
        return &LWindow::_HandleEditUpperCaseOnly;
    return nullptr;
}

void SetMargins(GtkWidget* control)
{
    if (!GTK_IS_TEXT_VIEW(control))
        return;
    GtkTextView* view = GTK_TEXT_VIEW(control);
    gtk_text_view_set_top_margin(view, kMarginTopBottomPixels);
    gtk_text_view_set_bottom_margin(view, kMarginTopBottomPixels);
    gtk_text_view_set_left_margin(view, kMarginLeftRightPixels);
    gtk_text_view_set_right_margin(view, kMarginLeftRightPixels);
}

#ifdef VORN_HAVE_GSPELL
// gspell, with enchant and ICU behind it, is opened when the first editable
// edit is on screen, after the window has drawn: no first frame waits for it.
#define VORN_GSPELL_FUNCTIONS(X)                                                                                 \
    X(gspell_text_view_get_from_gtk_text_view) X(gspell_text_view_basic_setup)                                  \
    X(gspell_text_view_set_inline_spell_checking)

// The function pointers come from the list above by macro, so a new gspell call must be added
// there before it can be used.
struct SpellLibrary {
    VORN_GSPELL_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    bool tried = false;
    // The pointers may be called only when this is true; tried alone says no more than that the
    // opening was attempted.
    bool loaded = false;
};

// Marks a view that still waits for its spell checker.
constexpr const char* kTagSpellPending = "orvS";

SpellLibrary gSpell; // main thread only

// Without the library the edits work unchecked, and the window says why
// once.
const SpellLibrary& Spell()
{
    SpellLibrary& table = gSpell;
    if (!table.tried) {
        // Set before the attempt, so a failed opening is not repeated, and not reported again, for
        // each further edit.
        table.tried = true;
        void* handle = nullptr;
        std::string error;
        table.loaded = platform::ReportOnDemand(
            "Spell checking",
            platform::OpenOnDemand(VORN_GSPELL_SONAME, handle, error) VORN_GSPELL_FUNCTIONS(VORN_ON_DEMAND_RESOLVE),
            error);
    }
    return table;
}

// The checker goes before the view lets its buffer go: left in place it
// would restyle a buffer the view is half way through dropping.
void RemoveSpellChecking(GtkWidget* view, gpointer)
{
    // Connected only by InstallSpellCheckingNow after the library was found loaded, so the
    // pointers are filled here.
    GspellTextView* spell = Spell().gspell_text_view_get_from_gtk_text_view(GTK_TEXT_VIEW(view));
    Spell().gspell_text_view_set_inline_spell_checking(spell, FALSE);
}

void InstallSpellCheckingNow(GtkWidget* view)
{
    if (!Spell().loaded)
        return;
    // Without a dictionary gspell checks nothing and marks nothing.
    GspellTextView* spell = Spell().gspell_text_view_get_from_gtk_text_view(GTK_TEXT_VIEW(view));
    // The basic setup gives the buffer a checker and turns the inline marking on, which is what
    // RemoveSpellChecking turns off again.
    Spell().gspell_text_view_basic_setup(spell);
    g_signal_connect(view, "destroy", G_CALLBACK(RemoveSpellChecking), nullptr);
}

// Declared ahead because the two functions refer to each other: the map handler queues the idle
// call, and the idle call disconnects the map handler.
void OnSpellViewMapped(GtkWidget* view, gpointer);

// Below the drawing's priority, so the frame that shows the edit comes
// first. An edit taken off the screen meanwhile waits for its next map.
gboolean InstallSpellCheckingWhenIdle(gpointer data)
{
    GtkWidget* view = GTK_WIDGET(data);
    // A view mapped twice before the loop is idle has two calls queued. The first clears the mark
    // and installs the checker, the second finds no mark and does nothing.
    if (g_object_get_data(G_OBJECT(view), kTagSpellPending) != nullptr && gtk_widget_get_mapped(view)) {
        g_object_set_data(G_OBJECT(view), kTagSpellPending, nullptr);
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&OnSpellViewMapped), nullptr);
        InstallSpellCheckingNow(view);
    }
    return G_SOURCE_REMOVE;
}

void OnSpellViewMapped(GtkWidget* view, gpointer)
{
    // The queued call holds a reference of its own, so the view object still exists when the call
    // runs even if its window has gone meanwhile. GLib drops the reference when the source is
    // removed.
    g_idle_add_full(G_PRIORITY_LOW, InstallSpellCheckingWhenIdle, g_object_ref(view), g_object_unref);
}
#endif

void InstallSpellChecking(GtkWidget* view)
{
#ifdef VORN_HAVE_GSPELL
    // Once the opening has been tried there is no more loading to wait for, so later edits get
    // their checker at once. Only edits created before that wait for their first map.
    if (gSpell.tried) {
        InstallSpellCheckingNow(view);
        return;
    }
    g_object_set_data(G_OBJECT(view), kTagSpellPending, GINT_TO_POINTER(1));
    g_signal_connect(view, "map", G_CALLBACK(OnSpellViewMapped), nullptr);
#else
    (void)view;
#endif
}

} // namespace

// ---- the state record ----------------------------------------------------

LEditState* LEditState::Of(GtkWidget* control)
{
    // Null both for a null control and for one that never got a record, so the result of
    // FindControl can be passed straight in.
    return control != nullptr ? static_cast<LEditState*>(g_object_get_data(G_OBJECT(control), kTagEditState)) : nullptr;
}

// Can be called again for the same control: it gives back the existing record, so _AddEdit can set
// fields that are still there when _InputOrEditInit attaches.
LEditState& LEditState::Attach(GtkWidget* control)
{
    if (LEditState* state = Of(control))
        return *state;
    auto* state = new LEditState();
    // The control owns the record and deletes it when the control itself goes. References handed
    // out here must not be kept longer than the control.
    g_object_set_data_full(G_OBJECT(control), kTagEditState, state,
                           [](gpointer p) { delete static_cast<LEditState*>(p); });
    return *state;
}

// ---- creation -------------------------------------------------------------

_GtkWidget* LWindow::_AddInput(int id, const LInputFlags& flags, int x, int y, int width)
{
    GtkWidget* entry = _AddEditText(id, "", x, y, width, kInputHeightPixels);
    if (entry == nullptr)
        return nullptr;
    gtk_entry_set_visibility(GTK_ENTRY(entry), !flags.bPassword);
    // Return in an input presses the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    if (flags.bReadOnly)
        gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    // Installs the signal handlers and the filter. It finds the entry by its id, so the entry must
    // have been added to the window before.
    _InputOrEditInit(id, flags);
    _RedrawControl(entry);
    return entry;
}

_GtkWidget* LWindow::_AddEdit(int id, const LEditFlags& flags, int x, int y, int width, int height)
{
    GtkWidget* scroll = nullptr;
    // With scrolling, the scrolled window takes the position and size and the text view goes
    // inside it. Without, the view is placed directly. In both cases the id belongs to the view,
    // so FindControl gives the text view itself.
    if (flags.bHScroll || flags.bVScroll) {
        scroll = _AddScrollView(flags.bHScroll, flags.bVScroll, x, y, width, height);
        if (scroll == nullptr)
            return nullptr;
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN); // the edit's frame
    }
    GtkWidget* view = gtk_text_view_new();
    // An edit that scrolls sideways keeps long lines whole. The others break them at words, or
    // inside a word too long for the width.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), flags.bHScroll ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
    LEditState& state = LEditState::Attach(view);
    state.singleLine = flags.bSingleLine;
    // The caret at 0 (a new buffer has it there).
    state.rich = flags.bRich;
    if (scroll != nullptr) {
        // A view inside the scrolled window does not go through _PlaceControl, so the kind and the
        // id are set here by hand.
        g_object_set_data(G_OBJECT(view), kTagKind, GINT_TO_POINTER(kKindTextView));
        _SetControlID(view, id);
        gtk_container_add(GTK_CONTAINER(scroll), view);
    } else if (!_PlaceControl(view, id, kKindTextView, x, y, width, height)) {
        return nullptr;
    }
    if (!flags.bReadOnly)
        InstallSpellChecking(view);
    gtk_widget_show(view);
    // Looks the view up by id, so it can only come after the view has been placed. 0 is left, 1 is
    // centre and other values are right.
    EditSetAlignmentX(id, flags.iAlignment == 0 ? kAlignLeft : flags.iAlignment == 1 ? kAlignCentreX : kAlignRight);
    _InputOrEditInit(id, flags);
    if (flags.bReadOnly) {
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    }
    if (state.rich)
        LRichEditInstall(view);
    // Posts the edit's own id as a command once it is set up. The method then returns the text
    // view, not the scrolled window around it.
    PostCommand(id);
    return view;
}

void LWindow::AddEditReadOnly(int id, int x, int y, int width, int height)
{
    LEditFlags flags;
    flags.bReadOnly = true;
    flags.bVScroll = true;
    _AddEdit(id, flags, x, y, width, height);
}

template <class Flags>
void LWindow::_InputOrEditInit(int id, const Flags& flags)
{
    GtkWidget* control = FindControl(id);
    // The mark lets the setup run once per control. A second run would connect each handler twice,
    // so one keystroke would be recorded twice in the history. It also means that a later call
    // with other flags changes nothing.
    if (!IsTextControl(control) || g_object_get_data(G_OBJECT(control), "orvI") != nullptr)
        return;
    g_object_set_data(G_OBJECT(control), "orvI", GINT_TO_POINTER(1));
    LEditState& state = LEditState::Attach(control);
    InstallCommonHandlers(control);
    if (GTK_IS_ENTRY(control)) {
        g_signal_connect(control, "insert-text", G_CALLBACK(OnEntryInsert), nullptr);
        g_signal_connect(control, "delete-text", G_CALLBACK(OnEntryDelete), nullptr);
    } else {
        GtkTextBuffer* buffer = BufferOf(control);
        // The history is tied to this buffer, as are the handlers below. Giving the view another
        // buffer later would leave both behind on the old one.
        state.undo = std::make_unique<LEditUndo>(buffer);
        // A buffer is an object of its own and can outlive the view. Connecting with the view as
        // the object ends the connection when the view goes, so the handlers never get a dead
        // widget as their data.
        g_signal_connect_object(buffer, "insert-text", G_CALLBACK(OnBufferInsert), control, GConnectFlags(0));
        g_signal_connect_object(buffer, "delete-range", G_CALLBACK(OnBufferDelete), control, GConnectFlags(0));
        g_signal_connect_object(buffer, "begin-user-action", G_CALLBACK(OnBeginUserAction), control, GConnectFlags(0));
        g_signal_connect_object(buffer, "end-user-action", G_CALLBACK(OnEndUserAction), control, GConnectFlags(0));
        g_signal_connect_object(buffer, "changed", G_CALLBACK(RedrawPromptOnChange), control, GConnectFlags(0));
        // Connected after the default drawing; before it, the view's background would cover the
        // prompt.
        g_signal_connect_after(control, "draw", G_CALLBACK(DrawTextViewPrompt), nullptr);
    }
    state.filter = FilterOf(flags.bNumbersOnly, flags.bLowerCaseOnly, flags.bUpperCaseOnly);
    SetMargins(control);
}

// The template's body stands in this source file only, so the versions for both kinds of flags are
// made here for other files to link with. A new type of flags needs a line of its own.
template void LWindow::_InputOrEditInit<LInputFlags>(int, const LInputFlags&);
template void LWindow::_InputOrEditInit<LEditFlags>(int, const LEditFlags&);

void LWindow::EnableEditControlFilter(int id, LEditFilter filter, bool enable)
{
    // Replaces the filter chosen at creation; disabling leaves none. The text already in the
    // control is not judged again, only the next change is.
    if (LEditState* state = LEditState::Of(FindControl(id)))
        state->filter = enable ? filter : nullptr;
}

void LWindow::SetEditTooLongCommand(int command)
{
    // One command serves all text controls of the window, which is why it sits on the root view.
    // Setting 0 turns it off.
    if (rootView != nullptr)
        SetBoundValue(rootView, kTagTooLongCommand, command);
}

// ---- prompt, texts -------------------------------------------------------

void LWindow::TextPromptSet(int id, const char* text)
{
    GtkWidget* control = FindControl(id);
    LEditState* state = LEditState::Of(control);
    if (state == nullptr)
        return;
    // GTK and Pango need valid UTF-8, so a null or badly encoded text counts as no prompt.
    state->prompt = text != nullptr && g_utf8_validate(text, -1, nullptr) ? text : "";
    if (GTK_IS_ENTRY(control))
        gtk_entry_set_placeholder_text(GTK_ENTRY(control), state->prompt.c_str());
    gtk_widget_queue_draw(control);
}

bool LWindow::IsEditControlFocus() const
{
    return window != nullptr && IsTextControl(gtk_window_get_focus(GTK_WINDOW(window)));
}

// Strips spaces at both ends, but not tabs or line breaks. The text is worked on in place, so the
// caller's buffer must hold 260 bytes whatever the text's length.
void LWindow::GetTextAndTrim(int id, char* buffer260)
{
    GetText(id, buffer260, kTextBytes);
    char* start = buffer260;
    while (*start == ' ')
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && start[length - 1] == ' ')
        --length;
    // Source and target overlap, which memmove allows and memcpy does not. For "  ab " start is 2
    // bytes in and length falls from 3 to 2, so "ab" moves to the front and the zero goes to index
    // 2. A text of spaces only becomes empty.
    std::memmove(buffer260, start, length);
    buffer260[length] = 0;
}

void LWindow::_InputOrEditGetText(_GtkWidget* control, LStringLongTemplate<char>& text)
{
    text.Empty();
    if (IsTextControl(control))
        text = WholeText(control).c_str();
}

void LWindow::_InputOrEditGetTextSelected(_GtkWidget* control, LStringLongTemplate<char>& text,
                                          LStringLongTemplate<char>& selected, int& start, int& end)
{
    text.Empty();
    selected.Empty();
    // Set before the test, so for another kind of control the caller gets empty texts and an empty
    // range. The range counts characters, not bytes of the returned text.
    start = end = 0;
    if (!IsTextControl(control))
        return;
    const std::string whole = WholeText(control);
    text = whole.c_str();
    SelectionOf(control, start, end);
    selected = Slice(whole, start, end).c_str();
}

void LWindow::_InputOrEditSetTextFromApplication(_GtkWidget* control, const char* text)
{
    if (!IsTextControl(control))
        return;
    // Null or badly encoded text empties the control instead of reaching GTK, which takes only
    // valid UTF-8.
    if (text == nullptr || !g_utf8_validate(text, -1, nullptr))
        text = "";
    // Lives to the end of the method, so the text set by the application is neither judged by the
    // filter and the maximum nor recorded as something the user could undo.
    LEditQuiet quiet(control);
    if (GTK_IS_ENTRY(control)) {
        gtk_entry_set_text(GTK_ENTRY(control), text);
        return;
    }
    gtk_text_buffer_set_text(BufferOf(control), text, -1);
    // The recorded steps hold offsets into the old text and would not fit the new one, so the
    // history starts afresh.
    if (LEditState* state = LEditState::Of(control); state != nullptr && state->undo)
        state->undo->Clear();
}

void LWindow::SetTextReadOnly(int id, bool readOnly)
{
    GtkWidget* control = FindControl(id);
    if (GTK_IS_ENTRY(control)) {
        gtk_editable_set_editable(GTK_EDITABLE(control), !readOnly);
    } else if (GTK_IS_TEXT_VIEW(control)) {
        gtk_text_view_set_editable(GTK_TEXT_VIEW(control), !readOnly);
        // A view that cannot be typed in shows no caret either, and gets it back when it is
        // unlocked.
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(control), !readOnly);
    }
}

void LWindow::SetTextSelectionAll(int id)
{
    GtkWidget* control = FindControl(id);
    if (!IsTextControl(control))
        return;
    SelectAll(control);
    RunBound(control, kTagSelectionCommand);
}

void LWindow::EditSetAlignmentX(int id, LAlignmentX alignment)
{
    GtkWidget* control = FindControl(id);
    if (!GTK_IS_TEXT_VIEW(control))
        return;
    const GtkJustification justification = alignment == kAlignCentreX  ? GTK_JUSTIFY_CENTER
                                           : alignment == kAlignRight ? GTK_JUSTIFY_RIGHT
                                                                      : GTK_JUSTIFY_LEFT;
    gtk_text_view_set_justification(GTK_TEXT_VIEW(control), justification);
    // Both commands run although no text changed. _AddEdit comes through here as well, so they can
    // already be asked for while an edit is being created.
    RunBound(control, kTagEditCommand);
    RunBound(control, kTagSelectionCommand);
}

// ---- context menu, edit commands -----------------------------------------

namespace {

enum class EditChoice { None, Cut, Copy, Paste };

// Shared by the menu's signal handlers, which write it, and the loop in RunMenu, which waits on
// it. It lives on the stack of the method that opens the menu, so it must not go before the menu
// does.
struct MenuRun {
    EditChoice chosen = EditChoice::None;
    bool done = false;
};

GtkWidget* AddMenuItem(GtkWidget* menu, const char* title, bool enabled, MenuRun& run, EditChoice choice)
{
    GtkWidget* item = gtk_menu_item_new_with_label(title);
    gtk_widget_set_sensitive(item, enabled);
    // The choice travels with the item, so one handler serves all items. The plus sign before the
    // lambda turns it into a plain function pointer, which G_CALLBACK can cast.
    g_object_set_data(G_OBJECT(item), "orvC", GINT_TO_POINTER(int(choice)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* i, gpointer data) {
                         static_cast<MenuRun*>(data)->chosen =
                             EditChoice(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(i), "orvC")));
                     }),
                     &run);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// Shows the menu at the pointer and serves the loop until it closes.
EditChoice RunMenu(GtkWidget* menu, GtkWidget* control, MenuRun& run)
{
    gtk_menu_attach_to_widget(GTK_MENU(menu), control, nullptr);
    // Comes when the menu closes for whatever reason, a choice or a dismissal, and ends the loop
    // below.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                         static_cast<MenuRun*>(data)->done = true;
                     }),
                     &run);
    gtk_widget_show_all(menu);
    // At the pointer for a click; below the control for a key or a command.
    const bool clicked = [] {
        // GTK hands out a copy of the current event, or null outside event handling, so it has to
        // be freed here. Null counts as "not clicked".
        GdkEvent* current = gtk_get_current_event();
        const bool click = current != nullptr && (current->type == GDK_BUTTON_PRESS || current->type == GDK_BUTTON_RELEASE);
        if (current != nullptr)
            gdk_event_free(current);
        return click;
    }();
    GdkEvent* trigger = LMenuTriggerEvent(gtk_widget_get_window(control));
    if (clicked)
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    else
        gtk_menu_popup_at_widget(GTK_MENU(menu), control, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    GMainContext* context = g_main_context_default();
    // A menu that could not be shown (no pointer grab) ends at once.
    if (!gtk_widget_get_visible(menu))
        run.done = true;
    // TRUE makes each round wait for an event instead of spinning. The rest of the program goes on
    // being served meanwhile, so other handlers can run before this function returns.
    while (!run.done)
        g_main_context_iteration(context, TRUE);
    // The item's activation follows the closing in the same dispatch.
    while (g_main_context_pending(context) && run.chosen == EditChoice::None)
        g_main_context_iteration(context, FALSE);
    // Still None when the menu was closed without a choice, as the loop above then ends with
    // nothing left to dispatch.
    return run.chosen;
}

} // namespace

// Shows the menu and carries out the choice before it returns. The result says whether the caller
// should run the edit command: true for a cut or paste that took effect and for a paste handed to
// the control's own command, false for the rest.
bool LWindow::_DisplayInputOrSimpleTextContextMenu(int id)
{
    GtkWidget* control = FindControl(id);
    if (!IsTextControl(control) || !gtk_widget_is_sensitive(control))
        return false;
    // The focus comes without selecting everything, so the user's
    // selection stays what the menu works on.
    if (!gtk_widget_has_focus(control)) {
        if (GTK_IS_ENTRY(control))
            gtk_entry_grab_focus_without_selecting(GTK_ENTRY(control));
        else
            _SetFocus(control);
    }
    // Read after the focus has moved, since taking the focus may touch the selection.
    int start = 0, end = 0;
    SelectionOf(control, start, end);
    const bool locked = IsLocked(control);
    bool cut = true, copy = true;
    bool paste = LClipboardHasText() || LClipboardHasRTF();
    // Copy stays enabled for a locked control even without a selection, because it then takes the
    // whole text. An unlocked control with a bare caret has nothing to cut or copy, but can still
    // be pasted into.
    if (locked) {
        cut = paste = false;
    } else if (start == end) {
        cut = copy = false;
    }
    MenuRun run;
    GtkWidget* menu = gtk_menu_new();
    AddMenuItem(menu, "Cut", cut, run, EditChoice::Cut);
    AddMenuItem(menu, "Copy", copy, run, EditChoice::Copy);
    AddMenuItem(menu, "Paste", paste, run, EditChoice::Paste);
    const EditChoice chosen = RunMenu(menu, control, run);
    bool changed = false;
    if (chosen == EditChoice::None) {
        changed = false;
    } else if (locked) {
        // A locked field gives its whole text.
        LClipboardCopyText(WholeText(control).c_str());
    } else if (chosen == EditChoice::Copy) {
        CopySelection(control);
    } else if (chosen == EditChoice::Paste) {
        // A control with a paste command of its own does the pasting there, and this counts as a
        // change since the outcome is not known here.
        if (BoundValue(control, kTagPasteCommand) != 0) {
            RunBound(control, kTagPasteCommand);
            changed = true;
        } else {
            changed = PasteClipboard(control);
        }
    } else if (chosen == EditChoice::Cut) {
        changed = CutSelection(control);
    }
    // Comes last but before run goes out of scope, since the menu's handlers hold its address.
    gtk_widget_destroy(menu);
    return changed;
}

// The result says whether the command was taken, not whether the text changed: a copy, or an undo
// with nothing to undo, still returns true. False means that no text control of ours has the focus
// or that the command is not one of these.
bool LWindow::EditCommandToFocus(int command)
{
    if (window == nullptr)
        return false;
    GtkWidget* control = gtk_window_get_focus(GTK_WINDOW(window));
    if (!IsTextControl(control) || LEditState::Of(control) == nullptr)
        return false;
    bool changed = false;
    switch (command) {
    case LCommandCode("cut "):
        changed = CutSelection(control);
        break;
    case LCommandCode("copy"):
        CopySelection(control);
        break;
    case LCommandCode("past"):
        changed = PasteClipboard(control);
        break;
    case LCommandCode("sall"):
        SelectAll(control);
        RunBound(control, kTagSelectionCommand);
        // Leaves early, as selecting is not an edit and must not run the edit command below.
        return true;
    case LCommandCode("undo"):
    case LCommandCode("redo"):
        // The type is tested first: an entry has no history, so the command is taken without
        // effect.
        changed = GTK_IS_TEXT_VIEW(control) && UndoOrRedo(control, command == LCommandCode("redo"));
        break;
    default:
        return false;
    }
    // Here the edit command depends on a real change, unlike after a key in OnEditKey, where it
    // runs for each handled key.
    if (changed)
        RunEditCommandsAfterChange(control);
    return true;
}

// ---- filters ---------------------------------------------------------------

bool LWindow::_HandleEditNumbersOnly(LWindow&, const char* candidate)
{
    // Never empty, as DecimalSeparator falls back to ".". The loop relies on that: an empty
    // separator would match everywhere and never move on.
    const std::string separator = DecimalSeparator();
    // A candidate is judged at each keystroke, so beginnings of a number such as "-" or "." must
    // pass too. With "." as separator "-1.5" passes, "1.2.3" fails at the second point, and "1-"
    // fails because a sign may only come first.
    bool first = true;
    bool separatorSeen = false;
    for (const char* p = candidate; *p != 0;) {
        // Compared and skipped by its full length, since the separator may take more than one byte
        // in UTF-8.
        if (std::strncmp(p, separator.c_str(), separator.size()) == 0) {
            if (separatorSeen)
                return false;
            separatorSeen = true;
            p += separator.size();
        } else if (*p >= '0' && *p <= '9') {
            ++p;
        } else if (first && (*p == '+' || *p == '-')) {
            ++p;
        } else {
            return false;
        }
        // Cleared after whatever was accepted, a sign included, so "+-" fails at its second
        // character.
        first = false;
    }
    return true;
}

bool LWindow::_HandleEditUpperCaseOnly(LWindow&, const char* candidate)
{
    // Only the letters A to Z pass. Digits, spaces and accented capitals are refused: "AB" stands,
    // "A B" and "É" don't.
    return EveryCharacter(candidate, [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
}

bool LWindow::_HandleEditLowerCaseOnly(LWindow&, const char* candidate)
{
    // The same for a to z: one other character anywhere refuses the whole change, so a paste of
    // "abC" puts in nothing.
    return EveryCharacter(candidate, [](unsigned char c) { return c >= 'a' && c <= 'z'; });
}
