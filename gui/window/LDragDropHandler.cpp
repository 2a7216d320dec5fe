/*
 * Routes drags over a top-level window to the handlers registered for views inside it. One holder
 * per window, kept as widget data, receives the GTK signals: a motion looks up the handler under
 * the pointer and requests the data, and the source gets its answer when the data arrive. A drop
 * takes the same path, marked by the dropping flag, and ends with finish instead of status. The
 * current handler and its bAccepting flag persist between events, so a handler can be told when
 * the drag leaves it.
 */
#include "LDragDropHandler.h"

#include "LListView.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kTagHolder = "vorn-phdk";
constexpr guint kInfoRow = 1, kInfoUris = 2;

// Never destroyed: handlers held by static objects forget themselves while
// the program exits, after ordinary statics are gone.
std::vector<LDragDropHandlerHolder*>& Holders()
{
    static auto* holders = new std::vector<LDragDropHandlerHolder*>;
    return *holders;
}

void DefaultStatus(GdkDragContext* drag, bool accept, uint32_t time)
{
    // An action of 0 refuses the drag at this point. An accepted drag is always answered as a
    // copy, although the window registers for moves as well.
    gdk_drag_status(drag, accept ? GDK_ACTION_COPY : GdkDragAction(0), time);
}

void DefaultFinish(GdkDragContext* drag, bool success, uint32_t time)
{
    // FALSE means the source is not asked to delete its data, even if it offered a move.
    gtk_drag_finish(drag, success, FALSE, time);
}

bool DefaultRequest(GtkWidget* toplevel, GdkDragContext* drag, uint32_t time)
{
    // A null list stands for the targets registered on the window itself. The data come through
    // drag-data-received, so true means only that they were asked for.
    GdkAtom target = gtk_drag_dest_find_target(toplevel, drag, nullptr);
    if (target == GDK_NONE)
        return false;
    gtk_drag_get_data(toplevel, drag, target, time);
    return true;
}

// Drags are ignored over a disabled window, over a modal one that is not
// the active window, and over any window while another holds the
// application-modal grab (a progress box leaves its parent enabled, and the
// toolkit's grab does not keep drops away).
bool CanAcceptDragDropEvent(GtkWidget* toplevel)
{
    auto* window = static_cast<LWindow*>(g_object_get_data(G_OBJECT(toplevel), "Thiw"));
    if (window == nullptr || window->GetRootView() == nullptr || !gtk_widget_is_sensitive(window->GetRootView()))
        return false;
    if (GTK_IS_WINDOW(toplevel)) {
        // A grab held inside this same window does not block the drop; only one belonging to
        // another top-level window does.
        GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(toplevel)));
        if (grab != nullptr && gtk_widget_get_toplevel(grab) != toplevel)
            return false;
    }
    return !window->IsModal() || window->IsWindowEnabled();
}

// The point is in the coordinates of top, and found is the best match so far during the walk.
struct Hit {
    GtkWidget* top;
    int x, y;
    GtkWidget* found = nullptr;
};

// The innermost shown widget under the point; later siblings lie on top.
void FindDeepest(GtkWidget* widget, gpointer data)
{
    auto* hit = static_cast<Hit*>(data);
    if (!gtk_widget_get_mapped(widget))
        return;
    int cx = 0, cy = 0;
    if (!gtk_widget_translate_coordinates(hit->top, widget, hit->x, hit->y, &cx, &cy))
        return;
    // A widget 100 wide covers 0 to 99; 100 is already outside.
    if (cx < 0 || cy < 0 || cx >= gtk_widget_get_allocated_width(widget) || cy >= gtk_widget_get_allocated_height(widget))
        return;
    // Overwritten as the walk goes on: a child replaces its container, and a later sibling under
    // the point replaces an earlier one together with whatever was found inside it.
    hit->found = widget;
    // Unlike foreach, forall also visits the internal children of composite widgets.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), FindDeepest, data);
}

