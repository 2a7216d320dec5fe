#pragma once
// The application's main window. Still empty: it answers the shell's questions
// and runs the background update that the audio library's list asks for.

#include "LAboutBox.h"
#include "LHelpLinks.h"
#include "LInfoBar.h"
#include "LMainWindow.h"
#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"
#include "LPlayList.h"
#include "LProcessInterface.h"
#include "VAudioLibraryGui.h"
#include "VLibraryDeckHooks.h"

#include <memory>
#include <string>
#include <vector>

class VBPMManager;

class MainDialog : public LMainWindow {
public:
    // The audio library's list asks for the background update while the
    // mouse is held in it.
    static constexpr int kCmdStartBackgroundUpdate = 1870;
    static constexpr int kCmdStopBackgroundUpdate = 1871;
    static constexpr int kCmdShowWelcome = 9601;
    // File > Raw Audio Format...: how headerless files (".raw", ".snd") are
    // read; loading onto a deck never asks.
    static constexpr int kCmdRawAudioFormat = 9602;
    static constexpr int kCmdHelpIndex = 9020;
    // The Help menu's pages of the maker and the update check.
    static constexpr int kCmdProductHomePage = 3333;
    static constexpr int kCmdSupportPage = 3336;
    static constexpr int kCmdMakerHomePage = 3339;
    static constexpr int kCmdCheckForNewVersion = 9405;
    // File > Edit BPM of a Track...: a track's tempo and first beat, typed,
    // tapped or detected, stored as the user's values in the BPM database.
    static constexpr int kCmdEditTrackBPM = 9603;
    // Help > About Vorn: the About box (modeless, one per main window).
    static constexpr int kCmdAboutBox = 9406;
    static constexpr const char* kWelcomeMessage =
        "Welcome to Vorn DJ: load a track onto a deck to start mixing.";

    MainDialog();
    ~MainDialog() override;

    // Until the full menu arrives: Quit, the Edit menu on the focused text
    // field, and the shell's Window and Help menus.
    void InitDialog() override;
    bool CmCancel() override { return true; }
    void CmSettings() override { }
    void Command(int id, int value) override;
    void CmHelp() override { DisplayHelpPage("index"); }
    void LayoutControls(int, int) override { }

    LInfoBar<LMainWindow>& GetInfoBar() { return m_infoBar; }

    const LHelpLinks& GetHelpLinks() const { return m_helpLinks; }
    LAboutBox& GetAboutBox() { return m_aboutBox; }

    // ---- Floating windows. Each pair (undock, dock) toggles: the panel
    // floats when its window is hidden or was never opened, docks otherwise.
    static constexpr int kCmdUndockLibrary = 1681;
    static constexpr int kCmdDockLibrary = 1682;
    static constexpr int kCmdUndockSamples = 1683;
    static constexpr int kCmdDockSamples = 1684;
    static constexpr int kCmdUndockEffects = 1685;
    static constexpr int kCmdDockEffects = 1686;
    void DestroyDialog() override;
    VFloatingPlaylistWindow& GetFloatingPlaylist() { return m_floatingPlaylist; }
    VFloatingEffectChainWindow& GetFloatingEffects() { return m_floatingEffects; }
    VFloatingSoundClipWindow& GetFloatingSamples() { return m_floatingSamples; }
    // ---- end of floating windows

