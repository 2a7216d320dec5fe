#pragma once
// The stock sound library window: the library's folders as a tree, the
// sounds of the selected folder in a list, previews played through the
// owner's preview player with their time and level, and "Download" leaving a
// playable WAV whose path the owner receives. Resizable; its size is kept.

#include "LCoolButtonContainer.h"
#include "LDBDisplayHorizontal.h"
#include "LFrameWindow.h"
#include "LStockPreviewPlayer.h"

#include <map>
#include <string>

// Told of every WAV file a download leaves.
class LStockDialogNotify {
public:
    virtual ~LStockDialogNotify() = default;
    virtual void sdntfDownloaded(const char* path) = 0;
};

class LStockDialog : public LResizableDialog, public LCoolButtonContainer, public LSoundPlayerNotify {
public:
    static constexpr int kIdTree = 105, kIdList = 106, kIdFolderSelected = 107, kIdPlay = 108, kIdStop = 111,
                         kIdDownload = 114, kIdGroup = 115, kIdTime = 116, kIdName = 117, kIdMeter = 118,
                         kIdListSelection = 119, kIdListMenu = 120, kIdMenuDownload = 121;
    static constexpr int kColumnName = 0, kColumnDownloaded = 5;
    // Sizes in dialog units: the first one and the smallest.
    static constexpr int kWidthUnits = 100, kHeightUnits = 31, kMinWidthUnits = 82, kMinHeightUnits = 10;
    static constexpr const char* kSettingsName = "StockDialog";

    explicit LStockDialog(LStockPreviewPlayer* player) : pPlayer(player) { }
    ~LStockDialog() override;

    // Runs the window over parent; result receives the last downloaded WAV's
    // path, or stays empty. False when the library could not be loaded.
    bool Open(LWindow* parent, std::string& result, LStockDialogNotify* notify = nullptr);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override { return false; }
    void CmHelp() override { DisplayHelpPage("soundlibrary"); }
    void EnableControls() override;
    void Command(int id, int value) override;
    // Space plays the selected sound's preview.
    bool EvKeyDown(LKey key) override;
    void LayoutControls(int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

    void spntfTime(LSoundTime time, long value) override;
    void spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long value) override;
    void spntfStop(long value) override;

    // Every control at its place for a client area of width by height.
    void PlaceControls(int width, int height);
    void CmPlayPreview();
    // The most a row's sound (or preview) may download, from its listed size.
    uint64_t ListedMaxBytes(int row) const;
    void CmDownloadStockFile(bool closeAfter);
    // The library path of a tree item ("" for the root or none).
    std::string FolderOf(int item) const;
    // Loads a folder's index into the tree (its sub-folders) and the list.
    bool LoadFolder(int item);

    // Multiple downloads: the window stays open after each one, the owner's
    // result stays empty and every WAV downloaded joins a comma-separated
    // list (the notification object hears of each one too).
    void SetMultipleDownload(bool on) { bMultipleDownload = on; }
    const std::string& GetDownloadedList() const { return mDownloaded; }

    LDBDisplayHorizontal& GetMeter() { return mMeter; }

    // Alerts go through here (tests record them instead).
    using AlertHook = void (*)(const char* caption, const char* text);
    static AlertHook SetAlertHook(AlertHook hook);

    bool bLoaded = false;
    int iRootItem = 0;

private:
    void Alert(const char* caption, const char* text);
    void ShowSilence();
    void StopPreview();

    LStockPreviewPlayer* pPlayer;
    LStockDialogNotify* pNotify = nullptr;
    std::string* pResult = nullptr;
    LDBDisplayHorizontal mMeter;
    bool bMeterAttached = false;
    bool bPlayerTaken = false;
    bool bMultipleDownload = false;
    std::string mDownloaded;
    std::map<int, std::string> mFolders; // tree item -> library path
    bool bSelecting = false;
};

// Opens the window over parent with the player; the WAV path into result.
bool LStockDialogOpen(LWindow* parent, LStockPreviewPlayer* player, std::string& result);
