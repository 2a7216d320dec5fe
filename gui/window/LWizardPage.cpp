/*
 * Works out a page's area from its size, the title height and the margin, and switches controls by
 * id, ignoring ids the window lacks.
 */
#include "LWizardPage.h"

#include <gtk/gtk.h>

void LWizardPage::GetClientRect(LRectangle& rect) const
{
    rect.left = kMarginPixels;
    rect.top = kPaneTopPixels + kMarginPixels;
    rect.right = iWidth + kMarginPixels - 1;
    rect.bottom = iHeight + kPaneTopPixels + kMarginPixels - 1;
}

void LWizardPage::EnableControlById(LWindow& window, int id, bool enable)
{
    if (GtkWidget* control = window.FindControl(id))
        gtk_widget_set_sensitive(control, enable);
}
