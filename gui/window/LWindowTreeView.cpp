// The tree views of a window, addressed by control id.
#include "LTextCopy.h"
#include "LTreeView.h"
#include "LWindow.h"

// The other methods look the tree up by id at each call; when there is none, the setters do
// nothing and the getters give 0 or an empty text.
void LWindow::TVInit(int id)
{
    LTreeView::Init(*this, id);
}

void LWindow::TVSetEditable(int id, bool editable)
{
    if (LTreeView* tree = LTreeView::GetTreeView(*this, id))
        tree->SetEditable(editable);
}

void LWindow::TVSetImages(int id, const int* iconIds)
{
    if (LTreeView* tree = LTreeView::GetTreeView(*this, id))
        tree->SetImages(iconIds);
}

int LWindow::TVAddItem(int id, const char* text, int icon, uint32_t userData, int /*flag*/, int parent)
{
    LTreeView* tree = LTreeView::GetTreeView(*this, id);
    const int item = tree != nullptr ? tree->AddString(text, parent) : 0;
    // Item 0 stands for none: there is no tree, or the string could not be added. A negative icon
    // skips SetIcon for the new item.
    if (item == 0)
        return 0;
    if (icon >= 0)
        tree->SetIcon(item, icon);
    tree->SetUserData(item, userData);
    return item;
}

int LWindow::TVGetSel(int id) const
{
    const LTreeView* tree = LTreeView::GetTreeView(*this, id);
    return tree != nullptr ? tree->GetSelectedItem() : 0;
}

void LWindow::TVSelectItem(int id, int item)
{
    if (LTreeView* tree = LTreeView::GetTreeView(*this, id))
        tree->SelectItem(item);
}

uint32_t LWindow::TVGetUserData(int id, int item) const
{
    const LTreeView* tree = LTreeView::GetTreeView(*this, id);
    return tree != nullptr ? tree->GetUserData(item) : 0;
}

int LWindow::TVGetParent(int id, int item) const
{
    const LTreeView* tree = LTreeView::GetTreeView(*this, id);
    return tree != nullptr ? tree->GetParent(item) : 0;
}

int LWindow::TVGetFirstChild(int id, int item) const
{
    const LTreeView* tree = LTreeView::GetTreeView(*this, id);
    return tree != nullptr ? tree->GetFirstChild(item) : 0;
}

char* LWindow::TVGetText(int id, int item, char* buffer) const
{
    if (buffer == nullptr)
        return nullptr;
    const LTreeView* tree = LTreeView::GetTreeView(*this, id);
    // The buffer must hold kControlTextBytes bytes. The copy is made in the same statement as
    // GetText, so a string returned by value still lives while its c_str() is read.
    CopyOnCharacterBoundary(buffer, kControlTextBytes, tree != nullptr ? tree->GetText(item).c_str() : "");
    return buffer;
}
