/*
 * Runs a window that browses a server's sound folders, plays previews and leaves downloaded sounds
 * as playable files. Selecting a folder runs LoadFolder, which fetches an index behind a progress
 * dialog and fills the tree, the list and mFolders, the map from tree items to library paths that
 * the later steps rely on. Preview and download both go from the selected row to a cache file,
 * then through LStockDecryptFile to the file handed on. User actions arrive in Command, which ends
 * by refreshing the buttons. The player is borrowed: InitDialog takes its notifications and
 * DestroyDialog gives them back.
 */
#include "LStockDialog.h"

#include "LAlert.h"
#include "LControlFlags.h"
#include "LFile.h"
#include "LGraphicsPath.h"
#include "LGuiBrush.h"
#include "LListView.h"
#include "LMenu.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"
#include "LProgressDialog.h"
#include "LStockLibrary.h"
#include "LUserSetting.h"
#include "LWizardPage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Holds CurrentFolder, CurrentSelection and CurIndex, written by DestroyDialog and read by the
// next InitDialog.
constexpr const char* kSection = "StockDialog";
constexpr const char* kStartTime = "0:00:00.0";

// Our own artwork for the dark theme: play and stop glyphs on a dark face,
// greyed when the button is disabled.
const LGuiColor kFace = LGuiColor::FromRGB(52, 54, 60);
const LGuiColor kFaceHot = LGuiColor::FromRGB(70, 73, 82);
const LGuiColor kFaceDown = LGuiColor::FromRGB(34, 35, 39);
const LGuiColor kFaceEdge = LGuiColor::FromRGB(96, 99, 108);
const LGuiColor kPlayInk = LGuiColor::FromRGB(80, 235, 130);
const LGuiColor kStopInk = LGuiColor::FromRGB(235, 90, 80);
const LGuiColor kDisabledInk = LGuiColor::FromRGB(100, 100, 106);

// The order is relied on elsewhere: kColumnName is 0, kColumnDownloaded is 5, LoadFolder fills by
// number and ListedMaxBytes reads the size from column 2. The entry with a null name ends the
// table.
const LVColDynamicGlobal kColumns[] = {
    {"Name", 33, 0, false},      {"Length", 8, 0, false},    {"Size (MB)", 9, 0, false},
    {"Composer", 12, 0, false},  {"Publisher", 12, 0, false}, {"Downloaded", 12, 0, false},
    {nullptr, 0, 0, false},
};

LStockDialog::AlertHook gAlertHook = nullptr;

