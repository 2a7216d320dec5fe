#pragma once
// Drops into windows: files from the desktop's file manager ("text/uri-list")
// and rows dragged from this program's own lists. A window or panel registers
// its handler with DragDropInit; all handlers of one top-level window share a
// holder that takes the toolkit's drags and routes each to the first
// registration whose view contains the control under the pointer. The handler
// decides while the drag moves whether it accepts; the drop reaches it
// whatever it answered. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class LWindow;
class LListView;
struct _GdkDragContext;
struct _GtkWidget;

// A drag at x, y in the window's coordinates.
struct LDroppedFileData {
    _GdkDragContext* drag = nullptr;
    int x = 0, y = 0;
    // The drag's items as URIs; empty when it carries no "text/uri-list".
    std::vector<std::string> uris;
};

// A row of one of this program's lists, checked against the lists alive now.
struct LDroppedListViewElement {
    _GdkDragContext* drag = nullptr;
    int x = 0, y = 0;
    LListView* pListView = nullptr;
    int iItem = 0; // the row's item id
    int iRow = -1; // its row index now
};

// Local files as a file manager's drop carries them (file:// addresses),
// for files handed over without a drag (the command line, a later start).
LDroppedFileData LDroppedFilesFromPaths(const std::vector<std::string>& paths);

// Walks the local files of a drag; other URIs, and paths that do not fit
// the buffer, are skipped. Read path while index <= itemCount.
class LDroppedFilesIterator {
public:
    static constexpr int kPathBytes = 260;
    explicit LDroppedFilesIterator(const LDroppedFileData& data);
    void Next();
    bool Done() const { return index > itemCount; }

    const LDroppedFileData* data;
    char path[kPathBytes] = {};
    int itemCount = 0;
    int index = 0; // 1-based
};

class LDragDropHandler {
public:
    LDragDropHandler() = default;
    virtual ~LDragDropHandler();
    LDragDropHandler(const LDragDropHandler&) = delete;
    LDragDropHandler& operator=(const LDragDropHandler&) = delete;

    virtual bool EvDragStarted(LDroppedFileData&) { return true; }
    virtual bool EvDragStarted(LDroppedListViewElement) { return false; }
    virtual void EvDragging(LDroppedFileData&) { }
    virtual void EvDragging(LDroppedListViewElement) { }
    virtual void EvDropFiles(LDroppedFileData& data) = 0;
    virtual void EvDropListViewElement(LDroppedListViewElement&) { }
    // A drag this handler accepted has left it.
    virtual void EvDragStopped() { }

    // Registers the handler for the window's root view; false when the
    // window has no top level yet or its holder is full.
    bool DragDropInit(LWindow& window);
    void DragDropDestroy(LWindow& window);

    bool bAccepting = false;
};

// The holder of one top-level window; at most kMaxRegistrations.
class LDragDropHandlerHolder {
public:
    static constexpr int kMaxRegistrations = 512;
    // Registers handler for view (the window's root view when null).
    static bool Install(LWindow& window, LDragDropHandler* handler, _GtkWidget* view = nullptr);
    static void Uninstall(LWindow& window, LDragDropHandler* handler);
    static LDragDropHandlerHolder* Of(_GtkWidget* toplevel);
    int Count() const { return int(registrations.size()); }
    LDragDropHandler* Current() const { return current; }
    // The handler for the control at x, y of the top level; tells the one
    // before EvDragStopped when it changes.
    LDragDropHandler* FindHandler(int x, int y);
    // The widget that shows the drop highlight now, or null.
    _GtkWidget* Highlighted() const { return highlighted; }

    // The toolkit calls the holder makes on a drag, replaceable so that
    // built drags can be driven.
    struct Platform {
        void (*status)(_GdkDragContext* drag, bool accept, uint32_t time);
        void (*finish)(_GdkDragContext* drag, bool success, uint32_t time);
        // Asks for the drag's data in the best target the window takes;
        // false when it offers none.
        bool (*request)(_GtkWidget* toplevel, _GdkDragContext* drag, uint32_t time);
    };
    static Platform platform;

    static void ForgetHandler(LDragDropHandler* handler);

private:
    struct Registration {
        _GtkWidget* view;
        LDragDropHandler* handler;
    };
    struct Glue;
    explicit LDragDropHandlerHolder(_GtkWidget* toplevel);
    ~LDragDropHandlerHolder();
    void Highlight(_GtkWidget* control);

    _GtkWidget* toplevel = nullptr;
    std::vector<Registration> registrations;
    LDragDropHandler* current = nullptr;
    _GtkWidget* highlighted = nullptr;
    bool dropping = false;
    // Where the drag is: its last motion or its drop. The data arriving for
    // a motion carries no position of its own.
    int dragX = 0, dragY = 0;
};
