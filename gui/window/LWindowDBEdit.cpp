// The dB edit's place in a window and its wrappers: they find the control by
// id and forward to the painted control through the hook the controls
// installed.
#include "LDBEditHook.h"
#include "LWindow.h"

#include "LdB.h"

#include <gtk/gtk.h>

namespace {

constexpr int kKindDBEdit = int(platform::FourCC("dBed"));
constexpr int kDBEditHeightPixels = 25;

LDBEditHook* gHook = nullptr;

} // namespace

void LDBEditHook::Install(LDBEditHook* hook)
{
    gHook = hook;
}

LDBEditHook* LDBEditHook::Installed()
{
    return gHook;
}

// A drawing area of its own: the painted control needs a view that
// receives the pointer and holds no other controls.
_GtkWidget* LWindow::AddDBEdit(int id, int x, int y, int width, bool)
{
    GtkWidget* area = gtk_drawing_area_new();
    return _PlaceControl(area, id, kKindDBEdit, x, y, width, kDBEditHeightPixels) ? area : nullptr;
}

void LWindow::DBEditInit(int id)
{
    if (gHook != nullptr && FindControl(id) != nullptr)
        gHook->DBEditInit(*this, id);
}

void LWindow::SetDBEditRange(int id, LdB<signed char> minimum, LdB<signed char> maximum)
{
    if (gHook != nullptr)
        gHook->SetRange(FindControl(id), minimum.Get(), maximum.Get());
}

void LWindow::SetDBEdit(int id, LdB<signed char> level)
{
    if (gHook != nullptr)
        gHook->SetLevel(FindControl(id), level.Get());
}

LdB<signed char> LWindow::GetDBEdit(int id) const
{
    int level = 0;
    if (gHook == nullptr || !gHook->GetLevel(FindControl(id), level))
        return LdB<signed char>(0);
    return LdB<signed char>(static_cast<signed char>(level));
}
