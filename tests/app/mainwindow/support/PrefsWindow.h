#pragma once
// The main window with the preferences sheet and the device-change question
// scripted: the sheet's stand-in edits the settings as a user would and says
// whether OK closed it; the question is answered and counted.
#include "MainPrefsHooks.h"
#include "support/MainTestWindow.h"

#include <functional>
#include <string>
#include <vector>

class PrefsWindow : public MainTestWindow {
public:
    bool RunSettingsSheet(unsigned long page, bool& libraryChanged) override
    {
        pages.push_back(page);
        return sheet ? sheet(libraryChanged) : false;
    }
    void RunDeviceChangeAlert(LAlertWithButtonTextAndCheckBox& alert) override
    {
        ++deviceQuestions;
        questionText = alert.text;
        alert.result = deviceAnswer;
        alert.bChecked = deviceCheck;
    }

    std::function<bool(bool& libraryChanged)> sheet;
    std::vector<unsigned long> pages;
    int deviceQuestions = 0;
    std::string questionText;
    short deviceAnswer = 1;
    bool deviceCheck = false;
};

// Records what applying the preferences asked of the deck and autoplay owners.
class RecordingPrefsHooks : public MainPrefsHooks {
public:
    void StopAllAudio() override { calls.push_back("stop all"); }
    void ClearDeck(int deck) override { calls.push_back("clear " + std::to_string(deck)); }
    void FeedToChanged() override { calls.push_back("feed to"); }
    std::vector<std::string> calls;
};