// Space is listed both as a character and as a special key, so either form of the key press plays.
constexpr LKeyToCommandMap kKeys[] = {
    {LKey::Char(u' '), LStockDialog::kIdPlay},
    {LKey::Special(LKey::kKeySpace), LStockDialog::kIdPlay},
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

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

// The work behind the "Loading Sounds" dialog. The root index is obtained first even when a
// sub-folder is wanted, then the folder's own, and the cached file is parsed into data.index. The
// error "connect" is a marker that LoadFolder compares with, not a text for the user, so both
// places must change together.
int Process(LProcessInterface& job, LStockIndexJob& data)
{
    job.SetStatus("Connecting to Server...", 0);
    if (!LStockDownloadRootIndex(job, false)) {
        data.error = "connect";
        return kProcessFailed;
    }
    // A failure here leaves data.error empty, so LoadFolder shows no connection box for it or for
    // a stop by the user.
    if (!data.folder.empty() && !LStockDownloadFolderIndex(job, data.folder))
        return job.IsToStop() ? kProcessStopped : kProcessFailed;
    const std::string path = data.folder.empty() ? LStockCachePath(LStockFile::RootIndex)
                                                 : LStockCachePath(LStockFile::FolderIndex, data.folder);
    return LStockReadIndex(path, data.index, data.error) ? kProcessDone : kProcessFailed;
}

// Returns the previous hook so that a caller can put it back; null brings the real alert box back.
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

LStockDialog::~LStockDialog()
{
    // The player must outlive this object, because it is still used here after the window has
    // closed.
    if (pPlayer != nullptr && pPlayer->StockIsPlaying())
        StopPreview();
}

bool LStockDialog::Open(LWindow* parent, std::string& result, LStockDialogNotify* notify)
{
    // Cleared first, so a window closed without a download leaves the owner's string empty. The
    // result and notify pointers are held just for the run of the window and dropped after it.
    result.clear();
    pResult = &result;
    pNotify = notify;
    LResizableDialog::Open(parent, kSettingsName, kWidthUnits, kHeightUnits, kMinWidthUnits, kMinHeightUnits, 1);
    pResult = nullptr;
    pNotify = nullptr;
    return bLoaded;
}

void LStockDialog::InitDialog()
{
    SetCaption("Vorn Sound Library");
    // A null player is accepted throughout: the window then browses and downloads but plays
    // nothing. bPlayerTaken records that DestroyDialog has something to give back.
    if (pPlayer != nullptr) {
        pPlayer->StockTakeNotify(this);
        bPlayerTaken = true;
    }
    // Created unsized; PlaceControls gives every control its place.
    AddTreeView(kIdTree, 0, 0, 0, 0, LTreeFlags{});
    TVInit(kIdTree);
    // Events become command ids, so a folder selection here, and the list's LVdc event and right
    // click below, reach Command in the same way as a button press.
    HandleControlEvent(LFourChar("TVsc"), kIdTree, kIdFolderSelected);
    LListFlags listFlags;
    listFlags.sortable = 1;
    AddList(kIdList, 0, 0, 0, 0, listFlags);
    LVInit(kIdList, kColumns, nullptr);
    LVSetStyleDefaultText(kIdList, "Select the sounds you want and press download.");
    HandleControlEvent(LFourChar("LVdc"), kIdList, kIdPlay);
    HandleControlRightClick(kIdList, kIdListMenu);
    AddGroup(kIdGroup, "Preview Sound", LGroupBoxFlags{}, 0, 0, 0, 0);
    CoolButtonContainerInit(*this);
    _AddPaintControl(kIdPlay, 0, 0, 0, 0, {});
    CoolButtonInitUpDownCustomDraw(kIdPlay, kIdPlay, -1);
    _AddPaintControl(kIdStop, 0, 0, 0, 0, {});
    CoolButtonInitUpDownCustomDraw(kIdStop, kIdStop, -1);
    AddStatic(kIdName, "", 0, 0, 0, 0);
    AddStatic(kIdTime, kStartTime, 0, 0, 0, 0);
    _AddPaintControl(kIdMeter, 0, 0, 0, 0, {});
    AddButton(kIdDownload, "Download", false, 0, 0, 0, 0);
    int width = kWidthUnits * kUnitWidthPixels, height = kHeightUnits * kUnitHeightPixels;
    GetClientSize(width, height);
    PlaceControls(width, height);
    // Attached after its paint control exists. When this fails, the level functions skip the meter
    // and the rest of the window works on.
    bMeterAttached = mMeter.Init(*this, kIdMeter);
    EnableControl(kIdMeter, true); // a disabled meter paints grey, not levels
    ShowSilence();
    // Out of view: it lets Escape close the window.
    AddCancelButton("Close", 0, -300, 100);

    // The root has the path "", which makes Process read the root index and makes preview and
    // download refuse to work on it.
    iRootItem = TVAddItem(kIdTree, "Sounds", 0, 0, 0, 0);
    mFolders[iRootItem] = "";
    // Without the root there is nothing to show: the window is told to close and bLoaded stays
    // false, which is what Open returns.
    if (!LoadFolder(iRootItem)) {
        PostCommand(kIdCancel);
        return;
    }
    bLoaded = true;
    // The folder and selection of the last visit ("music", "classic" at first).
    const std::string folder = Setting("CurrentFolder", "music");
    const std::string selection = Setting("CurrentSelection", "classic");
    // Finds a direct child by its shown name, or 0 when there is none, which the callers read as
    // "not found".
    auto childNamed = [&](int parent, const std::string& name) {
        for (const auto& [item, path] : mFolders) {
            char text[260];
            if (item != parent && TVGetParent(kIdTree, item) == parent && TVGetText(kIdTree, item, text) != nullptr &&
                name == text)
                return item;
        }
        return 0;
    };
    // Goes as deep as the saved names still exist. With "music" and "classic", LoadFolder on
    // "music" must run first, because it is what adds "classic" to the tree. A missing "classic"
    // leaves "music" selected, a missing "music" leaves the root.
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
    // The list is already filled, so the flag keeps a selection event raised by this call from
    // clearing and loading it again.
    bSelecting = true;
    TVSelectItem(kIdTree, selected);
    bSelecting = false;
    const std::string index = Setting("CurIndex", "0");
    const int row = index.empty() ? 0 : std::atoi(index.c_str());
    // The saved row may be negative, when nothing was selected, or past the end of a list that has
    // since become shorter.
    if (row >= 0 && row < LVGetCount(kIdList))
        LVSetCurSel(kIdList, row);
    AddTool(FindControl(kIdPlay), "Play", nullptr, kKeys, kKeyCount);
    AddTool(FindControl(kIdStop), "Stop", nullptr, nullptr, 0);
    EnableControls();
}

std::string LStockDialog::FolderOf(int item) const
{
    // Looked up with find because operator[] would add an empty entry for an unknown item.
    const auto it = mFolders.find(item);
    return it == mFolders.end() ? std::string() : it->second;
}

bool LStockDialog::LoadFolder(int item)
{
    // Emptied before anything can fail, so the sounds of the previous folder never stand under a
    // new selection.
    LVClear(kIdList);
    SetText(kIdTime, kStartTime);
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
    // The dialog works on data by reference, so the index and the error are read after Open
    // returns.
    if (progress.result != kProcessDone) {
        if (data.error == "connect")
            Alert("Connection Failure", "Could not connect to server. Please check your internet connection and try again.");
        return false;
    }
    for (const std::string& name : data.index.folders) {
        const int child = TVAddItem(kIdTree, name.c_str(), 0, 0, 0, item);
        // Each child is recorded as it is added, since an item without an entry cannot be loaded.
        // The root's child becomes "music", and a child of that "music/classic", with no leading
        // slash.
        mFolders[child] = data.folder.empty() ? name : data.folder + "/" + name;
    }
    const std::string cache = LStockCacheFolder();
    for (const LStockSound& s : data.index.sounds) {
        const int row = LVAddString(kIdList, s.name.c_str());
        LVSetColumnString(kIdList, row, 1, s.length.c_str());
        LVSetColumnString(kIdList, row, 2, s.size.c_str());
        LVSetColumnString(kIdList, row, 3, s.composer.c_str());
        LVSetColumnString(kIdList, row, 4, s.publisher.c_str());
        // The mark follows the downloaded cache file, not the playable WAV made from it. An empty
        // path counts as not downloaded.
        const std::string ns = LStockCachePathIn(cache, LStockFile::Sound, data.folder, s.name);
        LVSetColumnString(kIdList, row, kColumnDownloaded, !ns.empty() && LFile::Exists(ns.c_str()) ? "Downloaded" : "");
    }
    return true;
}

void LStockDialog::EnableControls()
{
    const int count = LVGetCount(kIdList);
    const int selected = count > 0 ? LVGetSelCount(kIdList) : 0;
    // Play and Stop need exactly one selected row, Download at least one: three selected rows turn
    // the first two off and leave Download on.
    const bool one = selected == 1;
    // The painted buttons show their disabled look on the next paint.
    if (IsControlEnabled(kIdPlay) != one || IsControlEnabled(kIdStop) != one) {
        EnableControl(kIdPlay, one);
        EnableControl(kIdStop, one);
        _RedrawControl(FindControl(kIdPlay));
        _RedrawControl(FindControl(kIdStop));
    }
    LWizardPage::EnableControlById(*this, kIdDownload, selected >= 1);
}

void LStockDialog::LayoutControls(int width, int height)
{
    PlaceControls(width, height);
    EnableControls();
}

void LStockDialog::PlaceControls(int width, int height)
{
    // All in pixels: the tree takes the left third, the list the rest above a strip of 90. For a
    // client area of 900 by 500, the tree is 300 wide, the list starts at 300 and is 600 by 410,
    // the group runs from 308 to 748, and Download sits from 756 to 884.
    const int l = width / 3;
    const struct {
        int id, x, y, width, height;
    } places[] = {
        {kIdTree, 0, 0, l, height},
        {kIdList, l, 0, width - l, height - 90},
        {kIdGroup, l + 8, height - 81, width - l - 160, 72},
        {kIdPlay, l + 16, height - 57, 38, 33},
        {kIdStop, l + 62, height - 57, 38, 33},
        {kIdName, l + 108, height - 66, width - l - 268, 18},
        {kIdTime, l + 108, height - 41, 72, 18},
        {kIdMeter, l + 180, height - 48, width - l - 340, 33},
        {kIdDownload, width - 144, height - 76, 128, 65},
    };
    for (const auto& p : places)
        MoveControlPixels(p.id, p.x, p.y, p.width, p.height);
}

void LStockDialog::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    const bool enabled = IsControlEnabled(id);
    // A disabled button never looks hot. Play also looks down while a preview runs, because
    // CmPlayPreview presses it and spntfStop releases it.
    const bool down = IsCoolButtonDown(id), hot = enabled && IsCoolButtonHot(id);
    // The whole area is filled with the edge colour and the face laid one pixel inside it, which
    // leaves a one-pixel frame.
    LPaintSurface::FillRect(context, LGuiSolidBrush(kFaceEdge), 0, 0, width, height);
    LPaintSurface::FillRect(context, LGuiSolidBrush(down ? kFaceDown : hot ? kFaceHot : kFace), 1, 1, width - 2,
                            height - 2);
    const float cx = width / 2.f, cy = height / 2.f, r = 8.f;
    if (id == kIdPlay) {
        // On the 38 by 33 button the centre is (19, 16.5), so the triangle's corners are (14.2,
        // 8.5), (27, 16.5) and (14.2, 24.5); AddClose draws the left side.
        LGraphicsPath path;
        path.AddLine(cx - r * 0.6f, cy - r, cx + r, cy);
        path.AddLine(cx + r, cy, cx - r * 0.6f, cy + r);
        path.AddClose();
        LPaintSurface::FillPath(context, enabled ? kPlayInk : kDisabledInk, path);
    } else {
        LPaintSurface::FillRect(context, LGuiSolidBrush(enabled ? kStopInk : kDisabledInk), int(cx - 6), int(cy - 6),
                                13, 13);
    }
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
            // Shown before the call because a preview not yet cached first runs a progress dialog.
            // CmPlayPreview then replaces it with the sound's name or "Preview not available".
            SetText(kIdName, "Downloading ");
            CmPlayPreview();
        }
        break;
    case kIdStop:
        StopPreview();
        break;
    // Nothing to do but reach EnableControls below, which adapts the buttons to the new selection.
    case kIdListSelection:
        break;
    case kIdDownload:
    case kIdMenuDownload:
        // In single mode the first successful download also closes the window; in multiple mode it
        // stays open.
        CmDownloadStockFile(!bMultipleDownload);
        break;
    case kIdListMenu: {
        // The item sends kIdMenuDownload back to Command, where it shares the Download button's
        // case.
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
    return MapKeyToCommand(*this, key, kKeys, kKeyCount);
}

