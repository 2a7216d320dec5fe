#pragma once
// Running the preferences sheet in a test: the sheet opens through SetDlg as
// the program opens it, a script acts on it once it shows, alerts are
// answered from a list and recorded, and the settings start empty.
#include "LAlert.h"
#include "LBubbleTip.h"
#include "LMainWindow.h"
#include "LPropertySheet.h"
#include "LUserSetting.h"
#include "TempPath.h"
#include "VPreferences.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct RecordedAlert {
    std::string caption, message;
};

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LMainWindow::iDontQuitCounter = 0;
        ResetSettings();
        VPrefs::SetAlertRunner([this](LAlert& alert) -> short {
            alerts.push_back({ alert.caption, alert.message });
            if (answers.empty())
                return 1;
            const short answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override { VPrefs::SetAlertRunner(nullptr); }

    // Empty settings, but for an output folder the Recording page accepts.
    static void ResetSettings()
    {
        for (const char* section : { "Settings", "VideoSettings" })
            LUserSettingDeleteSection(section);
        const std::string temporary = testsupport::TempPattern("x");
        Store("DefaultRecordFolder", temporary.substr(0, temporary.rfind('/')).c_str());
    }

    // Opens the sheet at page; script runs once it shows and must close it
    // (OK accepted or Cancel). SetDlg's result.
    bool RunSheet(unsigned long page, const std::function<void(LPropertySheet&)>& script)
    {
        WhenReady([] { return OpenWindowOf<LPropertySheet>() != nullptr; },
                  [script] { script(*OpenWindowOf<LPropertySheet>()); });
        return SetDlg(nullptr, page, nullptr, libraryChanged);
    }
    // OK; true when the sheet accepted (it then closes). A refused OK
    // leaves it open.
    static bool PressOk(LPropertySheet& sheet)
    {
        sheet.SendCommand(kCmdOk);
        return sheet.bClosed;
    }
    static void Cancel(LPropertySheet& sheet)
    {
        if (!sheet.bClosed)
            sheet.SendCommand(kCmdCancel);
    }
    template <class Page>
    static Page& PageOf(LPropertySheet& sheet)
    {
        for (unsigned i = 0; i < sheet.count; ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.pages[i].page))
                return *page;
        ADD_FAILURE() << "no such page";
        return *static_cast<Page*>(sheet.pages[0].page);
    }
    static std::string BubbleText(LPropertySheet& sheet)
    {
        return sheet.GetBubbleTip().IsShown() ? sheet.GetBubbleTip().GetText() : "";
    }
    static std::string Setting(const char* key, const char* section = "Settings")
    {
        char value[kSettingValueBytes] = {};
        return _LUserSettingGetString(section, key, "<unset>", value) ? value : "<unset>";
    }
    static void Store(const char* key, const char* value) { LUserSettingSetString("Settings", key, value); }

    std::vector<RecordedAlert> alerts;
    std::deque<short> answers;
    bool libraryChanged = false;
};