    // ---- audio library: "library.xml" shown in the "Audio Library" tab
    // (tag 0) and in the floating library window. The tab's pane is made by
    // InitAudioLibraryPanel in the host the layout gives it.
    static constexpr int kAudioLibraryTabTag = 0;
    static constexpr int kTimerPlayCountRefused = 51;
    static constexpr unsigned kPlayCountRefusedMs = 100;
    static constexpr int kMaxPlayCount = 2147483646;
    static constexpr int kCmdRemoveFiles = 1406;
    static constexpr int kCmdClearFiles = 1407;
    static constexpr int kCmdEditComment = 1418;
    static constexpr int kCmdEditPlayCount = 1419;
    static constexpr int kCmdOpenTrackLocation = 1432;
    static constexpr int kCmdValidatePlaylist = 1862;
    LPlayList& GetAudioLibrary() { return m_audioLibrary; }
    VAudioLibraryGui& GetAudioLibraryGui() { return m_audioLibraryGui; }
    // The panel shown now: the floating window's while it is shown.
    VAudioLibraryGui& GetVisibleLibraryGui();
    bool InitAudioLibraryPanel(LWindow& host);
    void SetLibraryDeckHooks(VLibraryDeckHooks* hooks);
    // The messages of the library panels (14, 38, 39, 46, 64); false for
    // another id.
    bool HandleAudioLibraryMessage(int id, long a, long b);
    // "library.xml" in setting "LibraryPath" (default "Library" in the
    // user data folder).
    static std::string GetLibraryFilePath();
    void LoadDJLibrary(LProcessInterface& job);
    // False (and the old file kept) when the write failed or the library
    // was never read successfully; error says why.
    bool SaveDJLibrary(std::string* error = nullptr) const;
    bool IsAudioLibraryLoaded() const { return m_audioLibraryLoaded; }
    bool LoadPlayList(LProcessInterface& job, const char* path, bool alert);
    LProcessResult LoadPlayListItem(LProcessInterface& job, LPlayItem& item);
    bool IsFileDuplicate(const LPlayList& list, const char* path) const;
    int FindTrackInLibrary(const char* path, bool* matchedCachedCopy) const;
    void CheckPlaylistFilesValid(LPlayList& list);
    void CmSetTrackComment(int row, const char* text);
    void CmSetTrackPlaycount(int row, const char* text);
    void IncreasePlayCount(int row);
    void CmLVEditPlaycountWithDialog(VAudioLibraryGui& gui, int row);
    void CmLVEditCommentWithDialog(VAudioLibraryGui& gui, int row);
    void CmOpenTrackLocation();
    // Lets the user choose a new file for item (filter as the open dialog
    // takes it, null for all files); false when cancelled.
    bool ResolveFilePath(LPlayItem& item, const char* filter);
    void CmResolveSelectedFilePaths(LWindow& window, int listId, LPlayList& list, const char* filter);
    void RefreshAudioLibrary();
    void MoveAudioPlaylistItems(int from, int to);
    void CmAudioSortCompleted();
    // The selected rows' items of the visible panel, in row order.
    std::vector<LPlayItem*> GetSelectedLibraryItems();
    int GetSelectedLibraryCount();
    void CmRemoveSelectedPlaylistFiles();
    bool DeleteTrackFromIterator(LPlayItem*& item, bool& autoplayAffected);
    void UpdateAudioLibraryAfterDelete(bool selectLast, bool autoplayAffected);
    void CmClearFiles();
    void CmValidatePlaylist();
    int GetDeckRow(int deck) const { return deck == 0 || deck == 1 ? m_deckRow[deck] : -1; }
    void SetDeckRow(int deck, int row);

private:
    LPlayItem* LibraryItemOfRow(VAudioLibraryGui& gui, int row);
    bool IsLibraryOnScreen();
    void ShowAudioLibraryTab();
    LWindow* GetAlertParent();

    LPlayList m_audioLibrary;
    VAudioLibraryGui m_audioLibraryGui { VAudioLibraryGui::kDockedListId, VAudioLibraryGui::kDockedSection };
    bool m_audioLibraryLoaded = false;
    int m_deckRow[2] = { -1, -1 };
    VLibraryDeckHooks m_noLibraryHooks;
    VLibraryDeckHooks* m_libraryHooks = &m_noLibraryHooks;

public:
    // ---- end of audio library

protected:
    // The maker's close-time pages, survey and rating prompt, and the run count.
    void ExitBookkeeping() override;

private:
    void AddMakerMenuItems();

    LInfoBar<LMainWindow> m_infoBar;
    LHelpLinks m_helpLinks;
    void ToggleFloating(VFloatingWindow& window, const char* section, int dockCommand, int undockCommand,
                        const char* record);

    VFloatingPlaylistWindow m_floatingPlaylist;
    VFloatingEffectChainWindow m_floatingEffects;
    VFloatingSoundClipWindow m_floatingSamples;
    void CmEditTrackBPM();

    std::unique_ptr<VBPMManager> m_bpmQueue; // made on first use
    LAboutBox m_aboutBox;
};
