#pragma once
// A dialog holding a tab control (id 80) whose pages it switches through two
// operations of its own: _SwitchFromTab when the selected page is left,
// _SwitchToTab(tab) to show a page (tabs count from 1). A click on the tab
// that is already selected switches nothing. The property sheet derives
// from it.

#include "LDialog.h"

class LTabView : public LDialog {
public:
    static constexpr int kTabControlId = 80;

    LTabView() = default;
    ~LTabView() override;

    virtual void _SwitchFromTab() = 0;
    virtual void _SwitchToTab(unsigned long tab) = 0;

    // Adds the tab control (id 80) with count tabs titled titles[i] at the
    // root rectangle.
    void _AddTabControl(int x, int y, int width, int height, unsigned count, const char* const* titles);
    // Moves and sizes the tab control (layout coordinates).
    void _MoveTabControlPixels(int x, int y, int width, int height);
    // Binds the tab control (after the dialog's controls exist), selects tab
    // and shows its page.
    void InitTabView(unsigned long tab);
    // Selects tab from code and shows its page (no _SwitchFromTab).
    void SwitchToTab(unsigned long tab);
    // The tab the user clicked: leaves the current page and shows tab's.
    void OnTabClicked(unsigned long tab);

    unsigned long currentTab = 1;

protected:
    // Sets the control's selected tab without reporting it as a click.
    void SetTabValue(unsigned long tab);

private:
    unsigned long handlerId = 0;
};
