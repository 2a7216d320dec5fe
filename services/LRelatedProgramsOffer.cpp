#include "LRelatedProgramsOffer.h"

#include "LControlFlags.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "LRelatedProgramsWizard.h"
#include "LWizardPage.h"

#include <cstdint>

namespace {

constexpr const char* kIntro = "These options are not required for Vorn to function. They are optional extras that may "
                               "complement Vorn and provide additional functionality.\n\nSelect the tools you might "
                               "like to use:";

} // namespace

bool LRelatedProgramsRetry::Open()
{
    return OpenBlankNonResizable(nullptr, 345, 85);
}

void LRelatedProgramsRetry::InitDialog()
{
    SetCaption("Optional Programs and Extras for Vorn DJ");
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
    // Only this offer's ticks: a mask left by an earlier menu run installs nothing more.
    uint32_t ticked = 0;
    for (std::size_t j = 0; j < mOffered.size(); ++j)
        if (GetCheck(kIdFirstBox + static_cast<int>(j)))
            ticked |= 1u << mOffered[j];
    if (ticked == 0)
        return true;
    // The wizard's install page: one progress for the run, and a failed
    // download asks "Try Again" or "Skip" once.
    LRelatedInstallProgressPage::uBitmapProgToInstall = ticked;
    LRelatedRunInstallWizard(this);
    return true;
}

void LRelatedProgramsOnMainWindowClose()
{
    if (!LRelatedRunsOnClose())
        return;
    LRelatedProgramsRetry offer;
    offer.Open();
}