void LStockDialog::spntfTime(LSoundTime time, long)
{
    char text[32];
    time._GetTextHMMSSF(text);
    SetText(kIdTime, text);
}

void LStockDialog::spntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, long)
{
    if (bMeterAttached)
        mMeter.SetLevel(levels);
}

void LStockDialog::spntfStop(long)
{
    // The last levels and the pressed Play button would otherwise remain after the sound has
    // ended.
    ShowSilence();
    SetCoolButtonDown(kIdPlay, false);
}

void LStockDialog::ShowSilence()
{
    if (!bMeterAttached)
        return;
    // One channel at kNoLevelDB stands for silence, whatever number of channels the preview had.
    LDBMultiChannel<LdB<signed char>> silence;
    silence.SetCount(1);
    silence[0] = LdB<signed char>(LDBDisplayBase::kNoLevelDB);
    mMeter.SetLevel(silence);
}

void LStockDialog::StopPreview()
{
    if (pPlayer != nullptr)
        pPlayer->StockStop();
}

uint64_t LStockDialog::ListedMaxBytes(int row) const
{
    // The limit comes from the size text shown in the row, so it depends on LoadFolder having
    // filled column 2.
    char size[260];
    if (LVGetColumnString(kIdList, row, 2, size) == nullptr)
        return 0;
    return LStockSoundMaxBytes(size);
}

