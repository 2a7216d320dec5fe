// The list views of a window, addressed by control id.
#include "LListView.h"
#include "LListViewHandlers.h"
#include "LStringLongTemplate.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <cstdarg>

namespace {

LListView* ListOf(const LWindow& window, int id)
{
    return LListView::GetListView(window, id);
}

} // namespace

void LWindow::LVInit(int id, const LVColDynamicGlobal* table, const char* section)
{
    if (LListView* list = LListView::Init(*this, FindControl(id)))
        list->LoadColumnsFromSettings(table, section, nullptr);
}

void LWindow::LVInit(int id, const LVColDynamicGlobal* table, const char* section, LListViewExtColumnHandler* handler,
                     const LVExtCol* extColumns, bool flag)
{
    // Pop-up menus first, so that their columns are loaded as pop-up cells.
    if (handler != nullptr)
        handler->LVExtColumnHandlerInitDropDownHandlerFromWindow(*this, id, extColumns);
    LListView* list = LListView::Init(*this, FindControl(id));
    if (list == nullptr)
        return;
    list->LoadColumnsFromSettings(table, section, extColumns);
    if (handler != nullptr)
        handler->LVExtColumnHandlerInitFromWindow(*this, id, extColumns, flag);
}

void LWindow::LVDestroy(int id, const char* section)
{
    if (LListView* list = ListOf(*this, id))
        list->SaveColumnsToSettings(section);
}

void LWindow::LVSetStyleCheck(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->SetStyleCheck(true);
}

void LWindow::LVSetStyleDefaultText(int id, const char* text)
{
    if (LListView* list = ListOf(*this, id))
        list->SetEmptyText(text);
}

void LWindow::LVShowColumn(int id, int column, bool show)
{
    if (LListView* list = ListOf(*this, id))
        list->SetColumnVisible(column, show);
}

void LWindow::LVAdjustColumns(int id, const LVColDynamicGlobal* table)
{
    if (LListView* list = ListOf(*this, id))
        list->AdjustColumns(table);
}

void LWindow::LVMovePixels(int id, const LVColDynamicGlobal* table, int x, int y, int width, int height)
{
    LListView* list = ListOf(*this, id);
    if (list == nullptr)
        return;
    MoveControlPixels(id, x, y, width, height);
    list->AdjustColumns(table);
}

void LWindow::LVMovePixels(int id, const LVColDynamicGlobal* table, int x, int y, int width, int height,
                           const char* section)
{
    LListView* list = ListOf(*this, id);
    if (list == nullptr)
        return;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    GetControlPixels(id, cx, cy, cw, ch);
    if (cx == x && cy == y && cw == width && ch == height)
        return;
    list->SaveColumnsToSettings(section);
    MoveControlPixels(id, x, y, width, height);
    list->LoadColumnsFromSettings(table, section, nullptr);
}

int LWindow::LVAddString(int id, const char* text)
{
    LListView* list = ListOf(*this, id);
    return list != nullptr ? list->AddString(text) : -1;
}

int LWindow::LVAddString(int id, const char* text, int image, uint32_t itemData)
{
    LListView* list = ListOf(*this, id);
    if (list == nullptr)
        return -1;
    const int index = list->AddString(text);
    if (LListRow* row = list->RowAt(index)) {
        if (image != -1)
            row->image = image;
        row->SetItemData(itemData);
    }
    return index;
}

int LWindow::LVAddRow(int id, const char* text, ...)
{
    LListView* list = ListOf(*this, id);
    if (list == nullptr)
        return -1;
    const int index = list->AddString(text);
    LListRow* row = list->RowAt(index);
    va_list more;
    va_start(more, text);
    for (int column = 1;; ++column) {
        const char* next = va_arg(more, const char*);
        if (next == nullptr)
            break;
        if (row != nullptr && column < LListRow::kColumns)
            row->SetText(column, next);
    }
    va_end(more);
    list->RefreshRow(index);
    return index;
}

void LWindow::LVClear(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->RemoveAll();
}

int LWindow::LVGetCount(int id) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->GetCount() : 0;
}

void LWindow::LVSetColumnString(int id, int row, int column, const char* text)
{
    if (LListView* list = ListOf(*this, id))
        list->SetColumnString(row, column, text);
}

