#pragma once
// The stock sound library window: the library's folders as a tree, the
// sounds of the selected folder in a list, previews played through the
// owner's preview player, and "Download" leaving a playable WAV whose path
// the owner receives.

#include "LDialog.h"
#include "LKeyHandler.h"

#include <map>
#include <string>

// Plays previews; the program gives the console's sound-clip player.
class LStockPreviewPlayer {
public:
    virtual ~LStockPreviewPlayer() = default;
    virtual bool StockPlay(const char* path) = 0;
    virtual void StockStop() = 0;
};

class LStockDialog : public LDialog, public LKeyHandler {
public:
    static constexpr int kIdTree = 105, kIdList = 106, kIdPlay = 108, kIdStop = 111, kIdDownload = 114,
                         kIdTime = 116, kIdName = 117, kIdFolderSelected = 107, kIdListMenu = 120,
                         kIdMenuDownload = 121;
    static constexpr int kColumnName = 0, kColumnDownloaded = 5;

    explicit LStockDialog(LStockPreviewPlayer* player) : pPlayer(player) { }

    // Runs the window over parent; result receives the downloaded WAV's
    // path, or stays empty. False when the library could not be loaded.
    bool Open(LWindow* parent, std::string& result);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override { return false; }
    void CmHelp() override { DisplayHelpPage("soundlibrary"); }
    void EnableControls() override;
    void Command(int id, int value) override;
    // Space plays the selected sound's preview.
    bool EvKeyDown(LKey key) override;

    void CmPlayPreview();
    void CmDownloadStockFile(bool closeAfter);
    // The library path of a tree item ("" for the root or none).
    std::string FolderOf(int item) const;
    // Loads a folder's index into the tree (its sub-folders) and the list.
    bool LoadFolder(int item);

    // Alerts go through here (tests record them instead).
    using AlertHook = void (*)(const char* caption, const char* text);
    static AlertHook SetAlertHook(AlertHook hook);

    bool bLoaded = false;
    int iRootItem = 0;

private:
    void Alert(const char* caption, const char* text);

    LStockPreviewPlayer* pPlayer;
    std::string* pResult = nullptr;
    std::map<int, std::string> mFolders; // tree item -> library path
    std::map<int, bool> mLoaded;
    bool bSelecting = false;
};

// Opens the window over parent with the player; the WAV path into result.
bool LStockDialogOpen(LWindow* parent, LStockPreviewPlayer* player, std::string& result);
