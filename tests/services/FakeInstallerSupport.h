#pragma once
// The related-programs tests' fake download-and-install: it records each
// program tried, fails those listed in Failing() with an error, and reports as installed
// only the program named by InstalledProgram() (none when empty).
#include "LProgramInstalled.h"
#include "LRelatedProgramsWizard.h"
#include "LUserSetting.h"
#include "ServicesTestSupport.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FakeInstallerTest : public MakerServicesTest {
protected:
    static constexpr const char* kFakeDownloadError = "Download failed, please check your internet connection";
    static std::vector<std::string>& Attempts()
    {
        static std::vector<std::string> keys;
        return keys;
    }
    static std::vector<std::string>& Failing()
    {
        static std::vector<std::string> keys;
        return keys;
    }
    static std::string& InstalledProgram()
    {
        static std::string key;
        return key;
    }

    // The "RelatedRuns" setting, "<none>" while it is not stored.
    static std::string Runs()
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString("Settings", "RelatedRuns", "<none>", value);
        return value;
    }

    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Attempts().clear();
        Failing().clear();
        InstalledProgram().clear();
        SetHost(LMakerService::WebSite, "http://www.example.test");
        previousCheck = LProgramSetInstalledCheck([](const char* key) { return InstalledProgram() == key; });
        previousInstaller = LRelatedInstallProgressPage::SetInstaller(FakeInstall);
    }
    void TearDown() override
    {
        LProgramSetInstalledCheck(previousCheck);
        LRelatedInstallProgressPage::SetInstaller(previousInstaller);
        MakerServicesTest::TearDown();
    }

private:
    // A failure sets the job's error first, as the real download does.
    static int FakeInstall(LProcessInterface& job, const char* key)
    {
        Attempts().push_back(key);
        for (const std::string& failing : Failing())
            if (failing == key) {
                job.SetError(kFakeDownloadError);
                return kProcessFailed;
            }
        return kProcessDone;
    }

    LProgramInstalledCheck previousCheck = nullptr;
    LRelatedInstallProgressPage::Installer previousInstaller = nullptr;
};