GtkWidget* WidgetAt(GtkWidget* toplevel, int x, int y)
{
    Hit hit { toplevel, x, y };
    // The walk starts at the child, so the top-level window itself is never the result; a point
    // outside the child gives null.
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(toplevel)))
        FindDeepest(child, &hit);
    return hit.found;
}

// Inputs and lists show where a drop lands; a list's scroll view stands for it.
GtkWidget* HighlightTarget(GtkWidget* control)
{
    if (control == nullptr)
        return nullptr;
    if (GTK_IS_ENTRY(control) || GTK_IS_TEXT_VIEW(control))
        return control;
    if (GTK_IS_TREE_VIEW(control)) {
        GtkWidget* parent = gtk_widget_get_parent(control);
        return parent != nullptr && GTK_IS_SCROLLED_WINDOW(parent) ? parent : control;
    }
    return nullptr;
}

} // namespace

LDragDropHandlerHolder::Platform LDragDropHandlerHolder::platform = { DefaultStatus, DefaultFinish, DefaultRequest };

// ---- files -------------------------------------------------------------------

LDroppedFileData LDroppedFilesFromPaths(const std::vector<std::string>& paths)
{
    LDroppedFileData data;
    for (const std::string& path : paths) {
        // Relative or unencodable paths name nothing a drop could carry.
        if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
            data.uris.push_back(uri);
            g_free(uri);
        }
    }
    return data;
}

LDroppedFilesIterator::LDroppedFilesIterator(const LDroppedFileData& d) : data(&d)
{
    itemCount = int(d.uris.size());
    Next();
}

void LDroppedFilesIterator::Next()
{
    // index counts from 1, hence the subtraction below. At 1 of 3 entries, with the second not a
    // file, one call moves it to 3 and the next to 4, past the end; path then still holds the last
    // usable name.
    while (++index <= itemCount) {
        gchar* host = nullptr;
        gchar* file = g_filename_from_uri(data->uris[size_t(index - 1)].c_str(), &host, nullptr);
        // Only files of this machine (no host, "localhost" or its own name);
        // a path cut to fit would name another file.
        const bool local = host == nullptr || std::strcmp(host, "localhost") == 0 ||
                           std::strcmp(host, g_get_host_name()) == 0;
        // Strictly less leaves room for the terminating zero, which is copied along.
        const bool fits = file != nullptr && std::strlen(file) < sizeof path;
        if (file != nullptr && local && fits)
            std::memcpy(path, file, std::strlen(file) + 1);
        g_free(host);
        g_free(file);
        if (file != nullptr && local && fits)
            return;
    }
}

// ---- handlers ------------------------------------------------------------------

LDragDropHandler::~LDragDropHandler()
{
    // Covers every holder, including windows for which DragDropDestroy was not called, so none
    // keeps a pointer to a destroyed handler.
    LDragDropHandlerHolder::ForgetHandler(this);
}

bool LDragDropHandler::DragDropInit(LWindow& window)
{
    return LDragDropHandlerHolder::Install(window, this);
}

void LDragDropHandler::DragDropDestroy(LWindow& window)
{
    LDragDropHandlerHolder::Uninstall(window, this);
}

// ---- the holder ----------------------------------------------------------------

