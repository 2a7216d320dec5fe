#include "LStockDialog.h"

#include "LAlert.h"
#include "LControlFlags.h"
#include "LFile.h"
#include "LListView.h"
#include "LMenu.h"
#include "LProgressDialog.h"
#include "LStockLibrary.h"
#include "LUserSetting.h"
#include "LWizardPage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kSection = "StockDialog";
constexpr int kWidth = 900, kHeight = 560;

const LVColDynamicGlobal kColumns[] = {
    {"Name", 33, 0, false},      {"Length", 8, 0, false},    {"Size (MB)", 9, 0, false},
    {"Composer", 12, 0, false},  {"Publisher", 12, 0, false}, {"Downloaded", 12, 0, false},
    {nullptr, 0, 0, false},
};

LStockDialog::AlertHook gAlertHook = nullptr;

std::string Setting(const char* name, const char* def)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSection, name, def, value);
    return value;
}

// The folder-loading job: the index of one folder, fetched when missing.
struct LStockIndexJob {
    std::string folder; // "" for the root
    LStockIndex index;
    std::string error;
};

} // namespace

int Process(LProcessInterface& job, LStockIndexJob& data)
{
    job.SetStatus("Connecting to Server...", 0);
    if (!LStockDownloadRootIndex(job, false)) {
        data.error = "connect";
        return kProcessFailed;
    }
    if (!data.folder.empty() && !LStockDownloadFolderIndex(job, data.folder))
        return job.IsToStop() ? kProcessStopped : kProcessFailed;
    const std::string path = data.folder.empty() ? LStockCachePath(LStockFile::RootIndex)
                                                 : LStockCachePath(LStockFile::FolderIndex, data.folder);
    return LStockReadIndex(path, data.index, data.error) ? kProcessDone : kProcessFailed;
}

LStockDialog::AlertHook LStockDialog::SetAlertHook(AlertHook hook)
{
    AlertHook old = gAlertHook;
    gAlertHook = hook;
    return old;
}

void LStockDialog::Alert(const char* caption, const char* text)
{
    if (gAlertHook != nullptr) {
        gAlertHook(caption, text);
        return;
    }
    LAlert alert(this, text, caption);
    alert.type = LAlert::kStop;
    alert._Run();
}

bool LStockDialog::Open(LWindow* parent, std::string& result)
{
    result.clear();
    pResult = &result;
    OpenModal(parent, kWidth, kHeight);
    pResult = nullptr;
    return bLoaded;
}

void LStockDialog::InitDialog()
{
    SetCaption("Vorn Sound Library");
    const int l = kWidth / 3;
    AddTreeView(kIdTree, 0, 0, l, kHeight, LTreeFlags{});
    TVInit(kIdTree);
    HandleControlEvent(LFourChar("TVsc"), kIdTree, kIdFolderSelected);
    LListFlags listFlags;
    listFlags.sortable = 1;
    AddList(kIdList, l, 0, kWidth - l, kHeight - 90, listFlags);
    LVInit(kIdList, kColumns, nullptr);
    LVSetStyleDefaultText(kIdList, "Select the sounds you want and press download.");
    HandleControlEvent(LFourChar("LVdc"), kIdList, kIdPlay);
    HandleControlRightClick(kIdList, kIdListMenu);
    AddStatic(kIdName, "", l + 16, kHeight - 70, kWidth - l - 180, 18);
    AddButton(kIdPlay, "Play", false, l + 16, kHeight - 44, 70, 28);
    AddButton(kIdStop, "Stop", false, l + 94, kHeight - 44, 70, 28);
    AddStatic(kIdTime, "0:00:00.0", l + 180, kHeight - 40, 90, 18);
    AddButton(kIdDownload, "Download", false, kWidth - 144, kHeight - 76, 128, 60);
    AddCancelButton("Close", kWidth - 290, kHeight - 44, 120);

    InitKeyHandler(*this);
    iRootItem = TVAddItem(kIdTree, "Sounds", 0, 0, 0, 0);
    mFolders[iRootItem] = "";
    if (!LoadFolder(iRootItem)) {
        PostCommand(kIdCancel);
        return;
    }
    bLoaded = true;
    // The folder and selection of the last visit ("music", "classic" at first).
    const std::string folder = Setting("CurrentFolder", "music");
    const std::string selection = Setting("CurrentSelection", "classic");
    auto childNamed = [&](int parent, const std::string& name) {
        for (const auto& [item, path] : mFolders) {
            char text[260];
            if (item != parent && TVGetParent(kIdTree, item) == parent && TVGetText(kIdTree, item, text) != nullptr &&
                name == text)
                return item;
        }
        return 0;
    };
    int selected = iRootItem;
    if (const int f = childNamed(iRootItem, folder)) {
        selected = f;
        LoadFolder(f);
        if (!selection.empty())
            if (const int s = childNamed(f, selection)) {
                selected = s;
                LoadFolder(s);
            }
    }
    bSelecting = true;
    TVSelectItem(kIdTree, selected);
    bSelecting = false;
    const std::string index = Setting("CurIndex", "0");
    const int row = index.empty() ? 0 : std::atoi(index.c_str());
    if (row >= 0 && row < LVGetCount(kIdList))
        LVSetCurSel(kIdList, row);
    EnableControls();
}

