#pragma once
// The settings store's problems (a settings file that cannot be read, a
// folder where the file should be, a damaged file kept aside) shown in the
// main window's info bar. The store tells each lasting problem once, from
// whichever thread met it; what it met before the window existed is shown
// when the window starts.

#include "LThreadRunOnMainThread.h"

#include <string>
#include <vector>

class MainDialog;

class MainSettingsProblems {
public:
    MainSettingsProblems() = default;
    ~MainSettingsProblems();
    MainSettingsProblems(const MainSettingsProblems&) = delete;
    MainSettingsProblems& operator=(const MainSettingsProblems&) = delete;

    // Main thread, once the info bar exists: installs the store's reporter.
    void Start(MainDialog& main);
    // The texts shown so far (for the window's tests).
    const std::vector<std::string>& Shown() const { return m_shown; }

private:
    class Record;
    static void Report(const char* text);
    void Show(const std::string& text);

    MainDialog* m_main = nullptr;
    std::vector<std::string> m_shown;
    LThreadRunOnMainThread m_channel;
};