void LStockDialog::CmPlayPreview()
{
    const int row = LVGetCurSel(kIdList);
    const std::string folder = FolderOf(TVGetSel(kIdTree));
    char name[260];
    if (row < 0 || folder.empty() || LVGetColumnString(kIdList, row, kColumnName, name) == nullptr)
        return;
    const std::string mp3 = LStockPlayablePreviewPath(folder, name);
    // The download goes to ns and is decrypted into mp3, the file the player opens. An mp3 kept
    // from an earlier preview skips the whole block below.
    const std::string ns = LStockCachePath(LStockFile::Preview, folder, name);
    if (mp3.empty() || ns.empty())
        return;
    if (!LFile::Exists(mp3.c_str())) {
        LDownloadProcessData data{LStockURL(LStockFile::Preview, folder, name), ns, std::string("preview ") + name,
                                  ListedMaxBytes(row)};
        LProcessDialog<LDownloadProcessData> progress("Downloading File", data);
        progress.Open(this);
        std::string error;
        // Decryption is tried after a complete download alone. The downloaded file is deleted
        // whatever the outcome, since the mp3 is what marks a preview as present.
        const bool ok = progress.result == kProcessDone && LStockDecryptFile(mp3, ns, error);
        unlink(ns.c_str());
        if (!ok) {
            SetText(kIdName, "Preview not available");
            return;
        }
    }
    SetText(kIdName, name);
    // The running preview is stopped before the next one starts, and Play goes down just when the
    // player accepts the file.
    StopPreview();
    if (pPlayer != nullptr && pPlayer->StockPlay(mp3.c_str()))
        SetCoolButtonDown(kIdPlay, true);
}

