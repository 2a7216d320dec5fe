#include "VITunesDialog.h"

#include "LAlert.h"
#include "LControlFlags.h"
#include "LListView.h"

namespace {

const LVColDynamicGlobal kPlayListCols[] = {
    { "Playlist Name", 46, 0, true },
    { nullptr, -1, -1, false },
};

} // namespace

void DlgGendlgITUNESPLAYLISTIMPORT(LDialog& dialog, int x, int y, bool withButtons)
{
    dialog.AddGroup(ViTunesDialog::kIdGroup, "Playlists", LGroupBoxFlags {}, x + 18, y + 14, 504, 226);
    dialog.AddStatic(ViTunesDialog::kIdText, "Please select the playlist you would like to import from iTunes.",
                     x + 30, y + 40, 478, 18);
    dialog.AddList(ViTunesDialog::kIdList, x + 30, y + 66, 478, 160, LListFlags { 0, 0, 0, 0, 1 });
    if (withButtons) {
        dialog.AddHelpButton(x + LDialog::kLayoutHelpX, y + 250);
        dialog.AddCancelButton(x + LDialog::kLayoutCancelX, y + 250, LDialog::kLayoutButtonWidthPixels);
        dialog.AddOkButton(x + LDialog::kLayoutOkX, y + 250, LDialog::kLayoutButtonWidthPixels);
    }
}

ViTunesDialog::ViTunesDialog(const std::vector<VItunesPlaylistData>& playlists, std::string& chosen)
    : m_playlists(playlists), m_chosen(chosen)
{
}

void ViTunesDialog::InitDialog()
{
    SetCaption(kCaption);
    LVInit(kIdList, kPlayListCols, nullptr);
    int selected = -1;
    for (std::size_t i = 0; i < m_playlists.size(); ++i) {
        const int row = LVAddString(kIdList, m_playlists[i].name.c_str());
        if (selected < 0 && m_playlists[i].persistentId == m_chosen)
            selected = row;
    }
    if (selected >= 0) {
        LVSetCurSel(kIdList, selected);
        LVEnsureVisible(kIdList, selected);
    }
}

bool ViTunesDialog::CmOk()
{
    const int row = LVGetCurSel(kIdList);
    if (row < 0 || std::size_t(row) >= m_playlists.size()) {
        LAlert alert(this, "Please select a playlist from the list.", "No Playlist Selected");
        alert.type = LAlert::kNote;
        alert._Run();
        return false;
    }
    m_chosen = m_playlists[std::size_t(row)].persistentId;
    return true;
}

void ViTunesDialog::CmHelp()
{
    DisplayHelpPage("itunesplaylistimport");
}

bool VOpenITunesDialog(LWindow* parent, const std::vector<VItunesPlaylistData>& playlists, std::string& chosen)
{
    ViTunesDialog dialog(playlists, chosen);
    LDialog::OpenGenData data;
    data.width = ViTunesDialog::kWidthPixels;
    data.height = ViTunesDialog::kHeightPixels;
    data.title = ViTunesDialog::kCaption;
    data.builder = DlgGendlgITUNESPLAYLISTIMPORT;
    return dialog.Open(parent, data);
}
