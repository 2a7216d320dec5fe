#pragma once
// What the button strips under the DJ lists share: custom-drawn text buttons
// with a down and an up command, their place and size, the painter, the
// enabling, and tips that name the shortcut key of a command.

#include "DJTheme.h"

class LCoolButtonContainer;
class LEmbeddedWindow;
class LPaintBackground;
class LPaintContext;
class LWindow;
struct LKeyToCommandMap;

// One strip button: control id, caption, the command run on press and the
// one run on release.
struct VBottomButton {
    int id;
    const char* caption;
    int downCommand;
    int upCommand;
};

// A tip that UpdateToolTips extends with the key of command.
struct VBottomTip {
    int id;
    const char* text;
    int command;
};

namespace VBottomPanel {

constexpr int kButtonHeight = 16;
constexpr int kLeftWidth = 75;
constexpr int kRightWidth = 120;
constexpr int kSearchWidth = 150;
constexpr int kSearchHeight = 18;
constexpr int kSearchLabelId = 1356;
constexpr int kSearchInputId = 1357;
constexpr int kSearchChangedCommand = 1366;
constexpr int kSearchBytes = 260;

inline int ButtonY(int stripHeight) { return (stripHeight - kButtonHeight) / 2; }

// Creates the buttons off-screen (placed later by the strip's layout).
void AddButtons(LWindow& window, LCoolButtonContainer& container, const VBottomButton* buttons, int count);
// The "Search:" label (colour C23) and the one-line search box after it.
void AddSearch(LWindow& window, const DJTheme& theme);
// Width of the "Search:" label's text, pixels.
int SearchTextWidth(const LWindow& window);
// Places the label at x and the box right after it; returns the box's right edge.
int PlaceSearch(LWindow& window, int x, int stripHeight);
void Place(LWindow& window, int id, int x, int stripHeight, int width);
void Enable(LWindow& window, int id, bool enable);
// The theme's strip button, down while pressed or disabled, with the hot
// frame while the pointer is over it.
void DrawButton(const DJTheme& theme, const LCoolButtonContainer& container, LPaintContext& context, int id,
                const char* caption, bool down);
// The press and release steps of the buttons: a down command sets the
// button's pressed flag, its up command clears it. Returns the index of the
// button whose release acts (it was pressed, so one press acts once),
// kNoAction for a step that does nothing more, kNotAButton for other ids.
constexpr int kNoAction = -1;
constexpr int kNotAButton = -2;
int PressStep(int command, const VBottomButton* buttons, bool* pressed, int count);
// A press step whose acting button sends its entry of commands to the
// strip's owner; false when id is no step of these buttons.
bool CommandStep(LEmbeddedWindow& strip, int id, const VBottomButton* buttons, bool* pressed, const int* commands,
                 int count);
// Sets each button's enabled state and pressed look.
void EnableAll(LWindow& window, LCoolButtonContainer& container, const VBottomButton* buttons, const bool* usable,
               const bool* pressed, int count);
// Draws button id of the table: down while pressed or not usable.
void DrawById(const DJTheme& theme, const LCoolButtonContainer& container, LPaintContext& context, int id,
              const VBottomButton* buttons, const bool* usable, const bool* pressed, int count);
// Tips read "text (key)" where keys gives command a key, else "text".
void UpdateTips(LWindow& window, const VBottomTip* tips, int count, const LKeyToCommandMap* keys,
                unsigned long keyCount);
// The application's key table.
const LKeyToCommandMap* ApplicationKeys(unsigned long& count);
// The solid C13 face of the strips.
void InitBackground(LPaintBackground& background, LWindow& window, const DJTheme& theme);

} // namespace VBottomPanel