struct LDragDropHandlerHolder::Glue {
    // FALSE says the pointer is not over a drop zone. TRUE commits the holder to giving the source
    // a status, at once or when the data arrive.
    static gboolean OnMotion(GtkWidget* top, GdkDragContext* drag, gint x, gint y, guint time, gpointer data)
    {
        auto* holder = static_cast<LDragDropHandlerHolder*>(data);
        if (!CanAcceptDragDropEvent(top))
            return FALSE;
        // Stored before the request, so that OnDataReceived finds the position whenever the data
        // come.
        holder->dragX = x;
        holder->dragY = y;
        if (holder->FindHandler(x, y) == nullptr) {
            holder->Highlight(nullptr);
            platform.status(drag, false, time);
            return TRUE;
        }
        // The answer comes with the data (OnDataReceived).
        if (!platform.request(top, drag, time))
            platform.status(drag, false, time);
        return TRUE;
    }
    // GTK emits drag-leave right before drag-drop as well, so an accepting handler hears
    // EvDragStopped before it receives the drop; the drop then looks its handler up afresh.
    static void OnLeave(GtkWidget*, GdkDragContext*, guint, gpointer data)
    {
        auto* holder = static_cast<LDragDropHandlerHolder*>(data);
        holder->Highlight(nullptr);
        if (LDragDropHandler* handler = holder->current) {
            // Both current and bAccepting are cleared before the callback, so a call that leads
            // back into the holder cannot report the same stop twice.
            holder->current = nullptr;
            if (handler->bAccepting) {
                handler->bAccepting = false;
                handler->EvDragStopped();
            }
        }
    }
    static gboolean OnDrop(GtkWidget* top, GdkDragContext* drag, gint x, gint y, guint time, gpointer data)
    {
        auto* holder = static_cast<LDragDropHandlerHolder*>(data);
        // Has to be set before the request, because it is all that tells OnDataReceived to deliver
        // a drop rather than answer a motion.
        holder->dropping = true;
        holder->dragX = x;
        holder->dragY = y;
        if (!CanAcceptDragDropEvent(top) || !platform.request(top, drag, time)) {
            // No data will follow, so the flag is taken back; otherwise the next motion's data
            // would be treated as a drop. The drag still has to be finished for the source's sake.
            holder->dropping = false;
            platform.finish(drag, false, time);
        }
        return TRUE;
    }
    // The toolkit passes 0, 0 as the position of data asked for while the
    // pointer moves; the holder knows where the drag is.
    static void OnDataReceived(GtkWidget* top, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint,
                               guint time, gpointer data)
    {
        auto* holder = static_cast<LDragDropHandlerHolder*>(data);
        const int x = holder->dragX, y = holder->dragY;
        const bool dropping = holder->dropping;
        // Cleared as soon as it is read, so that it covers this one delivery only.
        holder->dropping = false;
        LDroppedFileData files { drag, x, y, {} };
        LDroppedListViewElement row { drag, x, y, nullptr, 0, -1 };
        bool isRow = false;
        gchar* target = selection != nullptr ? gdk_atom_name(gtk_selection_data_get_target(selection)) : nullptr;
        if (target != nullptr && std::strcmp(target, LListView::kRowDragTarget) == 0) {
            // Only a payload naming a live list and row of this process counts.
            gint length = 0;
            const guchar* bytes = gtk_selection_data_get_data_with_length(selection, &length);
            isRow = length > 0 && LListView::ResolveRowDrag(bytes, size_t(length), row.pListView, row.iRow);
            if (isRow) {
                LListRowDragPayload payload;
                // Copied rather than cast, since the selection's bytes promise no alignment for
                // the struct.
                std::memcpy(&payload, bytes, sizeof payload);
                row.iItem = payload.itemId;
            }
        } else if (target != nullptr && std::strcmp(target, "text/uri-list") == 0) {
            if (gchar** uris = gtk_selection_data_get_uris(selection)) {
                for (gchar** u = uris; *u != nullptr; ++u)
                    files.uris.emplace_back(*u);
                g_strfreev(uris);
            }
        }
        g_free(target);
        // A new iterator stands on the first usable file, so a list holding only web addresses or
        // files of other machines counts as no file.
        const bool hasFile = !isRow && !LDroppedFilesIterator(files).Done();

        // The window may have been disabled, or another may have taken the grab, since the data
        // were requested, so the test is repeated.
        LDragDropHandler* handler = CanAcceptDragDropEvent(top) ? holder->FindHandler(x, y) : nullptr;
        if (dropping) {
            holder->Highlight(nullptr);
            // The drop is the handler's whatever it answered while tracking.
            if (handler != nullptr && isRow)
                handler->EvDropListViewElement(row);
            else if (handler != nullptr && hasFile)
                handler->EvDropFiles(files);
            // Success needs both a handler and a usable payload, but finish is called in either
            // case. From here on only locals and the static table are used, so this step does not
            // need the holder to outlive the callback.
            platform.finish(drag, handler != nullptr && (isRow || hasFile), time);
            return;
        }
        if (handler == nullptr) {
            holder->Highlight(nullptr);
            platform.status(drag, false, time);
            return;
        }
        // EvDragStarted is asked again for each motion's data, not just on entry, and its latest
        // answer decides bAccepting. With neither a row nor a usable file it is not called and the
        // drag is refused.
        handler->bAccepting = isRow ? handler->EvDragStarted(row) : hasFile && handler->EvDragStarted(files);
        if (handler->bAccepting) {
            if (isRow)
                handler->EvDragging(row);
            else
                handler->EvDragging(files);
        }
        holder->Highlight(handler->bAccepting ? HighlightTarget(WidgetAt(top, x, y)) : nullptr);
        platform.status(drag, handler->bAccepting, time);
    }
    // The window owns its holder: it goes with the window unless Uninstall has already deleted it
    // along with its last registration.
    static void OnDestroy(GtkWidget*, gpointer data) { delete static_cast<LDragDropHandlerHolder*>(data); }
};

