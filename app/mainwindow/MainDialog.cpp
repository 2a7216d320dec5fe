#include "MainDialog.h"

void MainDialog::Command(int id, int)
{
    switch (id) {
    case kCmdStartBackgroundUpdate:
        CmStartBackgroundUpdate();
        break;
    case kCmdStopBackgroundUpdate:
        CmStopBackgroundUpdate();
        break;
    default:
        break;
    }
}