char* LWindow::LVGetColumnString(int id, int row, int column, char* buffer) const
{
    const LListView* list = ListOf(*this, id);
    const LListRow* r = list != nullptr ? list->RowAt(row) : nullptr;
    CopyOnCharacterBoundary(buffer, kControlTextBytes, r != nullptr ? r->Text(column) : "");
    return buffer;
}

void LWindow::LVGetColumnString(int id, int row, int column, LStringLongTemplate<char>& text) const
{
    text.Empty();
    const LListView* list = ListOf(*this, id);
    if (const LListRow* r = list != nullptr ? list->RowAt(row) : nullptr)
        text.Append(r->Text(column));
}

void LWindow::LVSetImage(int id, int row, int image)
{
    LListView* list = ListOf(*this, id);
    if (LListRow* r = list != nullptr ? list->RowAt(row) : nullptr) {
        r->image = image;
        list->RefreshRow(row);
    }
}

void LWindow::LVSetItemData(int id, int row, uint32_t value)
{
    LListView* list = ListOf(*this, id);
    if (LListRow* r = list != nullptr ? list->RowAt(row) : nullptr)
        r->SetItemData(value);
}

uint32_t LWindow::LVGetItemData(int id, int row) const
{
    const LListView* list = ListOf(*this, id);
    const LListRow* r = list != nullptr ? list->RowAt(row) : nullptr;
    return r != nullptr ? r->ItemData() : 0;
}

void LWindow::LVSetCheck(int id, int row, bool on)
{
    LListView* list = ListOf(*this, id);
    if (LListRow* r = list != nullptr ? list->RowAt(row) : nullptr) {
        r->check = on;
        list->RefreshRow(row);
    }
}

bool LWindow::LVGetCheck(int id, int row) const
{
    const LListView* list = ListOf(*this, id);
    const LListRow* r = list != nullptr ? list->RowAt(row) : nullptr;
    return r != nullptr && r->check;
}

int LWindow::LVGetCurSel(int id) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->GetCurSel() : -1;
}

int LWindow::LVGetSelCount(int id) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->GetSelCount() : 0;
}

bool LWindow::LVGetSel(int id, int row) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr && list->GetSel(row);
}

void LWindow::LVSetCurSel(int id, int row)
{
    if (LListView* list = ListOf(*this, id))
        list->SetCurSel(row);
}

void LWindow::LVSetSel(int id, int row, bool select)
{
    if (LListView* list = ListOf(*this, id))
        list->SetSel(row, select);
}

bool LWindow::LVSetSel(int id, const char* text)
{
    LListView* list = ListOf(*this, id);
    const int row = list != nullptr ? list->FindColumnString(text, 0, -1) : -1;
    if (row < 0)
        return false;
    list->SetSel(row, true);
    return true;
}

void LWindow::LVSelectAll(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->SelectAll();
}

int LWindow::LVFindColumnString(int id, int column, const char* text) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->FindColumnString(text, column, 0) : -1;
}

int LWindow::LVFindItemData(int id, uint32_t value) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->FindItemData(value) : -1;
}

int LWindow::LVHitTest(int id, int x, int y) const
{
    const LListView* list = ListOf(*this, id);
    return list != nullptr ? list->GetItemAtPoint(x, y) : 0;
}

void LWindow::LVEnsureVisible(int id, int row)
{
    if (LListView* list = ListOf(*this, id))
        list->EnsureVisible(row);
}

void LWindow::LVScrollUp(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->ScrollUp();
}

void LWindow::LVScrollDown(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->ScrollDown();
}

void LWindow::LVSuspendRedraw(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->SuspendRedraw();
}

void LWindow::LVResumeRedraw(int id)
{
    if (LListView* list = ListOf(*this, id))
        list->ResumeRedraw();
    else if (GtkWidget* control = _GetContainingControlHandle(id))
        gtk_widget_queue_draw(control);
}

LWindow::LVIterator::LVIterator(const LWindow& window, int id) : pListView(ListOf(window, id)) { }

bool LWindow::LVIterator::IsValid() const
{
    return pListView != nullptr && iIndex >= 0 && iIndex < pListView->GetCount();
}

LWindow::LVSelectedIterator::LVSelectedIterator(const LWindow& window, int id) : LVIterator(window, id)
{
    iIndex = -1;
    Next();
}

void LWindow::LVSelectedIterator::Next()
{
    if (pListView == nullptr)
        return;
    const int count = pListView->GetCount();
    do
        ++iIndex;
    while (iIndex < count && !pListView->GetSel(iIndex));
}