LDragDropHandlerHolder* LDragDropHandlerHolder::Of(GtkWidget* toplevel)
{
    return toplevel != nullptr ? static_cast<LDragDropHandlerHolder*>(g_object_get_data(G_OBJECT(toplevel), kTagHolder))
                               : nullptr;
}

LDragDropHandlerHolder::LDragDropHandlerHolder(GtkWidget* top) : toplevel(top)
{
    // The row target first: a row that also carries files is a row.
    static const GtkTargetEntry targets[] = {
        { const_cast<gchar*>(LListView::kRowDragTarget), GTK_TARGET_SAME_APP, kInfoRow },
        { const_cast<gchar*>("text/uri-list"), 0, kInfoUris },
    };
    // No default behaviour is requested, so GTK does not highlight, answer or fetch data by
    // itself; the handlers connected below do all of it.
    gtk_drag_dest_set(toplevel, GtkDestDefaults(0), targets, G_N_ELEMENTS(targets),
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    g_signal_connect(toplevel, "drag-motion", G_CALLBACK(Glue::OnMotion), this);
    g_signal_connect(toplevel, "drag-leave", G_CALLBACK(Glue::OnLeave), this);
    g_signal_connect(toplevel, "drag-drop", G_CALLBACK(Glue::OnDrop), this);
    g_signal_connect(toplevel, "drag-data-received", G_CALLBACK(Glue::OnDataReceived), this);
    g_signal_connect(toplevel, "destroy", G_CALLBACK(Glue::OnDestroy), this);
    g_object_set_data(G_OBJECT(toplevel), kTagHolder, this);
    Holders().push_back(this);
}

LDragDropHandlerHolder::~LDragDropHandlerHolder()
{
    // Done first, while the highlighted widget and its weak pointer can still be released through
    // the member.
    Highlight(nullptr);
    // Also removes the destroy handler, so a holder deleted early by Uninstall is not deleted
    // again when the window goes.
    g_signal_handlers_disconnect_by_data(toplevel, this);
    g_object_set_data(G_OBJECT(toplevel), kTagHolder, nullptr);
    gtk_drag_dest_unset(toplevel);
    Holders().erase(std::remove(Holders().begin(), Holders().end(), this), Holders().end());
}

bool LDragDropHandlerHolder::Install(LWindow& window, LDragDropHandler* handler, GtkWidget* view)
{
    GtkWidget* root = window.GetRootView();
    if (handler == nullptr || root == nullptr)
        return false;
    // A null view registers the handler for the window's whole root view.
    if (view == nullptr)
        view = root;
    GtkWidget* top = gtk_widget_get_toplevel(root);
    // For a view not placed in a window, GTK returns its topmost ancestor, which need not be a
    // window, so the type is checked.
    if (top == nullptr || !GTK_IS_WINDOW(top))
        return false;
    LDragDropHandlerHolder* holder = Of(top);
    if (holder == nullptr)
        holder = new LDragDropHandlerHolder(top);
    // Registering the same pair twice succeeds without adding an entry; one handler may still
    // serve several views.
    for (const Registration& r : holder->registrations)
        if (r.view == view && r.handler == handler)
            return true;
    if (holder->Count() >= kMaxRegistrations)
        return false;
    holder->registrations.push_back({ view, handler });
    return true;
}

void LDragDropHandlerHolder::Uninstall(LWindow& window, LDragDropHandler* handler)
{
    GtkWidget* root = window.GetRootView();
    LDragDropHandlerHolder* holder = root != nullptr ? Of(gtk_widget_get_toplevel(root)) : nullptr;
    if (holder == nullptr)
        return;
    auto& regs = holder->registrations;
    // Only the registration on the root view is removed; those the handler has on other views
    // stay.
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [&](const Registration& r) { return r.handler == handler && r.view == root; }),
               regs.end());
    if (holder->current == handler)
        holder->current = nullptr;
    // regs refers into the holder, so nothing may touch it after this.
    if (regs.empty())
        delete holder;
}

