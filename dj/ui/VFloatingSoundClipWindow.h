#pragma once
// The loops-and-samples list in a window of its own: the sample list over
// the button strip, both 5 pixels inside the area above the status bar. The
// list's content follows the list's own height rule, so this layout and the
// list's never disagree; everything the list and the strip send goes on to
// the main window, and files dropped on the window reach it as message 53,
// as drops on the docked sample list.

#include "LDragDropHandler.h"
#include "LInterWinMessageHandler.h"
#include "VFloatingWindow.h"
#include "VSoundClipBottomPanel.h"
#include "VSoundClipGUI.h"

class VFloatingSoundClipWindow : public VFloatingWindow, public LInterWinMessageHandler, public LDragDropHandler {
public:
    static constexpr const char* kSection = "FloatingSamplelist";
    static constexpr int kCloseCommand = 1684;
    // The dropped files (an LDroppedFileData*, valid during the send), 0.
    static constexpr int kMessageDropFiles = 53;
    // What the sample list and its strip send.
    static constexpr int kMessages[] = { 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 36, 47 };
    static constexpr int kMarginPixels = 5;
    static constexpr int kStripHeightPixels = 25;
    static constexpr int kStripBottomPixels = 30;

    ~VFloatingSoundClipWindow() override;

    void InitDialog() override;
    void DestroyDialog() override;
    const char* GetHelpPage() const override { return "samples"; }
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvDropFiles(LDroppedFileData& files) override;

    // The strip's tips with their keys.
    void UpdateToolTips();
    // Applies the strip's search text to the list.
    void EvRefreshSearch();

    VSoundClipGUI& GetSoundClipList() { return soundClipList; }
    VSoundClipBottomPanel& GetBottomPanel() { return bottomPanel; }

private:
    VSoundClipGUI soundClipList;
    VSoundClipBottomPanel bottomPanel;
};
