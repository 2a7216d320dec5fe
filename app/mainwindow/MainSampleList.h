#pragma once
// The sample list of the main window: the "samplelibrary.xml" file (its
// layout in SampleListFile.h) written after every change, the
// ways files become sound clips (files, folders, sample lists, drops, saved
// deck loops, library rows dragged onto the pads) and the pad commands
// (rename, search; the pads' play, stop, loop, volume, sync and pitch lock
// and clearing the list are the samples feature's).
// Main thread only; the console owns the clips.

#include <functional>
#include <string>
#include <vector>

#include "MainDeckControls.h"
#include "MainTrackLoading.h"
#include "SampleListFile.h"
#include "Samples.h"

#include "LProcessInterface.h"

#include "LTimerHandler.h"

#include "MainShellPorts.h"

class DJConsole;
class InfoBarQueue;
class LWindow;
class SoundClip;
class SoundClipList;
class VFloatingSoundClipWindow;
class VSoundClipGUI;
class VSoundClipBottomPanel;
struct LDroppedFileData;


class MainSampleList : public MainClipAdder,
                       public MainDeckClipTarget,
                       public MainLibraryDropTarget,
                       public LTimerHandler {
public:
    // A dragged volume slider sends a stream of changes: the list is written
    // once it rests.
    static constexpr int kTimerSave = 1;
    static constexpr unsigned kSaveDelayMs = 500;

    // The pads docked in the window and in their floating window; window:
    // the dialogs' parent while the pads are docked.
    struct Panels {
        VSoundClipGUI& docked;
        VSoundClipBottomPanel& dockedStrip;
        VFloatingSoundClipWindow& floating;
        LWindow& window;
    };
    MainSampleList(ShellStatus& status, ShellMenus& menus, ShellTabs& tabs, ShellClipTempos& tempos,
                   DJConsole& console, InfoBarQueue& infoRows, const Panels& panels)
        : m_status(status),
          m_menus(menus),
          m_tabs(tabs),
          m_tempos(tempos),
          m_console(console),
          m_infoRows(infoRows),
          m_panels(panels)
    {
    }

    // ---- the list file
    std::string GetSampleLibraryPath() const;
    // Start-up load; false when the file is there but damaged: it is then
    // never written over in this run.
    bool LoadSoundClipLibrary(LProcessInterface& job);
    // Writes the list now (after each change and at quit); failures show on
    // the info bar. False when nothing was written.
    bool SaveSoundClipLibrary();
    void ScheduleSave() { TimerSet(kTimerSave, kSaveDelayMs); }
    void EvTimer(int id) override;
    bool IsWritable() const { return m_writable; }
    // Reads a sample list XML file into the console; false when damaged or
    // without a "samplelist" element (told to the user).
    bool LoadSoundClipXml(const char* path, int& count, LProcessInterface* job, bool atStartUp = false);

    // ---- adding
    void AddClip(SoundClip* clip);
    LProcessResult AddClip(LProcessInterface& job, const char* path);
    bool AddClip(const char* path) override;
    void CmSetClipName(const char* path, const char* name) override;
    void EvFilesDroppedOnSoundCliplist(LDroppedFileData& files) override;
    LProcessResult LoadClipPlaylist(LProcessInterface& job, const char* path, int& count);
    void LoadClipPlaylist(const char* path);
    void CmBrowseAddClip();
    void CmLoadSoundClipFolder();
    void CmSCImport();
    void CmSCExport();
    // The clips as a sample list (".xml") or a playlist of their paths
    // (".pls", ".m3u", ".wpl"); false with the reason otherwise.
    bool ExportSampleList(const char* path, std::string& error) const;
    bool LimitReached();
    void ShowInvalidExtensionAlert();
    int ClipCount() const;
    // The clip's path, or its cached copy's, is listed already.
    bool IsDuplicate(const char* path) const;

    // ---- pad commands
    void djcntfSoundClipStop(unsigned long id);
    void RefreshClipList();
    void EvClipGUIUpdate();
    void EvClipBottomPanelGUIUpdate();
    void UpdateSoundClipTooltips();
    void EvClipSearchTextChange();
    // The clip of the first selected pad of the visible list, or null.
    SoundClip* SelectedClip() const;
    // The same when its file is there; else null, and info-bar message 9
    // when a clip was selected.
    SoundClip* SelectedExistingClip();

    VSoundClipGUI& VisiblePads() const;
    VSoundClipBottomPanel& VisibleBottomPanel() const;
    LWindow* DialogParent() const;
    void ShowSamplesTab();
    void ClearSampleSearch();
    short Alert(const char* text, const char* caption, short type, const char* first = nullptr,
                const char* second = nullptr);

private:
    // What every add command does afterwards: tell duplicates and refused
    // files, show all pads again and write the list.
    void AfterClipsAdded(bool duplicate, bool invalidExtension);
    bool IsSamplesFloating() const;
    void OfferToBPMQueue(SoundClip& clip, const char* givenPath);

    ShellStatus& m_status;
    ShellMenus& m_menus;
    ShellTabs& m_tabs;
    ShellClipTempos& m_tempos;
    DJConsole& m_console;
    InfoBarQueue& m_infoRows;
    Panels m_panels;
    bool m_writable = true;
    std::string m_lastWriteError;
};
