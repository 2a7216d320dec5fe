#pragma once
// What a tab of the main window shows until its panel is plugged in: the same
// face and line as the floating windows' stand-ins, shown with its tab.

#include "FloatingPanelPlaceholder.h"
#include "MainDialogServices.h"

class TabPanelPlaceholder : public FloatingPanelPlaceholder<MainDockedPanel> {
public:
    explicit TabPanelPlaceholder(const char* text) : FloatingPanelPlaceholder(text) { }
    void ShowPanel(bool show) override
    {
        if (GetRootView() != nullptr)
            ShowWindow(show);
    }
};
