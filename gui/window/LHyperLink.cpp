// Hyperlinks: static texts drawn as links. A link with a target opens it in
// the user's browser; one without runs its id as a command of its window.
#include "LWindow.h"

#include "LDesktopOpen.h"
#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <string>

namespace {

// Keys of the data kept on each label: the installed mark, the target and the plain text. The
// target and text are heap copies owned by the label, released with g_free when replaced or when
// the label goes.
constexpr const char* kTagLinkInstalled = "HLin";
constexpr const char* kTagLinkTarget = "Hlck";
constexpr const char* kTagLinkText = "orvL";
constexpr const char* kLinkColour = "#5aa9ff"; // readable on the dark theme
constexpr const char* kLinkUri = "vorn:link";   // never opened: the handler acts instead
constexpr int kTargetBytes = LWindow::kControlTextBytes;

// Makes text fit for Pango markup: null becomes empty, invalid UTF-8 is replaced, and characters
// such as an ampersand are escaped. Unescaped, a title like "Rock & Roll" would make the markup
// fail to parse.
std::string Escaped(const char* text)
{
    gchar* valid = g_utf8_make_valid(text != nullptr ? text : "", -1);
    gchar* escaped = g_markup_escape_text(valid, -1);
    std::string result = escaped;
    g_free(escaped);
    g_free(valid);
    return result;
}

// The link look, made clickable once the handler is installed.
void ApplyLinkMarkup(GtkWidget* label)
{
    if (!GTK_IS_LABEL(label))
        return;
    // Built from the stored plain text rather than what the label shows, so applying it again does
    // not nest or escape the markup twice.
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(label), kTagLinkText));
    std::string markup = "<span underline=\"single\" foreground=\"";
    markup += kLinkColour;
    markup += "\">" + Escaped(text) + "</span>";
    // GTK emits activate-link only for anchors, so without the installed mark the label looks like
    // a link but takes no clicks.
    if (g_object_get_data(G_OBJECT(label), kTagLinkInstalled) != nullptr)
        markup = std::string("<a href=\"") + kLinkUri + "\">" + markup + "</a>";
    gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
}

// Each path returns TRUE, which stops GTK's default handler from opening the address in the
// anchor.
gboolean OnActivateLink(GtkLabel* label, gchar*, gpointer)
{
    GtkWidget* control = GTK_WIDGET(label);
    // A disabled link ignores clicks.
    if (!gtk_widget_is_sensitive(control))
        return TRUE;
    // The result is never null, so its first character can be tested directly.
    const char* target = LWindow::HLGetTarget(control);
    if (target[0] != 0) {
        LOpenWebPage(target);
        return TRUE;
    }
    const int id = LWindow::GetControlId(control);
    LWindow* owner = LWindow::GetControlParent(control);
    if (id > 0 && owner != nullptr)
        LWindow::RunWithCrashMarker(id, [owner, id] { owner->Command(id, 0); });
    return TRUE; // the toolkit never opens the placeholder address
}

} // namespace

// Alignment 1 centres and 2 aligns right; other values keep what _AddStatic set. Without a target
// the link stays unclickable until HLInit or _HLInit is called on it.
GtkWidget* LWindow::AddHyperLinkWithStyle(int id, const char* text, const char* target, int alignment, int x, int y,
                                          int width, int height)
{
    GtkWidget* label = _AddStatic(id, text, x, y, width, height);
    if (label == nullptr)
        return nullptr;
    gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    if (alignment == 1 || alignment == 2) {
        gtk_label_set_xalign(GTK_LABEL(label), alignment == 1 ? 0.5f : 1.0f);
        gtk_label_set_justify(GTK_LABEL(label), alignment == 1 ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_RIGHT);
    }
    // The text must be stored before the markup is applied, since ApplyLinkMarkup reads it from
    // the label.
    g_object_set_data_full(G_OBJECT(label), kTagLinkText, g_strdup(text != nullptr ? text : ""), g_free);
    ApplyLinkMarkup(label);
    if (target != nullptr && target[0] != 0)
        _HLInit(label, target);
    return label;
}

GtkWidget* LWindow::AddHyperLinkWithStyle(int id, const char* text, const char*, int alignment, int x, int y,
                                          int width)
{
    return AddHyperLinkWithStyle(id, text, nullptr, alignment, x, y, width, kLinkHeightPixels);
}

GtkWidget* LWindow::AddHyperLink(int id, const char* text, int x, int y, int width)
{
    return AddHyperLinkWithStyle(id, text, nullptr, 0, x, y, width, kLinkHeightPixels);
}

GtkWidget* LWindow::AddHyperLink(int id, const char* text, const char* target, int x, int y, int width)
{
    return AddHyperLinkWithStyle(id, text, target, 0, x, y, width, kLinkHeightPixels);
}

// An unknown id does nothing. A null or empty target still makes the label clickable, and a click
// then runs its id as a command.
void LWindow::HLInit(int id, const char* target)
{
    if (GtkWidget* control = FindControl(id))
        _HLInit(control, target);
}

// Can be called repeatedly: the handler is connected once, and later calls only replace the
// target. An empty target leaves an earlier one in place.
void LWindow::_HLInit(GtkWidget* control, const char* target)
{
    if (control == nullptr || !GTK_IS_LABEL(control))
        return;
    if (g_object_get_data(G_OBJECT(control), kTagLinkInstalled) == nullptr) {
        g_signal_connect(control, "activate-link", G_CALLBACK(OnActivateLink), nullptr);
        // Set before ApplyLinkMarkup, which adds the anchor only when it finds this mark.
        g_object_set_data(G_OBJECT(control), kTagLinkInstalled, GINT_TO_POINTER(1));
        // A label made as an ordinary static text has no stored text yet, so its displayed text is
        // taken before the markup replaces it.
        if (g_object_get_data(G_OBJECT(control), kTagLinkText) == nullptr)
            g_object_set_data_full(G_OBJECT(control), kTagLinkText, g_strdup(gtk_label_get_text(GTK_LABEL(control))),
                                   g_free);
        ApplyLinkMarkup(control);
    }
    if (target != nullptr && target[0] != 0)
        _HLUpdateLink(control, target);
}

// Changes the target alone; it does not make a label clickable, which is the work of _HLInit.
void LWindow::_HLUpdateLink(GtkWidget* control, const char* target)
{
    if (control == nullptr)
        return;
    // Cut on a character boundary, so the stored target stays UTF-8.
    auto* stored = static_cast<char*>(g_malloc(kTargetBytes));
    CopyOnCharacterBoundary(stored, kTargetBytes, target);
    g_object_set_data_full(G_OBJECT(control), kTagLinkTarget, stored, g_free);
    // An empty target turns the link back into a command link, because OnActivateLink then finds
    // nothing to open.
    if (stored[0] != 0)
        AddTool(control, stored, nullptr, nullptr, 0);
    else
        RemoveTool(control);
}

// The control owns the returned string: it is valid until the next _HLUpdateLink or the control's
// end, so copy it to keep it longer.
const char* LWindow::HLGetTarget(GtkWidget* control)
{
    const char* target =
        control != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(control), kTagLinkTarget)) : nullptr;
    return target != nullptr ? target : "";
}
