/*
 * Puts command-link buttons into a window as bare drawing areas and leaves their setup and
 * measuring to one program-wide set of hooks. The hooks are copied when set and must be in place
 * before a link is added, as init is called only then.
 */
#include "LCommandLinkHooks.h"
#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

constexpr int kParkedWidthPixels = 500;
constexpr int kParkedHeightPixels = 30;

LCommandLinkHooks& Hooks()
{
    static LCommandLinkHooks hooks;
    return hooks;
}

} // namespace

void LSetCommandLinkHooks(const LCommandLinkHooks& hooks)
{
    Hooks() = hooks;
}

_GtkWidget* LWindow::AddCommandLink(int id, const char* title, const char* note)
{
    if (rootView == nullptr)
        return nullptr;
    // A drawing area of its own: a pane would paint the window's background
    // over the button.
    int x = 0, y = 0;
    _NextParkingPosition(x, y);
    GtkWidget* area = gtk_drawing_area_new();
    if (!_PlaceControl(area, id, kKindCommandLink, x, y, kParkedWidthPixels, kParkedHeightPixels))
        return nullptr;
    if (Hooks().init != nullptr)
        Hooks().init(*this, id, title, note);
    return area;
}

void LWindow::MeasureCommandLinkButtonSizePixels(int id, int& width, int& height) const
{
    // A missing or failing hook gives 0 by 0, whatever it had written.
    width = height = 0;
    if (Hooks().measure == nullptr || !Hooks().measure(*this, id, width, height))
        width = height = 0;
}
