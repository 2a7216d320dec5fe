#include "LListViewHandlers.h"

#include "LMenu.h"
#include "LNaturalCompare.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <cstring>

namespace {

LListView* ListOf(LWindow& window, int id)
{
    return LListView::GetListView(window, id);
}

// Bytes 1-32 (spaces and control characters) around a text.
bool IsBlank(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) > 32)
            return false;
    return true;
}

} // namespace

// ---- label editing ------------------------------------------------------------

LListViewLabelEditHandler::~LListViewLabelEditHandler()
{
    LListView* boundList = LListView::FromRegistryId(boundListId);
    if (boundList == nullptr || boundList->labelEditHandler != this)
        return;
    // Gone in the middle of an edit: the menus must not stay held.
    if (boundList->IsEditing()) {
        LMainMenu::EnableMenus();
        boundList->SetEditing(false);
    }
    boundList->labelEditHandler = nullptr;
}

void LListViewLabelEditHandler::LVLabelEditInit(LWindow& window, int id)
{
    LListView* list = ListOf(window, id);
    if (list == nullptr)
        return;
    list->labelEditHandler = this;
    boundListId = list->GetRegistryId();
    g_object_set_data(G_OBJECT(list->GetView()), "LVeh", this);
}

void LListViewLabelEditHandler::HdlLVStartLabelEdit(LListView& list, int row, int column)
{
    iEditRow = row;
    iEditColumn = column;
    const LListRow* r = list.RowAt(row);
    CopyOnCharacterBoundary(szPrevText, sizeof szPrevText, r != nullptr ? r->Text(column) : "");
    // Menu shortcuts must not act on what the user types.
    LMainMenu::DisableMenus();
    list.SetEditing(true);
    EvLVLabelEditInit(list.GetControlId(), iEditColumn, iEditRow);
}

void LListViewLabelEditHandler::HdlLVEndLabelEdit(LListView& list)
{
    LMainMenu::EnableMenus();
    const LListRow* r = list.RowAt(iEditRow);
    char newText[LListView::kTextBytes];
    CopyOnCharacterBoundary(newText, sizeof newText, r != nullptr ? r->Text(iEditColumn) : "");
    FinishEdit(list, newText);
}

void LListViewLabelEditHandler::HdlLVCancelLabelEdit(LListView& list)
{
    if (!list.IsEditing())
        return;
    LMainMenu::EnableMenus();
    char newText[LListView::kTextBytes];
    CopyOnCharacterBoundary(newText, sizeof newText, list.GetEditFieldText().c_str());
    FinishEdit(list, newText);
}

void LListViewLabelEditHandler::FinishEdit(LListView& list, const char* newText)
{
    // The list shows the old text until the owner decides.
    list.SetColumnString(iEditRow, iEditColumn, szPrevText);
    const int id = list.GetControlId();
    EvLVLabelEditChanged(id, iEditRow, iEditColumn, newText);
    if (IsBlank(newText))
        list.SetEditFieldText(szPrevText);
    else if (std::strcmp(newText, szPrevText) != 0)
        EvLVLabelEditFinish(id, newText);
    list.SetEditing(false);
}

// ---- pop-up cells -------------------------------------------------------------

LListViewDropDownHandler::~LListViewDropDownHandler()
{
    LListView* boundList = LListView::FromRegistryId(boundListId);
    if (boundList != nullptr && boundList->dropDownHandler == this)
        boundList->dropDownHandler = nullptr;
}

void LListViewDropDownHandler::LVDropDownHandlerInitFromWindowOrExtColumnHandler(LWindow& window, int id,
                                                                                 const LVDropDownCol* columns)
{
    GtkWidget* control = window.FindControl(id);
    if (control == nullptr)
        return;
    g_object_set_data(G_OBJECT(control), "tLVH", this);
    hasMenu.fill(false);
    for (const LVDropDownCol* c = columns; c != nullptr && c->iColumn >= 0; ++c)
        if (c->iColumn < LListView::kMaxColumns)
            hasMenu[size_t(c->iColumn)] = true;
    // The list may be attached later: it takes the handler when it is.
    if (LListView* list = LListView::Init(window, control)) {
        list->dropDownHandler = this;
        boundListId = list->GetRegistryId();
    }
}

void LListViewDropDownHandler::LVDropDownAddString(const char* text)
{
    currentMenu.emplace_back(text != nullptr ? text : "");
}

int LListViewDropDownHandler::PrepareMenu(LListView& list, int row, int column)
{
    currentMenu.clear();
    EvLVDropDownInitData(list.GetControlId(), column, row);
    const LListRow* r = list.RowAt(row);
    char cell[LListView::kTextBytes];
    CopyOnCharacterBoundary(cell, sizeof cell, r != nullptr ? r->Text(column) : "");
    if (currentMenu.empty()) {
        if (cell[0] == '\0')
            return 0;
        currentMenu.emplace_back(cell);
        return 1;
    }
    for (size_t i = 0; i < currentMenu.size(); ++i) {
        char item[LListView::kTextBytes];
        CopyOnCharacterBoundary(item, sizeof item, currentMenu[i].c_str());
        if (std::strcmp(item, cell) == 0)
            return int(i) + 1;
    }
    return 1;
}

