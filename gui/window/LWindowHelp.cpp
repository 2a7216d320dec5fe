#include "LHelpPageHook.h"
#include "LWindow.h"

namespace {

LHelpPageOpener gHelpPageOpener = nullptr;
LHelpArticleOpener gHelpArticleOpener = nullptr;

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

LHelpArticleOpener LWindowSetHelpArticleOpener(LHelpArticleOpener opener)
{
    LHelpArticleOpener previous = gHelpArticleOpener;
    gHelpArticleOpener = opener;
    return previous;
}

void LWindow::DisplayHelpArticle(int article) const
{
    if (gHelpArticleOpener != nullptr)
        gHelpArticleOpener(article);
}
