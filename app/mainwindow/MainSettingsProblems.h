#pragma once
// The settings store's problems (a settings file that cannot be read, a
// folder where the file should be, a damaged file kept aside) shown in the
// main window's info bar, and so are the features left out because a library
// they open on first use cannot be loaded and a missing resources folder.
// Each lasting problem is told once, from whichever thread met it; what was
// met before the window existed is shown when the window starts, and so are
// the missing pieces of the system (the SVG image loader, the trusted
// certificates).

#include <functional>
#include <string>
#include <vector>

#include "LThreadRunOnMainThread.h"

class LWindow;

class MainSettingsProblems {
public:
    // Told once when the system grants the audio threads no real-time priority.
    static constexpr const char* kRealtimeRefusedText =
        "The system refused Vorn real-time priority for its audio threads, so playback may break up while "
        "other programs keep the processor busy. Allow real-time priority (rtprio) for your user to avoid it.";

    MainSettingsProblems() = default;
    ~MainSettingsProblems();
    MainSettingsProblems(const MainSettingsProblems&) = delete;
    MainSettingsProblems& operator=(const MainSettingsProblems&) = delete;

    // Main thread, once the info bar exists: installs the reporters, which
    // hand each text to tell (the window's info bar) while the window is up.
    void Start(const LWindow& window, std::function<void(const std::string& text)> tell);
    // The texts shown so far (for the window's tests).
    const std::vector<std::string>& Shown() const { return m_shown; }

private:
    class Record;
    static void Report(const char* text);
    static void ReportRealtimeRefusal();
    void ShowMissingPieces();
    void Show(const std::string& text);

    const LWindow* m_window = nullptr;
    std::function<void(const std::string& text)> m_tell;
    std::vector<std::string> m_shown;
    LThreadRunOnMainThread m_channel;
};