std::string LStockDialog::FolderOf(int item) const
{
    const auto it = mFolders.find(item);
    return it == mFolders.end() ? std::string() : it->second;
}

bool LStockDialog::LoadFolder(int item)
{
    LVClear(kIdList);
    SetText(kIdTime, "0:00:00.0");
    SetText(kIdName, "");
    const auto known = mFolders.find(item);
    if (known == mFolders.end())
        return false;
    // A folder with sub-folders lists no sounds; one loaded before is not
    // fetched again for its tree.
    if (TVGetFirstChild(kIdTree, item) != 0)
        return true;
    LStockIndexJob data;
    data.folder = known->second;
    LProcessDialog<LStockIndexJob> progress("Loading Sounds", data);
    progress.Open(this);
    if (progress.result != kProcessDone) {
        if (data.error == "connect")
            Alert("Connection Failure", "Could not connect to server. Please check your internet connection and try again.");
        return false;
    }
    for (const std::string& name : data.index.folders) {
        const int child = TVAddItem(kIdTree, name.c_str(), 0, 0, 0, item);
        mFolders[child] = data.folder.empty() ? name : data.folder + "/" + name;
    }
    const std::string cache = LStockCacheFolder();
    for (const LStockSound& s : data.index.sounds) {
        const int row = LVAddString(kIdList, s.name.c_str());
        LVSetColumnString(kIdList, row, 1, s.length.c_str());
        LVSetColumnString(kIdList, row, 2, s.size.c_str());
        LVSetColumnString(kIdList, row, 3, s.composer.c_str());
        LVSetColumnString(kIdList, row, 4, s.publisher.c_str());
        const std::string ns = LStockCachePathIn(cache, LStockFile::Sound, data.folder, s.name);
        LVSetColumnString(kIdList, row, kColumnDownloaded, !ns.empty() && LFile::Exists(ns.c_str()) ? "Downloaded" : "");
    }
    return true;
}

void LStockDialog::EnableControls()
{
    const int count = LVGetCount(kIdList);
    const int selected = count > 0 ? LVGetSelCount(kIdList) : 0;
    LWizardPage::EnableControlById(*this, kIdPlay, selected == 1);
    LWizardPage::EnableControlById(*this, kIdStop, selected == 1);
    LWizardPage::EnableControlById(*this, kIdDownload, selected >= 1);
}

void LStockDialog::Command(int id, int value)
{
    switch (id) {
    case kIdFolderSelected:
        if (!bSelecting)
            LoadFolder(TVGetSel(kIdTree));
        break;
    case kIdPlay:
        if (LVGetCurSel(kIdList) >= 0) {
            SetText(kIdName, "Downloading ");
            CmPlayPreview();
        }
        break;
    case kIdStop:
        if (pPlayer != nullptr)
            pPlayer->StockStop();
        break;
    case kIdDownload:
    case kIdMenuDownload:
        CmDownloadStockFile(true);
        break;
    case kIdListMenu: {
        _GtkWidget* menu = LMenu::Create();
        LMenu::AddItem(menu, kIdMenuDownload, "Download");
        LMenu::EnableItem(menu, kIdMenuDownload, LVGetCurSel(kIdList) >= 0);
        LMenu::Popup(*this, menu);
        break;
    }
    default:
        LDialog::Command(id, value);
        break;
    }
    EnableControls();
}

