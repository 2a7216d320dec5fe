#include "LDialog.h"

bool LDialog::OpenModal(LWindow* parent, int width, int height)
{
    if (!CreateNonResizableModalWindow(width, height))
        return false;
    SetParentWindow(parent);
    return _Run();
}
