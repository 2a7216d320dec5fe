#include "MainSettingsProblems.h"

#include <atomic>
#include <utility>

#include "LAppFolder.h"
#include "LFile.h"
#include "LSettingsProblem.h"
#include "LXMLDocument.h"
#include "LXMLSetting.h"
#include "LTLSSession.h"
#include "LRealtime.h"
#include "LThread.h"

#include "LImageLoaders.h"

#include "LWindow.h"

#include "OnDemandLibrary.h"

namespace {

// The window that shows the problems; one main window at a time.
std::atomic<MainSettingsProblems*> gActive {nullptr};

// Without its resources the window shows blank buttons; the user is told
// which folder to put back.
std::string MissingResourcesText()
{
    return "Vorn DJ cannot find its artwork and help pages in the folder \"" + LGetExpectedApplicationResourcesFolder() +
           "\", so buttons show no pictures. Install Vorn DJ again to put them back; your library and settings "
           "are kept apart and are not affected.";
}

void CheckSharedSettings()
{
    // Nothing may read the shared settings in a whole session (they hold the
    // components' versions and the distributor's name), so a damaged file
    // would be kept without a word: it is looked at once at the start.
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    LXMLDocument document;
    int error = 0;
    const LSettingsFileState state = LXMLSettingsLoad(path, document, &error);
    if (state != LSettingsFileState::Loaded && state != LSettingsFileState::Missing)
        LSettingsReportUnusable(path, state, error);
}

} // namespace

class MainSettingsProblems::Record : public LThreadRunOnMainThreadData {
public:
    explicit Record(const char* text) : m_text(text) { }
    void MainThreadFunction() override
    {
        if (MainSettingsProblems* active = gActive.load())
            active->Show(m_text);
    }

private:
    std::string m_text;
};

MainSettingsProblems::~MainSettingsProblems()
{
    if (gActive.load() != this)
        return;
    LSettingsSetProblemReporter(nullptr);
    platform::SetOnDemandFailureHandler(nullptr);
    LSetRealtimeRefusalReporter(nullptr);
    gActive = nullptr;
}

void MainSettingsProblems::Start(const LWindow& window, std::function<void(const std::string& text)> tell)
{
    m_window = &window;
    m_tell = std::move(tell);
    gActive = this;
    LSettingsSetProblemReporter(&MainSettingsProblems::Report);
    platform::SetOnDemandFailureHandler([](const std::string& text) { Report(text.c_str()); });
    LSetRealtimeRefusalReporter(&MainSettingsProblems::ReportRealtimeRefusal);
    if (!LHasApplicationResources())
        Show(MissingResourcesText());
    ShowMissingPieces();
    CheckSharedSettings();
}


void MainSettingsProblems::ShowMissingPieces()
{
    // Pieces of the system the window and https rely on, on one line.
    std::string text;
    for (const std::string& problem : { LSvgLoaderProblem(), LTLSTrustStoreProblem() }) {
        if (!problem.empty())
            text += (text.empty() ? "" : "; ") + problem;
    }
    if (!text.empty())
        Show(text);
}

void MainSettingsProblems::Report(const char* text)
{
    MainSettingsProblems* active = gActive.load();
    if (!active)
        return;
    if (LIsMainThread())
        active->Show(text);
    else
        active->m_channel.RunOnMainThread(new Record(text));
}

void MainSettingsProblems::ReportRealtimeRefusal()
{
    // Taken here, so that a play that starts later does not tell it again.
    if (LTakeRealtimeRefusal())
        Report(kRealtimeRefusedText);
}

void MainSettingsProblems::Show(const std::string& text)
{
    m_shown.push_back(text);
    if (m_window && m_window->HasWindow() && m_tell)
        m_tell(text);
}
