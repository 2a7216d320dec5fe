#pragma once
// The strip under the audio library: add, remove, clear, export and import
// a playlist, and the library's search box. Its commands go to the library
// panel, which passes them on to the main window.

#include "VBottomPanelBase.h"

struct LKeyToCommandMap;

class VAudioBottomPanel : public VBottomPanelBase {
public:
    // Messages to the owner: the search text changed (0, 0); the search box
    // gained (0, 0) or lost (1, 0) the keyboard focus.
    static constexpr int kMessageSearchChanged = 46;
    static constexpr int kMessageSearchFocus = 41;
    static constexpr int kSearchFocusCommand = 1364;
    static constexpr int kSearchBlurCommand = 1365;
    static constexpr int kSearchLeft = 25;

    VAudioBottomPanel();

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;

    void UpdateToolTips();
    void UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount);
    // Points the bubble tip at control id with text and an optional title.
    void ShowBubbleTipRun(int id, const char* text, int flag, const char* title);

private:
    void RedrawButtons();
};
