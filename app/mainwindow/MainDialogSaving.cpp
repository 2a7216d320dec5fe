// The audio library and the effect chains written soon after each change:
// one saver per file watches what the window holds once the file was read
// whole, and a file that cannot be written is told once in the window.
#include "MainDialog.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "MainFileSaver.h"

#include "VPrefsGeneralPage.h"

#include "LProcessInterfaceVoid.h"

#include "DJConsole.h"

#include "EffectChainFiles.h"

namespace {

constexpr const char* kLibraryWhat = "The audio library";
constexpr const char* kChainsWhat = "The effect chains";
// The info bar's one note for files that cannot be written.
constexpr const char* kSaveFailureCause = "save failure";
// One step of taking the library's state: items in blocks, until the block
// that passes the time a step may hold the main loop.
constexpr std::size_t kSnapshotBlockItems = 512;
constexpr auto kSnapshotStepTime = std::chrono::milliseconds(4);

// The same file by its real path (a link or "//" in a folder setting).
bool SameFile(const char* a, const char* b)
{
    char realA[PATH_MAX];
    char realB[PATH_MAX];
    return realpath(a, realA) != nullptr && realpath(b, realB) != nullptr && std::strcmp(realA, realB) == 0;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

MainSavingState::MainSavingState() = default;
MainSavingState::~MainSavingState() = default;

void MainDialog::InstallHeldFileTest()
{
    // Clear Cache asks this of every file it would delete.
    LGeneralPage::SetHeldFileTest([this](const char* path) {
        if (path == nullptr || m_audioLibrary.ContainsPath(path))
            return true;
        for (const LPlayItem* item = m_audioLibrary.GetFirst(); item != nullptr; item = item->next)
            if (std::strcmp(BaseName(item->GetPath()), BaseName(path)) == 0 && SameFile(item->GetPath(), path))
                return true;
        return false;
    });
}

void MainDialog::StartSavers()
{
    StopSavers();
    auto report = [this](const char* what) {
        return [this, what](bool ok, const std::string& error) { ShowSaveState(what, ok, error); };
    };
    if (m_loadedOk[MainLibraryStore::kAudioLibrary]) {
        MainFileSaver::Owner library;
        library.path = [] { return GetLibraryFilePath(); };
        // Taken only after a change, a few milliseconds at a time; the XML is
        // made on the saver's thread.
        library.changes = [this] { return m_audioLibrary.GetChangeCount(); };
        m_saving.libraryTaker = std::make_unique<LPlayListSnapshotTaker>(m_audioLibrary);
        library.stateStep = [this](std::string& state, bool first) {
            if (!m_audioLibraryLoaded)
                return MainFileSaver::StateStep::kNone;
            LPlayListSnapshotTaker& taker = *m_saving.libraryTaker;
            if (first)
                taker.Begin(state);
            const auto end = std::chrono::steady_clock::now() + kSnapshotStepTime;
            while (!taker.Step(state, kSnapshotBlockItems))
                if (std::chrono::steady_clock::now() >= end)
                    return MainFileSaver::StateStep::kMore;
            return MainFileSaver::StateStep::kWhole;
        };
        library.render = [](const std::string& state, std::string& bytes) {
            LProcessInterfaceVoid quiet;
            return LPlayList::MakeXmlTextFromSnapshot(quiet, state, bytes);
        };
        library.report = report(kLibraryWhat);
        m_saving.library = std::make_unique<MainFileSaver>(std::move(library));
        // The file holds the library as it was read; what changed since
        // (tags read meanwhile) is written at the first check.
        m_saving.library->Start(m_saving.libraryReadAt);
    }
    if (m_loadedOk[MainLibraryStore::kEffectChain]) {
        MainFileSaver::Owner deck;
        deck.path = [] { return EffectChainFilePath(); };
        deck.state = [this](std::string& bytes) { return m_effects.deckChain.SaveToBytes(bytes); };
        deck.report = report(kChainsWhat);
        m_saving.chain = std::make_unique<MainFileSaver>(std::move(deck));
        m_saving.chain->Start();
    }
    if (m_effects.masterChainReadWhole) {
        MainFileSaver::Owner master;
        master.path = [] { return MasterEffectChainFilePath(); };
        master.state = [this](std::string& bytes) {
            return m_effects.console != nullptr && BuildMasterFxChainFile(m_effects.console->GetMasterEffects(), bytes);
        };
        master.report = report(kChainsWhat);
        m_saving.masterChain = std::make_unique<MainFileSaver>(std::move(master));
        m_saving.masterChain->Start();
    }
}

void MainDialog::StopSavers()
{
    for (auto* saver : { &m_saving.chain, &m_saving.masterChain })
        if (*saver)
            (*saver)->Stop();
}

bool MainDialog::FinishLibrarySave()
{
    if (!m_saving.library || !m_librariesLoaded || !m_loadedOk[MainLibraryStore::kAudioLibrary])
        return false;
    m_saving.library->FinishSoon();
    m_saving.finishing = true;
    return true;
}

void MainDialog::EndLibrarySave()
{
    if (!m_saving.finishing)
        return;
    m_saving.finishing = false;
    // A change made while the window went is taken as well.
    m_saving.library->FinishSoon();
    std::string error;
    if (!m_saving.library->WaitFinished(error))
        SaveDJLibrary(); // tried once more here, kept for the next start when it fails
}

void MainDialog::LibraryChanged()
{
    if (m_saving.library && m_saving.library->IsRunning())
        m_saving.library->CheckSoon();
    else
        SaveDJLibrary();
}

void MainDialog::ShowSaveState(const char* what, bool ok, const std::string& error)
{
    if (m_destroyed)
        return;
    if (!ok) {
        // The reason last: the bar cuts a long path short. Not always the
        // folder is in the way (a link or a folder may stand at the file's
        // name), so the promise names the file.
        m_saving.failureText = std::string(what) +
                            " cannot be saved; your changes are kept and saved as soon as it can be written (" +
                            error + ").";
        TellInInfoBar(m_saving.failureText, kSaveFailureCause);
        return;
    }
    // Saved again: the failure's message goes.
    if (!m_saving.failureText.empty())
        m_notes.Withdraw(kSaveFailureCause);
    m_saving.failureText.clear();
}

MainFileSaver* MainDialog::GetFileSaver(int which)
{
    switch (which) {
    case MainLibraryStore::kAudioLibrary:
        return m_saving.library.get();
    case MainLibraryStore::kEffectChain:
        return m_saving.chain.get();
    default:
        return m_saving.masterChain.get();
    }
}