void LDragDropHandlerHolder::ForgetHandler(LDragDropHandler* handler)
{
    // Holders left empty are kept, unlike in Uninstall: deleting one would change the list during
    // this loop. No event is sent, since the handler is being destroyed.
    for (LDragDropHandlerHolder* holder : Holders()) {
        auto& regs = holder->registrations;
        regs.erase(std::remove_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.handler == handler; }),
                   regs.end());
        if (holder->current == handler)
            holder->current = nullptr;
    }
}

LDragDropHandler* LDragDropHandlerHolder::FindHandler(int x, int y)
{
    LDragDropHandler* previous = current;
    current = nullptr;
    GtkWidget* view = WidgetAt(toplevel, x, y);
    if (view != nullptr) {
        // A handler registered for exactly the widget under the point comes first, whatever the
        // order of registration.
        for (const Registration& r : registrations)
            if (r.view == view) {
                current = r.handler;
                break;
            }
        // Otherwise ancestors count, and registration order outranks nearness: with A registered
        // on the root before B on a group, a label inside the group goes to A.
        for (size_t i = 0; current == nullptr && i < registrations.size(); ++i)
            for (GtkWidget* w = view; w != nullptr && current == nullptr; w = gtk_widget_get_parent(w))
                if (w == registrations[i].view)
                    current = registrations[i].handler;
    }
    // Moving to another handler, or to none, stops the previous one here, whether or not it had
    // accepted.
    if (previous != nullptr && previous != current) {
        previous->bAccepting = false;
        previous->EvDragStopped();
    }
    return current;
}

void LDragDropHandlerHolder::Highlight(GtkWidget* control)
{
    if (control == highlighted)
        return;
    if (highlighted != nullptr) {
        gtk_drag_unhighlight(highlighted);
        // The weak pointer sets highlighted to null if the widget dies first. It is removed before
        // the member changes, or the old widget's end would wipe out the new value.
        g_object_remove_weak_pointer(G_OBJECT(highlighted), reinterpret_cast<gpointer*>(&highlighted));
    }
    highlighted = control;
    if (highlighted != nullptr) {
        g_object_add_weak_pointer(G_OBJECT(highlighted), reinterpret_cast<gpointer*>(&highlighted));
        gtk_drag_highlight(highlighted);
    }
}
