#pragma once
// "iTunes Playlist Import": the user picks one playlist of an iTunes
// library. The row of the playlist chosen last time (by persistent id) is
// selected at the start. Main thread only.

#include "LDialog.h"
#include "VITunesLibrary.h"

#include <string>
#include <vector>

class ViTunesDialog : public LDialog {
public:
    static constexpr int kWidthPixels = 540;
    static constexpr int kHeightPixels = 286;
    static constexpr int kIdGroup = 102;
    static constexpr int kIdText = 103;
    static constexpr int kIdList = 104;
    static constexpr const char* kCaption = "iTunes Playlist Import";

    // chosen: in, the persistent id chosen last; out on OK, the one chosen.
    ViTunesDialog(const std::vector<VItunesPlaylistData>& playlists, std::string& chosen);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    const std::vector<VItunesPlaylistData>& m_playlists;
    std::string& m_chosen;
};

// Runs the dialog over parent; true on OK with chosen set.
bool VOpenITunesDialog(LWindow* parent, const std::vector<VItunesPlaylistData>& playlists, std::string& chosen);

void DlgGendlgITUNESPLAYLISTIMPORT(LDialog& dialog, int x, int y, bool withButtons);
