#include "LWizardPage.h"

void LWizardPage::GetClientRect(LRectangle& rect) const
{
    rect.left = kMarginPixels;
    rect.top = kPaneTopPixels + kMarginPixels;
    rect.right = iWidth + kMarginPixels - 1;
    rect.bottom = iHeight + kPaneTopPixels + kMarginPixels - 1;
}
