#pragma once
// What the window's video library asks of the shell besides its tabs and
// timers: its docked panel, whether video is on, its tab, and the chooser
// for moved files.

class LPlayList;
class LWindow;
class MainDockedPanel;

class MainVideoShell {
public:
    // The docked panel of a tab, built first when it is not yet.
    virtual MainDockedPanel& BuildTabPanel(int tag) = 0;
    virtual bool IsVideoEnabled() const = 0;
    // The "Video Controls" tab brought forward.
    virtual void ShowVideoTab() = 0;
    // Lets the user choose new files for the list's selected items.
    virtual void CmResolveSelectedFilePaths(LWindow& window, int listId, LPlayList& list, const char* filter) = 0;

protected:
    ~MainVideoShell() = default;
};
