#include "LAlert.h"

#include "LAppIcon.h"
#include "LApplication.h"
#include "LMainWindow.h"
#include "LProcessEventQueue.h"
#include "LProduct.h"
#include "LTextCopy.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using platform::EventLoop;
using platform::LoopEvent;

namespace {

constexpr int kAlertIconPixels = 48;
// A modal run looks at its end condition at least this often.
constexpr uint32_t kAlertSliceMs = 100;
constexpr int kAlertIconPixelsCheckBox = 64;

// ---- our own alert icons -----------------------------------------------------

void Circle(cairo_t* cr, double s, double r, double g, double b)
{
    cairo_arc(cr, s / 2, s / 2, s * 0.44, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
}

void Glyph(cairo_t* cr, double s, const char* glyph, double y)
{
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, s * 0.56);
    cairo_text_extents_t e;
    cairo_text_extents(cr, glyph, &e);
    cairo_move_to(cr, s / 2 - e.x_bearing - e.width / 2, s * y - e.y_bearing - e.height / 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_show_text(cr, glyph);
}

// Stop: a red disc with a bar; note: a blue disc with "i"; caution: an amber
// triangle with "!".
GdkPixbuf* DrawAlertIcon(short type)
{
    const int size = kAlertIconPixels;
    const double s = size;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    if (type == LAlert::kStop) {
        Circle(cr, s, 0.85, 0.20, 0.20);
        cairo_rectangle(cr, s * 0.24, s * 0.43, s * 0.52, s * 0.14);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    } else if (type == LAlert::kCaution) {
        cairo_move_to(cr, s / 2, s * 0.06);
        cairo_line_to(cr, s * 0.96, s * 0.92);
        cairo_line_to(cr, s * 0.04, s * 0.92);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.95, 0.68, 0.12);
        cairo_fill(cr);
        Glyph(cr, s, "!", 0.60);
    } else {
        Circle(cr, s, 0.22, 0.52, 0.90);
        Glyph(cr, s, "i", 0.5);
    }
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    return pixbuf;
}

GtkMessageType MessageType(short type)
{
    switch (type) {
    case LAlert::kStop: return GTK_MESSAGE_ERROR;
    case LAlert::kCaution: return GTK_MESSAGE_WARNING;
    case LAlert::kNote: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
    }
}

// ---- running ------------------------------------------------------------------

// The alerts on screen, innermost last, for CancelAll.
std::vector<GtkWidget*>& OpenAlerts()
{
    static auto* alerts = new std::vector<GtkWidget*>;
    return *alerts;
}

struct AlertRun {
    int response = 0;
    bool done = false;
};

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* run = static_cast<AlertRun*>(data);
    run->response = response;
    run->done = true;
}

void OnAlertDestroyed(GtkWidget*, gpointer data)
{
    auto* run = static_cast<AlertRun*>(data);
    if (!run->done) {
        run->response = GTK_RESPONSE_DELETE_EVENT;
        run->done = true;
    }
}

// A button whose label is the text as it is: no underline mnemonic.
void AddLiteralButton(GtkWidget* dialog, const char* text, int response)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    gtk_widget_set_can_default(button, TRUE);
    gtk_widget_show(button);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, response);
}

// Serves the application loop (its queue included: an alert often opens from
// inside a queued event) until the alert has answered.
void RunUntilAnswered(const AlertRun& run)
{
    EventLoop& loop = EventLoop::Main();
    while (!run.done) {
        LoopEvent event;
        if (loop.TakeNext(event, kAlertSliceMs))
            LProcessDispatchTaken(event);
    }
}

// The message dialog's second label (the explanation) selectable, so that
// what it names can be copied.
void MakeExplanationSelectable(GtkWidget* dialog)
{
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    int labels = 0;
    for (GList* l = children; l != nullptr; l = l->next)
        if (GTK_IS_LABEL(l->data) && ++labels == 2)
            gtk_label_set_selectable(GTK_LABEL(l->data), TRUE);
    g_list_free(children);
}

} // namespace

// ---- the quit and menu guard ---------------------------------------------------------

LAlertUpScope::LAlertUpScope()
{
    if (LMainWindow::iDontQuitCounter == 0)
        LApplication::DisableMenus();
    ++LMainWindow::iDontQuitCounter;
}

LAlertUpScope::~LAlertUpScope()
{
    if (--LMainWindow::iDontQuitCounter == 0)
        LApplication::EnableMenus();
}

