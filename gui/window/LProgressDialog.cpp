#include "LProgressDialog.h"

#include "LAlert.h"
#include "LAppIcon.h"
#include "LTextCopy.h"
#include "EventLoop.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kIconSizePixels = 64;
constexpr int kContentX = 90;
constexpr int kContentWidthPixels = 334;
constexpr int kStatusLine0Y = 16;
constexpr int kStatusLine1Y = 36;
constexpr int kProgressBarY = 60;
constexpr int kStatusLine2Y = 82;
constexpr int64_t kDispatchIntervalMs = 15;
// Enough turns for a due timer and the input before the frame gets its own.
constexpr unsigned kFrameTurns = 4;

// The boxes open now, innermost last.
std::vector<LProgressDialog*>& OpenBoxes()
{
    static std::vector<LProgressDialog*> boxes;
    return boxes;
}

} // namespace

LProgressDialog::LProgressDialog(const char* captionText)
    : LProcessEventsHandler(static_cast<LProcessInterface*>(this)), caption(captionText != nullptr ? captionText : "")
{
}

LProgressDialog::~LProgressDialog()
{
    std::erase(OpenBoxes(), this);
    EnableParent(true);
}

// ---- opening ------------------------------------------------------------------

bool LProgressDialog::Open(LWindow* parent)
{
    if (!_Open(parent, false))
        return false;
    return RunModally();
}

bool LProgressDialog::DirectOpen(LWindow* parent)
{
    if (!_Open(parent, false))
        return false;
    // RunModally's set-up, without running anything.
    bToStop = false;
    ShowWindow(true);
    EnableParent(false);
    return true;
}

void LProgressDialog::DirectClose()
{
    EnableParent(true);
    if (HasWindow())
        CloseModalWindow();
    parentHandle = 0;
}

bool LProgressDialog::_Open(LWindow* parent, bool withThirdLine)
{
    parentHandle = parent != nullptr ? parent->GetHandle() : 0;
    bThirdLine = withThirdLine;
    // A modal parent that is not the active window comes up first.
    if (parent != nullptr && parent->IsModal() && !parent->IsWindowEnabled())
        parent->ShowWindow(true);
    return CreateProgressDialog();
}

bool LProgressDialog::CreateProgressDialog()
{
    // Never a sheet: a non-resizable modal window without a close box (5.).
    const int height = bThirdLine ? kHeightThirdLinePixels : kHeightPixels;
    if (!CreateModalWindow(kWidthPixels, height, false, false))
        return false;
    bResultOk = false;
    ShowWindow(false);
    SetCaption(caption);
    if (GtkWidget* icon = AddIcon(-1, 16, (height - kIconSizePixels) / 2, kIconSizePixels, kIconSizePixels)) {
        _SetControlID(icon, kIconId);
        LAppIconSetImage(icon, kIconSizePixels);
    }
    AddStatic(kStatusLine0Id, "", kContentX, kStatusLine0Y, kContentWidthPixels);
    AddStatic(kStatusLine1Id, "", kContentX, kStatusLine1Y, kContentWidthPixels);
    for (int id : { kStatusLine0Id, kStatusLine1Id, kStatusLine2Id })
        if (GtkWidget* line = FindControl(id))
            gtk_label_set_ellipsize(GTK_LABEL(line), PANGO_ELLIPSIZE_MIDDLE);
    _AddProgressBar(kProgressBarId, kContentX, kProgressBarY, kContentWidthPixels);
    if (bThirdLine) {
        AddStatic(kStatusLine2Id, "", kContentX, kStatusLine2Y, kContentWidthPixels);
        if (GtkWidget* line = FindControl(kStatusLine2Id))
            gtk_label_set_ellipsize(GTK_LABEL(line), PANGO_ELLIPSIZE_MIDDLE);
    }
    AddCancelButton(kContentX, -300, 100);
    LayoutOkCancelHelp(0, 0, kWidthPixels, height);
    InitCommon();
    InitDialog();
    bOpen = true;
    OpenBoxes().push_back(this);
    LWindow* parent = LWindow::FromHandle(parentHandle);
    SetParentWindow(parent);
    if (parent != nullptr)
        CenterToParent();
    else
        CenterDialog();
    ShowWindow(true);
    EnableControls();
    return true;
}

void LProgressDialog::EnableParent(bool enable)
{
    if (enable == !parentDisabled)
        return;
    LWindow* parent = LWindow::FromHandle(parentHandle);
    // Only a modal parent is disabled, as under any modal window; the box
    // being application-modal keeps the others' input away already. Turning
    // a big window's sensitivity makes the toolkit restyle and repaint all of
    // it twice, a tenth of a second each at the start and the end of a job
    // that is meant to keep the window answering.
    if (!enable && (parent == nullptr || !parent->IsModal()))
        return;
    parentDisabled = !enable;
    if (parent != nullptr)
        parent->EnableWindow(enable);
}

