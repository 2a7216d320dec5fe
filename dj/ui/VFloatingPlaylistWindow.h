#pragma once
// The audio library in a window of its own. The window lays the library
// panel out over the whole area above the status bar, passes every command
// and message of the panel on to the main window, and hands files dropped on
// it to the main window as message 42, as drops on the docked library list.

#include "LDragDropHandler.h"
#include "LInterWinMessageHandler.h"
#include "VFloatingPanel.h"
#include "VFloatingWindow.h"

#include <memory>

class VFloatingPlaylistWindow : public VFloatingWindow, public LInterWinMessageHandler, public LDragDropHandler {
public:
    static constexpr const char* kSection = "FloatingPlaylist";
    static constexpr int kCloseCommand = 1682;
    // The dropped files (an LDroppedFileData*, valid during the send), 0.
    static constexpr int kMessageDropFiles = 42;
    // What the library panel sends.
    static constexpr int kMessages[] = { 14, 38, 39, 40, 41, 42, 43, 44, 45, 46, 59, 64 };

    explicit VFloatingPlaylistWindow(std::unique_ptr<VFloatingLibraryPanel> panel);
    ~VFloatingPlaylistWindow() override;

    // The first call binds the panel's list to playlist, reporting to
    // window; later calls ignore both and only show the window again.
    void Open(LWindow* parent, const char* section, LWindow& window, LPlayList& playlist, int command);

    void InitDialog() override;
    void DestroyDialog() override;
    const char* GetHelpPage() const override { return "musiclist"; }
    void EnableControls() override { }
    void Command(int id, int value) override;
    void LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvDropFiles(LDroppedFileData& files) override;
    // Rows of the list may be dragged over the window.
    bool EvDragStarted(LDroppedListViewElement) override { return true; }
    bool EvDragStarted(LDroppedFileData& files) override { return LDragDropHandler::EvDragStarted(files); }

    VFloatingLibraryPanel& GetPanel() { return *pPanel; }

private:
    std::unique_ptr<VFloatingLibraryPanel> pPanel;
};