namespace {

// In a quit the system asked for no one is left to answer, and waiting would
// keep the process alive: an alert's text goes to standard error instead and
// the alert answers as its cancel button would. True when it was written so.
bool WrittenOutInASystemQuit(const char* caption, const char* message)
{
    if (!LMainWindow::IsQuittingForTheSystem())
        return false;
    const char* name = g_get_prgname() != nullptr ? g_get_prgname() : LProductName();
    std::fprintf(stderr, "%s: %s%s%s\n", name, caption, message[0] == 0 ? "" : ": ", message);
    return true;
}

} // namespace

// ---- LAlert ----------------------------------------------------------------

LAlert::LAlert(const LWindow* parentWindow, const char* messageText, const char* captionText)
    : message(messageText != nullptr ? messageText : ""),
      parent(parentWindow != nullptr ? parentWindow->GetHandle() : 0)
{
    CopyOnCharacterBoundary(caption, sizeof caption, captionText != nullptr ? captionText : "");
}

short LAlert::_Run()
{
    result = 1;
    // A caution defaults to the second button, else the third.
    int defaultButton = 1;
    if (type == kCaution)
        defaultButton = buttonText[1][0] != 0 ? 2 : (buttonText[2][0] != 0 ? 3 : 1);
    // Line feeds only.
    std::erase(message, '\r');
    if (WrittenOutInASystemQuit(caption, message.c_str())) {
        result = 2;
        return result;
    }
    LAlertUpScope up;
    // An application-modal window over the parent if it is still there.
    LWindow* over = LWindow::FromHandle(parent);
    GtkWindow* overWindow = over != nullptr && over->GetGtkWindow() != nullptr ? GTK_WINDOW(over->GetGtkWindow()) : nullptr;
    // The texts are arguments of "%s": never read as markup.
    GtkWidget* dialog = gtk_message_dialog_new(overWindow, GTK_DIALOG_MODAL, MessageType(type), GTK_BUTTONS_NONE, "%s",
                                               caption);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    if (selectableMessage)
        MakeExplanationSelectable(dialog);
    // The caption is the dialog's heading; the title bar names the program,
    // as the user's window list and the window manager show it.
    gtk_window_set_title(GTK_WINDOW(dialog), LProductName());
    gtk_style_context_add_class(gtk_widget_get_style_context(dialog), "vorn-window");
    if (type != kPlain) {
        if (GdkPixbuf* pixbuf = DrawAlertIcon(type)) {
            GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
            gtk_widget_show(image);
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
            G_GNUC_END_IGNORE_DEPRECATIONS
            g_object_unref(pixbuf);
        }
    }
    // Other, cancel, default from left to right; an empty text: no button.
    for (int i : { 2, 1, 0 })
        if (buttonText[i][0] != 0)
            AddLiteralButton(dialog, buttonText[i], i + 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultButton);
    if (GtkWidget* def = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), defaultButton))
        gtk_widget_grab_focus(def);
    gtk_window_set_position(GTK_WINDOW(dialog), overWindow != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    AlertRun run;
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &run);
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnAlertDestroyed), &run);
    g_object_ref(dialog);
    OpenAlerts().push_back(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    RunUntilAnswered(run);
    std::erase(OpenAlerts(), dialog);
    // (A dialog destroyed meanwhile has lost its handlers already.)
    g_signal_handlers_disconnect_by_data(dialog, &run);
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    // Escape, the close box and a dialog taken away answer with the cancel button.
    result = run.response >= 1 && run.response <= 3 ? short(run.response) : short(2);
    return result;
}

void LAlert::CancelAll()
{
    const std::vector<GtkWidget*> open = OpenAlerts();
    for (GtkWidget* dialog : open)
        gtk_dialog_response(GTK_DIALOG(dialog), 2);
}

void PopupBoxError(const LWindow* parent, const char* text, bool selectable)
{
    LAlert alert(parent, text, LProductName());
    alert.type = LAlert::kStop;
    alert.selectableMessage = selectable;
    alert._Run();
}

