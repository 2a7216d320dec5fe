#pragma once
// "Stereo Pan": the curve that moves a deck's track between the left (top)
// and the right (bottom) speaker over its whole length, drawn over the
// panned waveform, chosen from built-in or user presets and heard while it
// changes. Apply turns the curve into the deck's pan points and keeps it in
// "stereopan.dat"; Cancel leaves the points as they were.

#include "LBrainWaveWindow.h"
#include "LEfAdvancedPreviewDialog.h"
#include "LPanPoint.h"

#include <string>

class LEfAdvancedPanDlg : public LEfAdvancedPreviewDialog {
public:
    static constexpr int kIdCurve = 16001;
    static constexpr int kIdSetFlat = 16002;
    static constexpr int kIdPresetLabel = 16004;
    static constexpr int kIdPresets = 16005;
    static constexpr int kCmdPresetChanged = 1001;
    // The editor's fixed size in the 600-pixel dialog: the curve's pixels.
    static constexpr int kCurveWidth = kWidth - 32;
    static constexpr int kCurveHeight = 400;
    static constexpr const char* kEffectName = "StereoPan";

    // curve and points belong to the deck; the dialog edits curve in place
    // and writes points on Apply.
    LEfAdvancedPanDlg(LSoundSource& playSource, LSoundSource& displaySource, Player& player, LList<LPanPoint>& points,
                      LPointList& curve);
    ~LEfAdvancedPanDlg() override;

    // The preset the curve equals: 0..6 built in, 7.. a user preset, or -1.
    int FindPresetIndex(const LPointList& curve);
    LBrainWaveWindowStereoPan& GetCurveEditor() { return mEditor; }
    int GetFadeDistance() const;
    // The file the curve is kept in (tests point it elsewhere).
    void SetCurveFile(std::string path) { mCurveFile = std::move(path); }

    void Command(int id, int value) override;
    bool CmOk() override;
    void CmHelp() override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvChanged();
    void CmUpdatePresetPDL();

protected:
    Processor MakeProcessor() override;
    void UpdatePreviewDisplays(LSoundSource& source, LProcessInterface& job) override;
    int InitPreviewDialog() override;
    const char* GetEffectName() const override { return kEffectName; }
    void SaveUserPreset() override;
    void LoadUserPreset(const char* name) override;
    int GetPresetPDL() const override { return kIdPresets; }
    int GetNonUserPresetCount() const override { return 7; }

private:
    // The stored points of a user preset (the shorter of its two lists).
    LPointList StoredPreset(const std::string& name);
    void FillDeckPoints();

    LList<LPanPoint>& rPoints;
    LPointList& rCurve;
    LBrainWaveWindowStereoPan mEditor;
    std::string mCurveFile;
};
