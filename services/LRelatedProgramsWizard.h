#pragma once
// The related programs offered from the menu: a wizard whose first page
// ticks the programs wanted and whose second installs them. The first failed
// download of a run opens one box saying what failed and why, offering Try
// Again, the program's download page on the maker's web site, or Skip; the
// answer holds for the run. The close-time offer installs through the same
// page.

#include "LWizardPage.h"
#include "LWizardProcessBase.h"

#include <cstdint>
#include <string>
#include <vector>

class LWindow;

class LRelatedProgramsPage : public LWizardPage {
public:
    static constexpr int kIdIntro = 101, kIdSelectAll = 103, kIdFirstBox = 310, kIdFirstName = 330,
                         kIdFirstDescription = 340, kMaxRows = 4;

    // How many offered programs are missing, up to 4: the menu's item is
    // enabled only above 0.
    static int NumberRelatedItems();

    void InitDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    bool CmOk() override;
    bool CmCancel() override { return true; }

    std::vector<int> mOffered; // table rows, in order
};

class LRelatedInstallProgressPage : public LWizardProcessBase {
public:
    // Table rows to install: bit i for row i (the choice pages fill it).
    static uint32_t uBitmapProgToInstall;

    // One program's install from the download server, then the second web
    // site (tests replace it); 0 done, 1 stopped, 2 failed.
    using Installer = int (*)(LProcessInterface& job, const char* buildKey);
    static Installer SetInstaller(Installer installer);

    void InitDialog() override;
    void Start() override;
    // Kept for the one failure box instead of a box of its own.
    void SetError(const char* text) override;

    int iInstalled = 0;
    bool bManualPageOpened = false;

private:
    std::string mLastError;
};

// The menu's offer over parent; nothing when no program is missing.
void LRelatedOpenInstallRelatedProgramsDialog(LWindow* parent);
// The install page alone, in a wizard over parent (the close-time offer's OK).
void LRelatedRunInstallWizard(LWindow* parent);
