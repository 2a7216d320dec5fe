#include "LRelatedProgramsWizard.h"

#include "LAlert.h"
#include "LFile.h"
#include "LMakerServices.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "LWizard.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kCaption = "Optional Programs and Extras";
constexpr const char* kChoiceSubtitle = "Optional useful programs and utilities";
constexpr const char* kInstallTitle = "Installing Related Programs";
constexpr const char* kInstallSubtitle =
    "Please wait while setup installs the selected related programs on your computer.";
constexpr const char* kIntro =
    "These options are not required for Vorn DJ to function. They are optional extras that may complement Vorn DJ "
    "and provide additional functionality.\n\nSelect the tools you might like to use:";
constexpr const char* kFailureCaption = "Component Download Failure";
constexpr const char* kFailureText = "Automatic download of the install-on-demand component \"%s\" failed.\r\nThis might be "
                                     "caused by your firewall being set to block automatic connections.";
constexpr const char* kWhatToDoText =
    "\n\nCheck the internet connection and choose Try Again, or choose Open Website to download it yourself. "
    "Skip goes on without it.";
constexpr unsigned kAfterInstallWaitMs = 1500;
// The generated install layout: three status lines 26 pixels apart, then the bar.
constexpr int kInstallLeft = 36, kInstallTop = 31, kInstallWidth = 612;
constexpr int kInstallPageWidthUnits = 342, kInstallPageHeightUnits = 73;

int InstallFromServers(LProcessInterface& job, const char* buildKey)
{
    LDownloadAndInstallApplication data;
    data.key = buildKey;
    return Process(job, data);
}

LRelatedInstallProgressPage::Installer gInstaller = InstallFromServers;

std::string FailureText(const char* name)
{
    const int size = std::snprintf(nullptr, 0, kFailureText, name);
    std::string text(std::size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, kFailureText, name);
    return text;
}

// The program's page on the maker's web site ("+folder": the second site).
void OpenManualDownloadPage(const char* folder)
{
    if (folder == nullptr)
        return;
    const bool second = folder[0] == '+';
    char host[kMaxPathBytes] = "";
    if (!LMakerServiceGetHost(second ? LMakerService::SecondWebSite : LMakerService::WebSite, host) || !host[0])
        return;
    std::string page = host;
    while (!page.empty() && page.back() == '/')
        page.pop_back();
    LMakerOpenPage((page + "/" + (second ? folder + 1 : folder)).c_str());
}

// Pane pixels of a point given in the wizard window's pixels.
int PaneY(int windowY)
{
    return windowY - LWizardPage::kPaneTopPixels;
}

} // namespace

uint32_t LRelatedInstallProgressPage::uBitmapProgToInstall = 0;

int LRelatedProgramsPage::NumberRelatedItems()
{
    return LRelatedNumberNotInstalled();
}

void LRelatedProgramsPage::InitDialog()
{
    LRectangle client;
    GetClientRect(client);
    const int width = (client.right - client.left) & ~1;
    AddStatic(kIdIntro, kIntro, 44, PaneY(74), width - 58, 64);
    AddCheckBox(kIdSelectAll, "Select all", 44, PaneY(152), width - 58, 20);
    mOffered.clear();
    for (int i = 0; kRelatedPrograms[i].name != nullptr && int(mOffered.size()) < kMaxRows; ++i) {
        if (LIsProgramInstalled(kRelatedPrograms[i].buildKey))
            continue;
        const int j = int(mOffered.size());
        AddCheckBox(kIdFirstBox + j, "", 44, PaneY(186 + 74 * j), 20, 20); // the toolkit needs 20 pixels
        AddStaticBold(kIdFirstName + j, kRelatedPrograms[i].name, 72, PaneY(176 + 74 * j), width - 86);
        AddStatic(kIdFirstDescription + j, kRelatedPrograms[i].description, 72, PaneY(200 + 74 * j), width - 86, 32);
        mOffered.push_back(i);
    }
    if (mOffered.size() == 1)
        ShowControl(kIdSelectAll, false);
    EnableControls();
}

void LRelatedProgramsPage::EnableControls()
{
    int ticked = 0;
    for (std::size_t j = 0; j < mOffered.size(); ++j)
        ticked += GetCheck(kIdFirstBox + int(j)) ? 1 : 0;
    SetCheck(kIdSelectAll, !mOffered.empty() && ticked == int(mOffered.size()));
    if (LWizard* wizard = GetWizard()) {
        EnableControlById(*wizard, LWizard::kIdBack, wizard->GetCurrentPage() > 0);
        EnableControlById(*wizard, LWizard::kIdNext, ticked > 0);
    }
}

void LRelatedProgramsPage::Command(int id, int value)
{
    if (id == kIdSelectAll) {
        const bool all = GetCheck(kIdSelectAll);
        for (std::size_t j = 0; j < mOffered.size(); ++j)
            SetCheck(kIdFirstBox + int(j), all);
    } else {
        LWizardPage::Command(id, value);
    }
    EnableControls();
}

