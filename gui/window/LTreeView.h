#pragma once
// A tree of items the program owns, shown by a tree control of a window
// (AddTreeView). Item ids are slots counted from 1; 0 means no item, and as a
// parent the top level. Children of a closed item reach the view only when it
// is first opened. Selection changes run the command bound under 'TVsc', a
// double click the one under 'TVdc'.

#include <cstdint>
#include <string>
#include <vector>

class LWindow;
struct _GtkWidget;
struct _GdkPixbuf;
struct _GtkTreeStore;
struct _GtkTreeViewColumn;

// Makes the picture of an icon resource id at the given size; null when there
// is none. The caller owns the reference it returns.
using LTreeIconLoader = _GdkPixbuf* (*)(int resourceId, int size);

class LTreeView {
public:
    static constexpr int kSlotStep = 32;
    static constexpr int kMaxIcons = 100;
    static constexpr int kTextBytes = 260;
    static constexpr int kIconSize = 16;

    // Attaches a tree to control id unless it has one already.
    static LTreeView* Init(LWindow& window, int id);
    static LTreeView* GetTreeView(const LWindow& window, int id);
    static LTreeView* FromControl(_GtkWidget* control);
    static void SetIconLoader(LTreeIconLoader loader);
    // The first column leaves room for the disclosure triangles and a
    // scroll bar, but never gets narrower than 20 pixels.
    static int FirstColumnWidthFor(int controlWidth);

    int AddNewItem();
    // Adds an item with the text under parent (0: the top level); the new
    // id, or 0 when the parent is neither 0 nor an item.
    int AddString(const char* text, int parent);
    void SetParent(int item, int parent);
    // Every item goes; ids restart from 1. No command runs meanwhile.
    void RemoveAll();
    int GetParent(int item) const;
    uint32_t GetUserData(int item) const;
    void SetUserData(int item, uint32_t value);
    int GetFirstChild(int item) const;
    bool IsContainer(int item) const;
    // Gives item entry k of the icon list; nothing when there is no such entry.
    void SetIcon(int item, int k);
    // Replaces the icon list with the pictures of the 0-ended resource ids,
    // keeping at most kMaxIcons.
    void SetImages(const int* ids);
    int GetIconCount() const { return int(icons.size()); }
    // The item's text; empty for an item not in use.
    const std::string& GetText(int item) const;
    void SetEditable(bool on);
    bool IsEditable() const { return editable; }

    // The selected item, 0 when none.
    int GetSelectedItem() const;
    // Makes the item the only selected one and scrolls it into view, opening
    // its closed ancestors.
    void SelectItem(int item);
    void EnsureItemVisible(int item);
    // Puts the children of parent into the view (when parent is first opened).
    void AddChildItems(int parent);

    int GetSlotCapacity() const { return int(slots.size()); }
    int GetFirstColumnWidth() const;
    _GtkWidget* GetControl() const { return view; }

    LTreeView(const LTreeView&) = delete;
    LTreeView& operator=(const LTreeView&) = delete;

private:
    struct Item;
    struct Glue;
    explicit LTreeView(_GtkWidget* control);
    ~LTreeView();

    bool InUse(int item) const { return item > 0 && item < int(slots.size()) && slots[item] != nullptr; }
    bool IsShown(int item) const;
    void ShowItem(int item);
    void AddPlaceholder(int item);
    void OpenAncestors(int item);
    // Opens the item's closed ancestors; whether the item is in the view.
    bool Reveal(int item);
    void ApplyColumnWidth(int controlWidth);

    _GtkWidget* view = nullptr;
    _GtkTreeStore* store = nullptr;
    _GtkTreeViewColumn* column = nullptr;
    std::vector<Item*> slots; // entry 0 is never used
    std::vector<int> icons;   // resource ids
    std::vector<_GdkPixbuf*> pictures;
    bool editable = false;
    bool sortable = false;
};
