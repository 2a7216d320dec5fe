#pragma once
// The strip under the video list: add, remove, clear, show the selected
// video, import and export a video playlist. Its commands go to the video
// panel, which passes them on to the main window.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"
#include "VVideoCommandIds.h"

class VVideoBottomPanel : public LEmbeddedWindow,
                          public LCoolButtonContainer,
                          public LPaintBackground,
                          public DJThemeUser {
public:
    enum Button : int { kAdd, kRemove, kClear, kShow, kImport, kExport, kButtonCount };
    static constexpr int kIds[kButtonCount] = { 1344, 1345, 1346, 1755, 1358, 1347 };
    static constexpr int kCommands[kButtonCount] = {
        VideoCommand::kCmdAddVideos,          VideoCommand::kCmdDeleteVideos,
        VideoCommand::kCmdClearVideos,        VideoCommand::kCmdShowSelectedVideo,
        VideoCommand::kCmdImportVideoPlaylist, VideoCommand::kCmdExportVideoPlaylist,
    };

    VVideoBottomPanel();
    ~VVideoBottomPanel() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

    bool bPressed[kButtonCount] = {};
    bool bHasSelection = false;
    bool bHasRows = false;

private:
    void Usable(bool* usable) const;
};
