/*
 * Looks up the toolbar object stored on a window's GTK widget and forwards show requests to it;
 * the lookup gives null for a null window or one without a widget, and callers then do nothing.
 */
#include "LToolBar.h"

#include "LWindow.h"

#include <gtk/gtk.h>

namespace {

constexpr const char* kTagToolBar = "Tool";

} // namespace

LToolBar* LToolBar::Get(LWindow* window)
{
    if (window == nullptr || window->GetGtkWindow() == nullptr)
        return nullptr;
    return static_cast<LToolBar*>(g_object_get_data(G_OBJECT(window->GetGtkWindow()), kTagToolBar));
}

void LToolBar::UpdateDropdownItems(LWindow* window, bool)
{
    // Nothing to update while no window makes a toolbar.
    (void)Get(window);
}

void LToolBar::ShowToolBar(LWindow* window, bool show)
{
    if (LToolBar* bar = Get(window); bar != nullptr && bar->bCreated)
        bar->ShowToolBar(show);
}

void LToolBar::ShowToolBar(bool)
{
}