bool LProgressDialog::RunModally()
{
    SetModal();
    bToStop = false;
    ShowWindow(true);
    EnableParent(false);
    const bool ran = MainFunction();
    CloseModalWindow();
    EnableParent(true);
    return ran;
}

void LProgressDialog::CloseModalWindow()
{
    // Disposed directly: the window's DestroyDialog is not called.
    bOpen = false;
    std::erase(OpenBoxes(), this);
    GtkWidget* w = window;
    if (w == nullptr)
        return;
    LWindow* self = this;
    g_signal_handlers_disconnect_by_data(w, self);
    gtk_widget_hide(w);
    window = nullptr;
    rootView = nullptr;
    gtk_widget_destroy(w);
}

// ---- dispatching ----------------------------------------------------------------

void LProgressDialog::DispatchWaiting()
{
    if (dispatching)
        return;
    // A job reporting every item of a long list would otherwise spend most
    // of its time in the loop: the loop runs at most every kDispatchIntervalMs.
    static int64_t lastDispatchUs = 0;
    const int64_t now = g_get_monotonic_time();
    if (now - lastDispatchUs < kDispatchIntervalMs * 1000)
        return;
    lastDispatchUs = now;
    if (indeterminate)
        if (GtkWidget* bar = FindControl(kProgressBarId))
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
    dispatching = true;
    LProcessEventsHandler::ClearEventQueue();
    platform::EventLoop::Main().IterateBesideQueue(kFrameTurns);
    dispatching = false;
}

bool LProgressDialog::IsToStop()
{
    DispatchWaiting();
    return bToStop;
}

int LProgressDialog::ProcessWait(unsigned ms)
{
    const bool outer = dispatching;
    dispatching = true;
    const int r = ProcessWaitAndProcessEvents(ms);
    dispatching = outer;
    return bToStop ? int(kWaitStopped) : r;
}

int LProgressDialog::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    const bool outer = dispatching;
    dispatching = true;
    const int r = ProcessWaitSignalAndProcessEvents(ref, ms);
    dispatching = outer;
    return r;
}

int LProgressDialog::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    const bool outer = dispatching;
    dispatching = true;
    const int r = ProcessWaitSignalObjectGroupAndProcessEvents(group, ms);
    dispatching = outer;
    return r;
}

// ---- reports ------------------------------------------------------------------

void LProgressDialog::SetError(const char* text)
{
    // The dialog's window may be gone (closed directly): the alert then has
    // no parent rather than a dead one.
    LAlert alert(HasWindow() ? this : nullptr, text, caption);
    alert.type = LAlert::kStop;
    CopyOnCharacterBoundary(alert.buttonText[0], sizeof alert.buttonText[0], "Continue");
    alert._Run();
    DispatchWaiting();
}

void LProgressDialog::SetStatus(const char* text, int line)
{
    if (line != 0 && line != 1)
        return;
    const int id = kStatusLine0Id + line;
    // The label keeps its own copy, shown as plain text.
    SetStaticText(id, text != nullptr ? text : "");
    if (GtkWidget* label = FindControl(id))
        gtk_widget_set_sensitive(label, TRUE);
    DispatchWaiting();
}

void LProgressDialog::SetProgress(double fraction)
{
    indeterminate = false;
    _PBSetProgress(FindControl(kProgressBarId), fraction);
    DispatchWaiting();
}

void LProgressDialog::SetProgressIndeterminateOn()
{
    indeterminate = true;
    DispatchWaiting();
}

void LProgressDialog::SetProgressIndeterminateOff()
{
    indeterminate = false;
    if (GtkWidget* bar = FindControl(kProgressBarId))
        _PBSetProgress(bar, GetControlValue(kProgressBarId) / 100.0);
    DispatchWaiting();
}

// ---- the stop request -------------------------------------------------------------

void LProgressDialog::RequestStop()
{
    if (GtkWidget* cancel = FindControl(kIdCancel))
        gtk_widget_set_sensitive(cancel, FALSE);
    bToStop = true;
    DispatchWaiting();
}

void LProgressDialog::StopEveryJob()
{
    // Not through RequestStop: this comes from inside a box's own dispatch.
    for (LProgressDialog* box : OpenBoxes()) {
        if (GtkWidget* cancel = box->FindControl(kIdCancel))
            gtk_widget_set_sensitive(cancel, FALSE);
        box->bToStop = true;
    }
}

void LProgressDialog::Close(int)
{
    RequestStop();
}

void LProgressDialog::Close()
{
    RequestStop();
}
