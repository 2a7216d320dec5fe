#pragma once
// One band of the band EQ display: a vertical gain slider (position 0 at
// +20 dB at the top to 100 at -60 dB at the bottom) with the gain, centre
// frequency and, in band mode, bandwidth Q written under the track. Drags,
// clicks and the wheel move it; in band mode a click on the frequency or Q
// label opens a dialog to type a new value. The parent window hears 9122
// (moved), 9123 (right button), 9300 (Q changed) and 9301 (frequency
// changed), each with the control id first. Main thread only.

#include "DJTheme.h"
#include "LDialog.h"
#include "LEditSlider.h"
#include "LEditSliderDouble.h"
#include "LGuiBrush.h"
#include "LGuiFont.h"
#include "LPaintControl.h"

class EQVerticalSlider : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kMessageMoved = 9122;
    static constexpr int kMessageRightClick = 9123;
    static constexpr int kMessageBandwidth = 9300;
    static constexpr int kMessageFrequency = 9301;
    static constexpr int kTrackTop = 20;
    static constexpr int kLabelZone = 60;  // band mode: the labels' clickable height
    static constexpr int kThumbWidth = 16, kThumbHeight = 7;

    explicit EQVerticalSlider(bool bandMode);
    ~EQVerticalSlider() override;

    int MapPositionToDB(int position) const;
    void SetPositionDB(int dB, bool notify);
    // The dialogs: on OK the value changes and the parent hears of it.
    void ChangeFrequencyDialog();
    void ChangeBandWidthDialog();

    // "999Hz", "1.0kHz", "12.5kHz".
    static void FormatFrequency(int frequency, char* text, int bytes);

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;

    int GetPosition() const { return iPosition; }
    int GetTrackLength() const { return iTrackLength; }
    // The thumb's top-left corner for the last painted track.
    void GetThumbOrigin(int& x, int& y) const;
    bool IsDragging() const { return bDragging; }

    int iFrequency = 0;
    float fBandwidth = 5.0f;
    bool bShowGain = true;
    bool bShowFrequency = true;
    bool bBandMode;
    int iMinimumDB = -60;
    int iMaximumDB = 20;

protected:
    // Runs a dialog modally over the slider's window; tests replace it.
    virtual bool RunDialog(LDialog& dialog, const LDialog::OpenGenData& data);

private:
    void MoveToPointer(int y);
    void SetPosition(int position, bool notify);
    long ControlId() const;

    int iPosition = 25;
    int iTrackLength = 0;
    bool bDragging = false;
    LGuiFont mFont { 11 };
};

// "Change Frequency": 10 to 20000 Hz on an integer edit slider.
class LEqFrequencyDialog : public LDialog {
public:
    static constexpr int kSliderId = 101;
    static constexpr int kLabelId = 102;
    static constexpr int kMinimum = 10, kMaximum = 20000;
    static constexpr int kWidth = 540, kHeight = 92;

    explicit LEqFrequencyDialog(int value) : iValue(value) { }
    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    int iValue;
    LEditSlider mSlider;
};

// "Change Bandwidth Q": 0.01 to 20.0 with three decimals.
class LEqBandwidthDialog : public LDialog {
public:
    static constexpr int kSliderId = 101;
    static constexpr int kLabelId = 102;
    static constexpr double kMinimum = 0.01, kMaximum = 20.0;
    static constexpr int kWidth = 540, kHeight = 92;

    explicit LEqBandwidthDialog(float value) : fValue(value) { }
    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    float fValue;
    LEditSliderDouble mSlider;
};

void DlgGendlgEQFREQUENCY(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgEQBANDWIDTH(LDialog& dialog, int x, int y, bool withButtons);
