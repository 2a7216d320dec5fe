#pragma once
// The main window as the tests drive it: alerts are answered by the test
// (and recorded) instead of waiting for a person, and the window is brought
// up and torn down the way the shell does.
#include "LAlert.h"
#include "MainDialog.h"
#include "support/WindowTestSupport.h"

#include <string>
#include <vector>

class MainTestWindow : public MainDialog {
public:
    short RunAlert(LAlert& alert) override
    {
        alerts.push_back(alert.caption);
        alertTexts.push_back(alert.message);
        return answer;
    }

    // Builds and shows the window; false when it could not be shown.
    bool Open()
    {
        if (!MainWindowInitWindow())
            return false;
        MainWindowInitCommon();
        return RunLoopUntil([&] { return gtk_widget_get_mapped(GetGtkWindow()); });
    }
    // The orderly quit's tear-down (without the maker's close-time pages).
    void Quit()
    {
        bSystemQuit = true;
        MainWindowDestroyCommon();
    }

    std::vector<std::string> alerts;
    std::vector<std::string> alertTexts;
    short answer = 1;
};