void LStockDialog::CmDownloadStockFile(bool closeAfter)
{
    const int row = LVGetCurSel(kIdList);
    const std::string folder = FolderOf(TVGetSel(kIdTree));
    char name[260];
    if (row < 0 || folder.empty() || LVGetColumnString(kIdList, row, kColumnName, name) == nullptr)
        return;
    // Unlike a preview, the downloaded file ns is kept: its presence marks the sound as downloaded
    // and lets the WAV be made again without the server.
    const std::string ns = LStockCachePath(LStockFile::Sound, folder, name);
    const std::string wav = LStockPlayableSoundPath(folder, name);
    if (ns.empty() || wav.empty())
        return;
    const char* mark = "Re-Downloaded";
    if (!LFile::Exists(ns.c_str())) {
        LDownloadProcessData data{LStockURL(LStockFile::Sound, folder, name), ns, name, ListedMaxBytes(row)};
        LProcessDialog<LDownloadProcessData> progress("Downloading..", data);
        progress.Open(this);
        // A stop by the user is no error, so it returns without an alert and leaves the row's mark
        // alone.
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
    // Done on each call, also for a sound already in the cache, so the owner gets a freshly made
    // WAV.
    if (!LStockDecryptFile(wav, ns, error)) {
        // A broken download is not kept as the marker of a downloaded sound.
        unlink(ns.c_str());
        LVSetColumnString(kIdList, row, kColumnDownloaded, "");
        Alert("Download Error", error.c_str());
        return;
    }
    // Reached once the WAV exists, so neither the notification object nor the result receives the
    // path of a failed download.
    if (pNotify != nullptr)
        pNotify->sdntfDownloaded(wav.c_str());
    if (pResult != nullptr)
        *pResult = wav;
    // Posted rather than closed at once, so this function and the EnableControls after it in
    // Command still find their controls.
    if (closeAfter)
        PostCommand(kIdCancel);
    if (bMultipleDownload) {
        LCommaSeparatedListAppend(mDownloaded, wav.c_str());
        // Undoes the assignment above: in this mode the paths are read from the list instead.
        if (pResult != nullptr)
            pResult->clear();
    }
}

void LStockDialog::DestroyDialog()
{
    // The settings are read from the controls, so this must come before the base class destroys
    // the window.
    char text[16];
    std::snprintf(text, sizeof text, "%d", LVGetCurSel(kIdList));
    LUserSettingSetString(kSection, "CurIndex", text);
    const int item = TVGetSel(kIdTree);
    // With "classic" under "music" selected, both names are saved. With "music" selected, its
    // parent is the root, so "music" becomes the folder and the selection is emptied, which makes
    // InitDialog stop at that level. With the root selected, the earlier settings stay.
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
    // A preview still playing reports to its owner from now on; the
    // destructor stops it.
    if (bPlayerTaken) {
        pPlayer->StockReleaseNotify();
        bPlayerTaken = false;
    }
    WindowSizeSettingsStore(kSettingsName);
    LResizableDialog::DestroyDialog();
}

bool LStockDialogOpen(LWindow* parent, LStockPreviewPlayer* player, std::string& result)
{
    LStockDialog dialog(player);
    // False both when the library could not be loaded and when nothing was downloaded. The dialog
    // ends with this function, and its destructor stops a preview still playing.
    return dialog.Open(parent, result) && !result.empty();
}