void LWindow::PopupBoxError(const char* text, const char* caption) const
{
    LAlert alert(this, text, caption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void LWindow::PopupBoxWarning(const char* text, const char* caption) const
{
    LAlert alert(this, text, caption);
    alert.type = LAlert::kCaution;
    alert._Run();
}

void LWindow::PopupBoxError(const char* text) const
{
    PopupBoxError(text, LProductName());
}

// ---- the alert with button texts and a check box ----------------------------------

namespace {

constexpr int kTextColumnX = 90;
constexpr int kTextColumnMarginPixels = 128;
constexpr int kButtonSpaceMarginPixels = 96;
constexpr int kButtonSpacingPixels = 10;
constexpr int kCheckBoxWidthPixels = 362;
constexpr int kCheckBoxHeightPixels = 20;
constexpr int kButtonRowPixels = 36;
constexpr int kIconTopPixels = 16;

} // namespace

bool LAlertWithButtonTextAndCheckBox::Run(const LWindow* parent)
{
    if (WrittenOutInASystemQuit(headline != nullptr ? headline : "", text != nullptr ? text : "")) {
        result = 2;
        return true;
    }
    width = kStartWidthPixels;
    height = kStartHeightPixels;
    // Never a sheet: an application-modal window without a close box.
    if (!CreateModalWindow(width, height, false, false))
        return false;
    LWindow* over = parent != nullptr ? LWindow::FromHandle(parent->GetHandle()) : nullptr;
    SetParentWindow(over);
    if (over != nullptr)
        CenterToParent();
    else
        CenterDialog();
    SetCaption(LProductName());
    gtk_window_set_keep_above(GTK_WINDOW(GetGtkWindow()), TRUE);
    LAlertUpScope up;
    LWindow::_Run();
    return true;
}

void LAlertWithButtonTextAndCheckBox::InitDialog()
{
    // Our program icon.
    if (GtkWidget* icon = AddIcon(-1, kIconTopPixels, kIconTopPixels, kAlertIconPixelsCheckBox, kAlertIconPixelsCheckBox)) {
        _SetControlID(icon, kIconId);
        LAppIconSetImage(icon, kAlertIconPixelsCheckBox);
    }
    // The buttons, parked until the layout below.
    int parkX = 0;
    const auto park = [this, &parkX] {
        iNextHiddenX += 510;
        parkX = iNextHiddenX;
        return parkX;
    };
    if (cancelText != nullptr)
        AddCancelButton(cancelText, park(), -300, 500);
    if (thirdText != nullptr)
        AddButton(kThirdButtonId, thirdText, false, park(), -300, 500, 30);
    AddOkButton(okText != nullptr ? okText : "OK", park(), -300, 500);
    // Room for the buttons.
    int buttonSpace = 0;
    if (cancelText != nullptr)
        buttonSpace += MeasureCancelButtonWidthPixels() + kButtonSpacingPixels;
    if (thirdText != nullptr)
        buttonSpace += ButtonWidthForTextPixels(MeasureTextWidth(kThirdButtonId), true) + kButtonSpacingPixels;
    if (okText != nullptr)
        buttonSpace += MeasureOkButtonWidthPixels() + kButtonSpacingPixels;
    if (buttonSpace >= width - kButtonSpaceMarginPixels)
        width = buttonSpace + kButtonSpaceMarginPixels;
    const int column = std::max(width - kTextColumnMarginPixels, 0);
    int y = kIconTopPixels;
    if (headline != nullptr) {
        AddStaticBold(kHeadlineId, headline, kTextColumnX, y, column);
        const int h = MeasureTextHeight(kHeadlineId, column);
        SetControlHeightPixels(kHeadlineId, h);
        y = h + 26;
    }
    // (the static drops carriage returns itself)
    if (text != nullptr) {
        AddStaticSmall(kTextId, text, kTextColumnX, y, column);
        const int h = MeasureTextHeight(kTextId, column);
        SetControlHeightPixels(kTextId, h);
        y += h + 10;
    }
    if (checkText != nullptr) {
        AddCheckBox(kCheckBoxId, checkText, kTextColumnX, y, kCheckBoxWidthPixels, kCheckBoxHeightPixels);
        SetCheck(kCheckBoxId, bChecked);
        y += 30;
    }
    // The client area holds the texts and the button row, and the icon
    // above that row.
    height = std::max(y, kIconTopPixels + kAlertIconPixelsCheckBox) + kButtonRowPixels;
    SetClientSizePixels(width, height);
    if (thirdText != nullptr)
        LayoutOkCancelHelpSpecial(kThirdButtonId, 0, 0, width, height);
    else
        LayoutOkCancelHelp(0, 0, width, height);
}

bool LAlertWithButtonTextAndCheckBox::CmOk()
{
    result = 1;
    return true;
}

bool LAlertWithButtonTextAndCheckBox::CmCancel()
{
    result = 2;
    return true;
}

void LAlertWithButtonTextAndCheckBox::Command(int id, int)
{
    if (id == kCheckBoxId) {
        bChecked = GetCheck(kCheckBoxId);
        return;
    }
    if (id == kThirdButtonId) {
        result = 3;
        bClosed = true;
        Close(kCmdOk);
    }
}
