#include "LRelatedProgramsOffer.h"

#include "LControlFlags.h"
#include "LProgramInstalled.h"
#include "LProgressDialog.h"
#include "LRelatedPrograms.h"
#include "LWizardPage.h"

namespace {

constexpr const char* kIntro = "These options are not required for Vorn to function. They are optional extras that may "
                               "complement Vorn and provide additional functionality.\n\nSelect the tools you might "
                               "like to use:";

int InstallWithProgress(LWindow& window, const char* buildKey)
{
    LDownloadAndInstallApplication data;
    data.key = buildKey;
    LProcessDialog<LDownloadAndInstallApplication> progress("Installing Related Programs", data);
    progress.Open(&window);
    return progress.result;
}

LRelatedProgramsRetry::Installer gInstaller = InstallWithProgress;

} // namespace

LRelatedProgramsRetry::Installer LRelatedProgramsRetry::SetInstaller(Installer installer)
{
    Installer old = gInstaller;
    gInstaller = installer != nullptr ? installer : InstallWithProgress;
    return old;
}

bool LRelatedProgramsRetry::Open()
{
    return OpenBlankNonResizable(nullptr, 345, 85);
}

void LRelatedProgramsRetry::InitDialog()
{
    SetCaption("Optional Programs and Extras for Vorn DJ Software");
    AddStatic(kIdIntro, kIntro, 20, 16, 650, 72);
    AddCheckBox(kIdSelectAll, "Select all", 20, 100, 650, 18);
    int y = 138;
    for (int i = 0; kRelatedPrograms[i].name != nullptr && static_cast<int>(mOffered.size()) < kMaxRows; ++i) {
        if (LIsProgramInstalled(kRelatedPrograms[i].buildKey))
            continue;
        const int j = static_cast<int>(mOffered.size());
        AddCheckBox(kIdFirstBox + j, "", 20, y + 12, 20, 20);
        AddStaticBold(kIdFirstName + j, kRelatedPrograms[i].name, 60, y, 610);
        AddStatic(kIdFirstDescription + j, kRelatedPrograms[i].description, 60, y + 23, 610, 36);
        mOffered.push_back(i);
        y += 80;
    }
    if (mOffered.size() == 1)
        ShowControl(kIdSelectAll, false);
    AddHLine(kIdLine, 0, y - 14, 690);
    AddCancelButton("Ask Me Later", 20, y, 112);
    AddButton(kIdNoThanks, "No Thanks", false, 454, y, 104, 20);
    AddOkButton(566, y, 104);
    SetClientSizePixels(690, y + 32);
    EnableControls();
}

void LRelatedProgramsRetry::EnableControls()
{
    int ticked = 0;
    for (std::size_t j = 0; j < mOffered.size(); ++j)
        ticked += GetCheck(kIdFirstBox + static_cast<int>(j)) ? 1 : 0;
    SetCheck(kIdSelectAll, !mOffered.empty() && ticked == static_cast<int>(mOffered.size()));
    LWizardPage::EnableControlById(*this, kIdOk, ticked > 0);
    LWizardPage::EnableControlById(*this, kIdCancel, ticked == 0);
    LWizardPage::EnableControlById(*this, kIdNoThanks, ticked == 0);
}

void LRelatedProgramsRetry::Command(int id, int value)
{
    if (id == kIdSelectAll) {
        const bool all = GetCheck(kIdSelectAll);
        for (std::size_t j = 0; j < mOffered.size(); ++j)
            SetCheck(kIdFirstBox + static_cast<int>(j), all);
    } else if (id == kIdNoThanks) {
        bDeclined = true;
        LRelatedRunsAnswer(false);
        Close(kIdCancel);
        return;
    } else {
        LDialog::Command(id, value);
    }
    EnableControls();
}

bool LRelatedProgramsRetry::CmCancel()
{
    if (!bDeclined)
        LRelatedRunsAnswer(true);
    return true;
}

bool LRelatedProgramsRetry::CmOk()
{
    LRelatedRunsAnswer(false);
    for (std::size_t j = 0; j < mOffered.size(); ++j) {
        if (!GetCheck(kIdFirstBox + static_cast<int>(j)))
            continue;
        // A stop ends the whole run.
        if (gInstaller(*this, kRelatedPrograms[mOffered[j]].buildKey) == kProcessStopped)
            break;
    }
    return true;
}

void LRelatedProgramsOnMainWindowClose()
{
    if (!LRelatedRunsOnClose())
        return;
    LRelatedProgramsRetry offer;
    offer.Open();
}