bool LStockDialog::EvKeyDown(LKey key)
{
    static constexpr LKeyToCommandMap kKeys[] = {
        {LKey::Char(u' '), kIdPlay},
        {LKey::Special(LKey::kKeySpace), kIdPlay},
    };
    return MapKeyToCommand(*this, key, kKeys, sizeof kKeys / sizeof kKeys[0]);
}

void LStockDialog::CmPlayPreview()
{
    const int row = LVGetCurSel(kIdList);
    const std::string folder = FolderOf(TVGetSel(kIdTree));
    char name[260];
    if (row < 0 || folder.empty() || LVGetColumnString(kIdList, row, kColumnName, name) == nullptr)
        return;
    const std::string mp3 = LStockPlayablePreviewPath(folder, name);
    const std::string ns = LStockCachePath(LStockFile::Preview, folder, name);
    if (mp3.empty() || ns.empty())
        return;
    if (!LFile::Exists(mp3.c_str())) {
        LDownloadProcessData data{LStockURL(LStockFile::Preview, folder, name), ns, std::string("preview ") + name};
        LProcessDialog<LDownloadProcessData> progress("Downloading File", data);
        progress.Open(this);
        std::string error;
        const bool ok = progress.result == kProcessDone && LStockDecryptFile(mp3, ns, error);
        unlink(ns.c_str());
        if (!ok) {
            SetText(kIdName, "Preview not available");
            return;
        }
    }
    SetText(kIdName, name);
    if (pPlayer != nullptr) {
        pPlayer->StockStop();
        pPlayer->StockPlay(mp3.c_str());
    }
}

void LStockDialog::CmDownloadStockFile(bool closeAfter)
{
    const int row = LVGetCurSel(kIdList);
    const std::string folder = FolderOf(TVGetSel(kIdTree));
    char name[260];
    if (row < 0 || folder.empty() || LVGetColumnString(kIdList, row, kColumnName, name) == nullptr)
        return;
    const std::string ns = LStockCachePath(LStockFile::Sound, folder, name);
    const std::string wav = LStockPlayableSoundPath(folder, name);
    if (ns.empty() || wav.empty())
        return;
    const char* mark = "Re-Downloaded";
    if (!LFile::Exists(ns.c_str())) {
        LDownloadProcessData data{LStockURL(LStockFile::Sound, folder, name), ns, name};
        LProcessDialog<LDownloadProcessData> progress("Downloading..", data);
        progress.Open(this);
        if (progress.result == kProcessStopped)
            return;
        if (progress.result != kProcessDone) {
            Alert("Download Error", "An error occurred while trying to download the file.");
            return;
        }
        mark = "Downloaded";
    }
    LVSetColumnString(kIdList, row, kColumnDownloaded, mark);
    std::string error;
    if (!LStockDecryptFile(wav, ns, error)) {
        // A broken download is not kept as the marker of a downloaded sound.
        unlink(ns.c_str());
        LVSetColumnString(kIdList, row, kColumnDownloaded, "");
        Alert("Download Error", error.c_str());
        return;
    }
    if (pResult != nullptr)
        *pResult = wav;
    if (closeAfter)
        PostCommand(kIdCancel);
}

void LStockDialog::DestroyDialog()
{
    DestroyKeyHandler();
    if (pPlayer != nullptr)
        pPlayer->StockStop();
    char text[16];
    std::snprintf(text, sizeof text, "%d", LVGetCurSel(kIdList));
    LUserSettingSetString(kSection, "CurIndex", text);
    const int item = TVGetSel(kIdTree);
    if (item != 0 && item != iRootItem) {
        char name[260] = {}, parent[260] = {};
        TVGetText(kIdTree, item, name);
        const int up = TVGetParent(kIdTree, item);
        if (up != 0 && up != iRootItem && TVGetText(kIdTree, up, parent) != nullptr) {
            LUserSettingSetString(kSection, "CurrentSelection", name);
            LUserSettingSetString(kSection, "CurrentFolder", parent);
        } else {
            LUserSettingSetString(kSection, "CurrentFolder", name);
            LUserSettingSetString(kSection, "CurrentSelection", "");
        }
    }
}

bool LStockDialogOpen(LWindow* parent, LStockPreviewPlayer* player, std::string& result)
{
    LStockDialog dialog(player);
    return dialog.Open(parent, result) && !result.empty();
}