bool LRelatedProgramsPage::CmOk()
{
    LRelatedRunsAnswer(false);
    for (std::size_t j = 0; j < mOffered.size(); ++j)
        if (GetCheck(kIdFirstBox + int(j)))
            LRelatedInstallProgressPage::uBitmapProgToInstall |= 1u << mOffered[j];
    return true;
}

LRelatedInstallProgressPage::Installer LRelatedInstallProgressPage::SetInstaller(Installer installer)
{
    Installer old = gInstaller;
    gInstaller = installer != nullptr ? installer : InstallFromServers;
    return old;
}

void LRelatedInstallProgressPage::SetError(const char* text)
{
    mLastError = text != nullptr ? text : "";
}

void LRelatedInstallProgressPage::InitDialog()
{
    AddStatusLinesAndProgress(kInstallLeft, kInstallTop, kInstallWidth);
    LWizardProcessBase::InitDialog();
}

void LRelatedInstallProgressPage::Start()
{
    LWizard* wizard = GetWizard();
    if (wizard != nullptr) {
        EnableControlById(*wizard, LWizard::kIdNext, false);
        EnableControlById(*wizard, LWizard::kIdBack, false);
    }
    iInstalled = 0;
    bManualPageOpened = false;
    // One box per run, at the first failure, saying what failed, why, and
    // what the user can do; its answer holds for every later failure.
    enum { kNotAsked, kTryAgain, kWebsite, kSkip } retry = kNotAsked;
    for (int i = 0; kRelatedPrograms[i].name != nullptr && i < 32; ++i) {
        if (!(uBitmapProgToInstall & (1u << i)))
            continue;
        const LRelatedProgram& program = kRelatedPrograms[i];
        SetStatus("Download install-on-demand", 0);
        SetStatus(program.buildKey, 1);
        mLastError.clear();
        int result = LIsProgramInstalled(program.buildKey) ? int(kProcessDone) : gInstaller(*this, program.buildKey);
        if (result == kProcessFailed && retry == kNotAsked) {
            std::string text = FailureText(program.name);
            if (!mLastError.empty())
                text += "\n\n" + mLastError;
            text += kWhatToDoText;
            LAlert alert(wizard, text.c_str(), kFailureCaption);
            alert.type = LAlert::kStop;
            std::snprintf(alert.buttonText[0], LAlert::kTextBytes, "%s", "Try Again");
            std::snprintf(alert.buttonText[1], LAlert::kTextBytes, "%s", "Open Website");
            std::snprintf(alert.buttonText[2], LAlert::kTextBytes, "%s", "Skip");
            const short answer = alert._Run();
            retry = answer == 1 ? kTryAgain : answer == 2 ? kWebsite : kSkip;
            if (retry == kWebsite) {
                bManualPageOpened = true;
                OpenManualDownloadPage(program.webFolder);
            }
        }
        if (result == kProcessFailed && retry == kTryAgain && !IsToStop())
            result = gInstaller(*this, program.buildKey);
        if (result == kProcessStopped || IsToStop())
            break;
        if (result == kProcessDone) {
            ++iInstalled;
            continue;
        }
        SetStatus(mLastError.empty() ? "The download failed." : mLastError.c_str(), 2);
    }
    if (iInstalled > 0 && !IsToStop())
        ProcessWait(kAfterInstallWaitMs);
    if (wizard != nullptr && !IsToStop()) {
        EnableControlById(*wizard, LWizard::kIdBack, wizard->GetCurrentPage() > 0);
        EnableControlById(*wizard, LWizard::kIdNext, true);
        wizard->NextOrFinish();
    }
}

void LRelatedOpenInstallRelatedProgramsDialog(LWindow* parent)
{
    if (LRelatedProgramsPage::NumberRelatedItems() == 0)
        return;
    LRelatedInstallProgressPage::uBitmapProgToInstall = 0;
    LWizard wizard;
    LRelatedProgramsPage choice;
    LRelatedInstallProgressPage install;
    const int heightUnits = LRelatedProgramsPage::NumberRelatedItems() >= 4 ? 202 : 176;
    wizard.AddPage(choice, kCaption, kChoiceSubtitle, 325, heightUnits);
    wizard.AddPage(install, kInstallTitle, kInstallSubtitle, kInstallPageWidthUnits, kInstallPageHeightUnits);
    wizard.Open(parent, kCaption);
}

void LRelatedRunInstallWizard(LWindow* parent)
{
    LWizard wizard;
    LRelatedInstallProgressPage install;
    wizard.AddPage(install, kInstallTitle, kInstallSubtitle, kInstallPageWidthUnits, kInstallPageHeightUnits);
    wizard.Open(parent, kCaption);
}
