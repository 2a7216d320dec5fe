#pragma once
// The band EQ's editor (parametric and graphic EQ): one vertical slider per
// band across the plot, the preset pop-up with "Settings..." and "Set
// Flat", and the number of bands (3 to 20). Slider moves, dialog values,
// preset shapes and "Set Flat" change the bands of the effect (not owned)
// in place; the host hears message 10 300 ms after the last one. A graphic
// EQ's sliders show no Q and open no dialogs. Main thread only.

#include "EQVerticalSlider.h"
#include "LEqDisplay.h"
#include "LSPEqBand.h"

#include <memory>
#include <vector>

class LEqBandDisplay : public LEqDisplay {
public:
    static constexpr int kBandsArrowsId = 10784;
    static constexpr int kBandsFieldId = 10785;
    static constexpr int kMinBands = 3, kMaxBands = 20;

    // Sliders take ids firstId + i (the second id is the layout's own).
    explicit LEqBandDisplay(int firstId = 1000, int secondId = 5000);
    ~LEqBandDisplay() override;

    void SetData(LSPEqBand* settings) { pSettings = settings; }
    LSPEqBand* GetData() const { return pSettings; }
    LSoundProcess* GetEffect() const override;

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;

    void UpdateSlidersFromData();
    void UpdateDataFromSliders();
    void SetNumSliders(unsigned long n);
    void CmSetFlat();
    void UpdateGraph() override;

    unsigned long GetSliderCount() const { return (unsigned long)(sliders.size()); }
    EQVerticalSlider* GetSlider(unsigned long i) const { return i < sliders.size() ? sliders[i].get() : nullptr; }

protected:
    // Makes slider i's object; tests replace it.
    virtual std::unique_ptr<EQVerticalSlider> MakeSlider(bool bandMode);

private:
    // A command of the editor's own controls, with settings set.
    void EditCommand(int id, int value);
    void ChangeBandCount();

    int iFirstId;
    LSPEqBand* pSettings = nullptr;
    std::vector<std::unique_ptr<EQVerticalSlider>> sliders;
};
