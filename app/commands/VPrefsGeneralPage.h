#pragma once
// The General page of the preferences: the library folder, the converted-file
// cache (folder, low-space warning, clearing and opening it), the two
// crossfader timings, the background BPM scan, the deck reset on load, whether
// the maker's web site may be contacted, the audio editor that cached copies
// are opened in, and the reset of the warnings the user silenced. Clear Cache,
// Open Cache and Reset
// Warnings act at once; everything else is stored by OK.

#include "LPropertySheet.h"

#include <cstddef>
#include <functional>
#include <string>

class LGeneralPage : public LPropertyPage {
public:
    // Controls.
    static constexpr int kIdLibraryGroup = 16601, kIdLibraryLabel = 16603, kIdLibraryPath = 16604,
                         kIdLibraryBrowse = 16605;
    static constexpr int kIdCacheGroup = 16606, kIdCacheOn = 16607, kIdCacheLabel = 16610, kIdCachePath = 16611,
                         kIdCacheBrowse = 16612, kIdWarnDiskLow = 16614, kIdRemainMB = 16615, kIdRemainMBUnit = 16617,
                         kIdCacheLine = 16618, kIdClearCache = 16620, kIdOpenCache = 16621;
    // The audio editor's command ("AudioEditorCommand"; "%f" stands for the
    // file, empty: the desktop's program for WAV audio).
    static constexpr int kIdEditorLabel = 16642, kIdEditorCommand = 16643;
    static constexpr int kIdCrossfadeGroup = 16622, kIdCrossfadeTimeLabel = 16624, kIdCrossfadeTime = 16625,
                         kIdCrossfadeShiftLabel = 16628, kIdCrossfadeShift = 16629;
    static constexpr int kIdBPMGroup = 16631, kIdBPMScan = 16633;
    static constexpr int kIdDeckGroup = 16635, kIdResetDeck = 16636;
    static constexpr int kIdWarningsGroup = 16637, kIdWarningsText = 16638, kIdResetWarnings = 16639;
    static constexpr int kIdMakerGroup = 16640, kIdContactMaker = 16641;

    // Ranges of the number fields.
    static constexpr int kRemainMBMin = 1, kRemainMBMax = 50000, kRemainMBStep = 10, kRemainMBDefault = 100;
    static constexpr int kCrossfadeTimeMin = 2, kCrossfadeTimeMax = 300, kCrossfadeTimeDefault = 8;
    static constexpr int kCrossfadeShiftMin = 1, kCrossfadeShiftMax = 100, kCrossfadeShiftDefault = 2;

    static constexpr const char* kFolderErrorCaption = "Folder Error";
    static constexpr const char* kLibraryMissingFormat =
        "The folder %s does not exist. \nPlease check your library file path and try again.";
    static constexpr const char* kCacheMissingFormat =
        "The folder %s does not exist. \nPlease check your cache file path and try again.";
    static constexpr const char* kClearCacheCaption = "Warning";
    static constexpr const char* kClearCacheFormat =
        "This will permanently delete the cached CD folders and .wav files in the \"%s\" directory that no track "
        "in your library plays from. Do you wish to continue?";
    static constexpr const char* kNotDeletedCaption = "File(s) not deleted";

    explicit LGeneralPage(bool& libraryChanged) : bLibraryChanged(libraryChanged) { }

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("general"); }
    void EnableControls() override;
    void Command(int id, int value) override;

    // Deletes what the program made in the cache folder ("CachePath"): its
    // converted copies and, with includeCDFolders, the CD-import folders.
    // False only when the user declined the question.
    // A file the audio library holds as a track's own file is never deleted.
    // Asked, it ends with one box saying what was deleted, what was kept and
    // why; otherwise only what could not be deleted is told.
    bool CmClearCache(LWindow* parent, bool ask, bool includeCDFolders);
    // Whether the audio library holds path as a track's own file; the main
    // window answers from its library (none held until it does).
    using HeldFileTest = std::function<bool(const char* path)>;
    static void SetHeldFileTest(HeldFileTest test);
    // Writes every warning setting back to "show it".
    static void CmResetWarnings();
    // Shows the folder typed in the cache field in the file manager.
    void CmOpenCache();

    // The names the program gives what it puts in the cache: converted copies
    // ("<name>-<16 hex digits>.wav") and CD-import folders
    // ("AudioCD YYYY-MM-DD HH-MM-SS") holding "Track%02d.wav" files.
    static bool IsCachedCopyName(const char* name);
    static bool IsCDImportFolderName(const char* name);
    static bool IsCDTrackName(const char* name);

    // The counts of the last Clear Cache that could not be deleted.
    size_t filesNotDeleted = 0;
    size_t foldersNotDeleted = 0;

private:
    void BrowseInto(int field, const char* title, const char* setting, const std::string& defaultFolder);
    bool& bLibraryChanged;
};

// The page's layout (client area 738 x 592).
void DlgGendlgGENERAL(LDialog& dialog, int x, int y, bool withButtons);
