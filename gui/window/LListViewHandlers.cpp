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

namespace {

using Drag = LListViewDragHandler;
constexpr guint kDragPollMs = 30;

void OnDragBegin(GtkWidget*, GdkDragContext* drag, gpointer handler)
{
    static_cast<LListViewDragHandler*>(handler)->DragSignal(Drag::kDragBegin, drag, 0);
}
gboolean OnDragFailed(GtkWidget*, GdkDragContext* drag, GtkDragResult result, gpointer handler)
{
    static_cast<LListViewDragHandler*>(handler)->DragSignal(Drag::kDragFailed, drag, int(result));
    return FALSE;
}
void OnDragEnd(GtkWidget*, GdkDragContext* drag, gpointer handler)
{
    static_cast<LListViewDragHandler*>(handler)->DragSignal(Drag::kDragEnd, drag, 0);
}
gboolean OnDragPoll(gpointer handler)
{
    return static_cast<LListViewDragHandler*>(handler)->PollDragPointer() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
gboolean OnButtonDown(GtkWidget*, GdkEventButton* event, gpointer handler)
{
    if (event->type == GDK_BUTTON_PRESS)
        static_cast<LListViewDragHandler*>(handler)->ButtonSignal(true);
    return FALSE;
}
gboolean OnButtonUp(GtkWidget*, GdkEventButton*, gpointer handler)
{
    static_cast<LListViewDragHandler*>(handler)->ButtonSignal(false);
    return FALSE;
}

bool PointerOfDrag(GdkDragContext* drag, int& x, int& y)
{
    GdkDevice* device = drag != nullptr ? gdk_drag_context_get_device(drag) : nullptr;
    if (device == nullptr)
        return false;
    gdk_device_get_position(device, nullptr, &x, &y);
    return true;
}

} // namespace

LListViewDragHandler::~LListViewDragHandler()
{
    StopDragPoll();
    LListView* boundList = LListView::FromRegistryId(boundListId);
    if (boundList != nullptr && boundList->dragHandler == this)
        Unbind(boundList);
}

void LListViewDragHandler::Unbind(LListView* list)
{
    g_signal_handlers_disconnect_by_data(list->GetView(), this);
    list->dragHandler = nullptr;
}

void LListViewDragHandler::StopDragPoll()
{
    if (dragPoll != 0)
        g_source_remove(dragPoll);
    dragPoll = 0;
    if (activeDrag != nullptr)
        g_object_unref(activeDrag);
    activeDrag = nullptr;
}

void LListViewDragHandler::DragSignal(DragSignalKind kind, _GdkDragContext* drag, int result)
{
    switch (kind) {
    case kDragBegin:
        StopDragPoll();
        activeDrag = GDK_DRAG_CONTEXT(g_object_ref(drag));
        dragFailed = dragCancelled = false;
        lastX = lastY = 0;
        EvLVDragStart(controlId);
        // Where the drag starts is its first point.
        if (PointerOfDrag(drag, lastX, lastY))
            EvLVDragMove(controlId, lastX, lastY);
        // The source sees no motion while the drag holds the pointer: read it.
        if (activeDrag != nullptr)
            dragPoll = g_timeout_add(kDragPollMs, OnDragPoll, this);
        break;
    case kDragFailed:
        // Only a release over no taker is a drop point; a cancel, a broken
        // grab, an error or a target that never answered is not.
        dragFailed = true;
        dragCancelled = result != GTK_DRAG_RESULT_NO_TARGET;
        break;
    case kDragEnd: {
        int x = lastX, y = lastY;
        PointerOfDrag(drag, x, y);
        const bool noTarget = dragFailed && !dragCancelled;
        StopDragPoll();
        // The release went to the drag, not to the list.
        if (buttonDown) {
            buttonDown = false;
            EvLVButtonUp(controlId);
        }
        EvLVDragEnd(controlId, x, y, !noTarget);
        break;
    }
    }
}

bool LListViewDragHandler::PollDragPointer()
{
    int x = lastX, y = lastY;
    // A list destroyed during the drag sends no end.
    if (activeDrag == nullptr || LListView::FromRegistryId(boundListId) == nullptr || !PointerOfDrag(activeDrag, x, y)) {
        dragPoll = 0;
        return false;
    }
    if (x != lastX || y != lastY) {
        lastX = x;
        lastY = y;
        EvLVDragMove(controlId, x, y);
    }
    return true;
}

void LListViewDragHandler::ButtonSignal(bool down)
{
    if (down == buttonDown)
        return;
    buttonDown = down;
    down ? EvLVButtonDown(controlId) : EvLVButtonUp(controlId);
}

void LListViewDragHandler::LVDragInit(LWindow& window, int id)
{
    LListView* list = ListOf(window, id);
    if (list == nullptr)
        return;
    if (list->dragHandler == this)
        Unbind(list); // bound again: one set of signals
    controlId = id;
    boundListId = list->GetRegistryId();
    list->dragHandler = this;
    g_object_set_data(G_OBJECT(list->GetView()), "tLVD", this);
    GtkWidget* view = list->GetView();
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "drag-begin", G_CALLBACK(OnDragBegin), this);
    g_signal_connect(view, "drag-failed", G_CALLBACK(OnDragFailed), this);
    g_signal_connect(view, "drag-end", G_CALLBACK(OnDragEnd), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonDown), this);
    g_signal_connect(view, "button-release-event", G_CALLBACK(OnButtonUp), this);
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
    StopDragPoll();
    Unbind(list);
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
