#include "LHelpPageHook.h"
#include "LWindow.h"

namespace {

LHelpPageOpener gHelpPageOpener = nullptr;

} // namespace

LHelpPageOpener LWindowSetHelpPageOpener(LHelpPageOpener opener)
{
    LHelpPageOpener previous = gHelpPageOpener;
    gHelpPageOpener = opener;
    return previous;
}

void LWindow::DisplayHelpPage(const char* page) const
{
    if (gHelpPageOpener != nullptr && page != nullptr)
        gHelpPageOpener(this, page);
}