void LListViewDropDownHandler::ChooseItem(LListView& list, int row, int column, int item)
{
    if (item < 1 || size_t(item) > currentMenu.size() || list.RowAt(row) == nullptr)
        return;
    char text[LListView::kTextBytes];
    CopyOnCharacterBoundary(text, sizeof text, currentMenu[size_t(item) - 1].c_str());
    list.SetCurSel(row);
    list.SetColumnString(row, column, text);
    const int id = list.GetControlId();
    EvLVDropDownSelectionChanged(id, row, column, item - 1, text);
    EvLVDropDownSelectionChanged(id, column, item - 1, text);
}

// ---- both, for an LVExtCol table ---------------------------------------------------

void LListViewExtColumnHandler::LVExtColumnHandlerInitFromWindow(LWindow& window, int id, const LVExtCol*, bool)
{
    LVLabelEditInit(window, id);
}

void LListViewExtColumnHandler::LVExtColumnHandlerInitDropDownHandlerFromWindow(LWindow& window, int id,
                                                                                const LVExtCol* extColumns)
{
    if (window.FindControl(id) == nullptr || extColumns == nullptr)
        return;
    std::vector<LVDropDownCol> columns;
    for (const LVExtCol* e = extColumns; e->iColumn >= 0; ++e)
        if (e->iKind == 2 || e->iKind == 3)
            columns.push_back({ e->iColumn, false });
    if (columns.empty())
        return;
    columns.push_back({ -1, false });
    LVDropDownHandlerInitFromWindowOrExtColumnHandler(window, id, columns.data());
}

// ---- row drags ----------------------------------------------------------------

LListViewDragHandler::~LListViewDragHandler()
{
    LListView* boundList = LListView::FromRegistryId(boundListId);
    if (boundList != nullptr && boundList->dragHandler == this)
        boundList->dragHandler = nullptr;
}

void LListViewDragHandler::LVDragInit(LWindow& window, int id)
{
    LListView* list = ListOf(window, id);
    if (list == nullptr)
        return;
    controlId = id;
    boundListId = list->GetRegistryId();
    list->dragHandler = this;
    g_object_set_data(G_OBJECT(list->GetView()), "tLVD", this);
    // Offered to this program only: no other client can drop a row here.
    const GtkTargetEntry targets[] = { { const_cast<gchar*>(LListView::kRowDragTarget), GTK_TARGET_SAME_APP, 0 } };
    GtkTreeView* tree = GTK_TREE_VIEW(list->GetView());
    gtk_tree_view_enable_model_drag_source(tree, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_MOVE);
    gtk_tree_view_enable_model_drag_dest(tree, targets, 1, GDK_ACTION_MOVE);
}

void LListViewDragHandler::LVDragDestroy(LWindow& window, int id)
{
    LListView* list = ListOf(window, id);
    if (list == nullptr || list->GetRegistryId() != boundListId)
        return;
    gtk_tree_view_unset_rows_drag_source(GTK_TREE_VIEW(list->GetView()));
    gtk_tree_view_unset_rows_drag_dest(GTK_TREE_VIEW(list->GetView()));
    list->dragHandler = nullptr;
    boundListId = 0;
}

bool LListViewDragHandler::AcceptDrop(const char* target, const void* data, size_t size, int targetRow)
{
    sourceList = nullptr;
    int sourceRow = -1;
    LListView* source = nullptr;
    if (target == nullptr || std::strcmp(target, LListView::kRowDragTarget) != 0 ||
        !LListView::ResolveRowDrag(data, size, source, sourceRow))
        return false;
    sourceList = source;
    EvLVDragFinish(controlId, targetRow);
    return true;
}

// ---- sorting ------------------------------------------------------------------

LListViewSorter::~LListViewSorter()
{
    LListView* list = LListView::FromRegistryId(listId);
    if (list != nullptr && list->sorter == this)
        list->sorter = nullptr;
}

int LListViewSorter::LVDefaultCompareFunc(bool ascending, const char* a, const char* b)
{
    const int r = LNaturalCompare(a, b);
    return ascending ? r : -r;
}

int LListViewSorter::LVCompareFunc(LListViewSorter* sorter, const char* a, const char* b)
{
    const LListView* list = sorter != nullptr ? sorter->pListView : nullptr;
    return LVDefaultCompareFunc(list == nullptr || list->GetSortOrder() != 2, a, b);
}

void LListViewSorter::LVSorterInit(LWindow& window, int id)
{
    pListView = ListOf(window, id);
    if (pListView == nullptr)
        return;
    listId = pListView->GetRegistryId();
    pListView->sorter = this;
    pListView->SetSortable(true);
}
