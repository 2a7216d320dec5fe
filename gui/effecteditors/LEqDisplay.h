#pragma once
// What the visual EQ display and the band EQ display share: the preset
// pop-up (nine shapes; choosing one opens its shape dialog), "Settings..."
// and "Set Flat" above a plot rectangle, the four shape dialogs, and the
// notice to the parent (the effect editor host): message 10, 300 ms after
// the last of a burst of edits. Main thread only.

#include "EqShapeDialogs.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LTimerHandler.h"

class LSoundProcess;

struct LEqPresetRow {
    const char* name;
};
inline constexpr int iAdvancedPresetListCount = 9;
extern const LEqPresetRow szAdvancedPresetList[iAdvancedPresetListCount];

class LEqDisplay : public LEmbeddedWindow, public LInterWinMessageHandler, public LTimerHandler {
public:
    static constexpr int kPresetLabelId = 16003;
    static constexpr int kPresetListId = 16002;
    static constexpr int kSettingsButtonId = 16004;
    static constexpr int kSetFlatButtonId = 16005;
    static constexpr int kCmdPresetChosen = 1001;
    static constexpr int kMessageChanged = 10;
    static constexpr int kNoticeTimer = 1;
    static constexpr unsigned kNoticeDelayMs = 300;
    static constexpr int kControlLine = 26;
    static constexpr const char* kPresetCaption = "Preset:";
    static constexpr const char* kSettingsCaption = "Settings...";
    static constexpr const char* kSetFlatCaption = "Set Flat";
    static constexpr const char* kSelectFirstText = "Please select a preset first before opening the Settings window.";
    static constexpr const char* kAlertCaption = "Vorn DJ";

    LEqDisplay() : LEmbeddedWindow(false, false) { }

    virtual LSoundProcess* GetEffect() const = 0;
    // Applies the values of the shape dialogs to the curve or the bands.
    virtual void UpdateGraph() = 0;

    // An alert with "Select Preset" chosen; otherwise the preset is stored
    // in the effect and its dialog opens over the display.
    void CmPresetSettings();
    void EvTimer(int id) override;
    // The pop-up's choice and "Settings..."; false for other ids.
    bool PresetCommand(int id);

    // Whether an edit has not been told yet (the notice timer runs); the
    // host tells the chain's owner itself when the editor goes before it.
    bool TakePendingNotice();

    LEQShapeDialogs& GetShapeDialogs() { return dialogs; }
    int iPlotLeft = 16, iPlotTop = 46, iPlotWidth = 0, iPlotHeight = 0;

protected:
    // The pop-up, "Settings..." and "Set Flat", parked off-screen.
    void AddPresetControls();
    // Places them and sets the plot rectangle for the client size.
    void LayoutEqDisplay(int width, int height);
    // An edit: the parent hears of it 300 ms after the last one.
    void Notice();
    // (Re)arms the notice timer; tests replace the clock.
    virtual void ArmNoticeTimer() { TimerSet(kNoticeTimer, kNoticeDelayMs); }
    // The right edge of "Set Flat" once laid out.
    int iSetFlatRight = 0;

    LEQShapeDialogs dialogs;
    bool bNoticePending = false;
};
