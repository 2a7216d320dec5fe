// What the audio library asks of the rest of the window when tracks are
// added, removed or cleared: the decks and their converters, Safe Live Mode,
// autoplay, the BPM queue and the window's timers. The window installs these
// when it is built, so the program and every test of it run the same answers.
#include "MainDialog.h"

#include <cstdlib>
#include <cstring>

#include "MainAutoplay.h"

#include "VLibraryDeckHooks.h"

#include "LUserSetting.h"

#include "DJConsole.h"
#include "FileConversion.h"
#include "LProcessBPMDetectionData.h"
#include "VBPMManager.h"

bool MainBackgroundScanOn()
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "BackgroundBPMScan", "", value);
    return std::strcmp(value, "0") != 0;
}

class MainWindowLibraryHooks : public VLibraryDeckHooks {
public:
    explicit MainWindowLibraryHooks(MainDialog& main) : m_main(main) { }

    bool IsDeckPlaying(int deck) override
    {
        return IsDeck(deck) && m_main.m_console->IsDeckPlaying(DJDeckPosition(deck));
    }
    bool IsDeckActionUnsafe(int deck) override
    {
        return IsDeck(deck) && m_main.m_commandState.safeLiveMode &&
               m_main.m_consoleStrip.IsDeckActionUnsafe(deck);
    }
    bool IsConvertingInDeck(int deck, int order) override { return m_main.IsConvertingInDeck(deck, order); }
    void ClearDeck(int deck) override
    {
        if (!IsDeck(deck))
            return;
        // The library already asked (and Safe Live Mode refused what it must).
        m_main.StopConverting(deck);
        m_main.m_console->CmDeckClear(DJDeckPosition(deck));
        m_main.CmDeckClearGUI(deck);
        m_main.m_commandState.loadedItem[deck] = -1;
    }
    void StopConverting(int deck) override
    {
        if (IsDeck(deck))
            m_main.StopConverting(deck);
    }
    void ShowSafeModeBubbleTip() override { m_main.m_consoleStrip.CmShowSafeModeBubbleTip(); }
    void ClearSyncDisplay() override
    {
        for (DJDeckPosition deck : { kDeckA, kDeckB }) {
            m_main.m_consoleStrip.GetSyncDisplay().Reset(deck);
            m_main.m_consoleStrip.GetSyncDisplay().EnableDeckTiming(deck, false);
        }
    }

    int AutoplayMode() override { return m_main.m_commandState.autoplayMode; }
    int AutoplayPrimaryDeck() override { return m_main.GetAutoplay().Primary(); }
    void AutoplaySkipPlayingDeck() override { m_main.CmAutoplaySkipPlayingDeck(false); }
    void SetAutoPlay(bool on) override
    {
        if (on || m_main.m_commandState.autoplayMode != 0)
            m_main.SetAutoPlay(on);
    }
    void RepairAutoplayAfterDelete() override { m_main.RepairAutoplayAfterDelete(); }
    void LibraryCountChanged(bool empty) override
    {
        m_main.m_libraryEmpty = empty;
        m_main.EnableControls();
    }

    // A track of the library without a tempo: into the background scan when
    // the user wants one. Neither its file nor the database is opened here
    // (a list of thousands is added on this thread): the worker takes a
    // stored result and passes over a file that must be converted first; the
    // workers start together once the loop is back.
    void QueueForBPM(const char* path) override
    {
        if (path == nullptr || !ScanOn())
            return;
        m_main.GetBPMQueue().QueueTrack(path, &m_main.GetLoadNotifyHandler(), MainDialog::kBPMPriorityLibrary);
        m_main.ScheduleBPMQueue(true);
    }
    void RemoveFromBPMQueue(const char* path) override
    {
        if (path != nullptr)
            m_main.GetBPMQueue().DeleteFromBPMQueue(path);
    }
    // The library's own scans; a deck's or a clip's track stays queued.
    void ClearBPMQueue() override
    {
        for (int priority : { MainDialog::kBPMPriorityLibrary, MainDialog::kBPMPriorityUser })
            m_main.GetBPMQueue().Clear(priority);
    }
    // A stored result fills the new item. While the background scan is on
    // the track is queued as QueueForBPM does and the stored result arrives
    // from a worker (an add of thousands of files never waits here for the
    // database a worker may hold); with the scan off it is looked up here.
    void UpdateWithStoredBPM(const char* path, LItemAttributes& attributes) override
    {
        if (path == nullptr)
            return;
        if (ScanOn()) {
            QueueForBPM(path);
            return;
        }
        if (!m_main.GetBPMQueue().DoesDataRecordExist(path))
            return;
        m_main.UpdateHashtableWithStoredBPM(path, attributes);
    }
    void StartBPMCalculation(std::size_t fromOrder) override { m_main.QueueTemposFrom(fromOrder); }

    void StartTimer(int id, unsigned ms) override { m_main.TimerSet(id, ms); }

private:
    static bool IsDeck(int deck) { return deck == 0 || deck == 1; }
    // The setting costs a look at the settings file: an add of thousands of
    // tracks reads it once.
    bool ScanOn() const { return m_main.m_import.bulk > 0 ? m_main.m_import.bulkScan : MainBackgroundScanOn(); }
    MainDialog& m_main;
};

void MainDialog::InitLibraryHooks()
{
    m_ownLibraryHooks = std::make_unique<MainWindowLibraryHooks>(*this);
    m_libraryHooks = m_ownLibraryHooks.get();
}

void MainDialog::SetLibraryDeckHooks(VLibraryDeckHooks* hooks)
{
    m_libraryHooks = hooks ? hooks : m_ownLibraryHooks.get();
}
