#pragma once

#include "LList.h"
#include "LSoundProcess.h"

// An equaliser described by bands that add up, in decibels, to a response of bell
// curves; opened as the FFT equaliser. The editors work on the bands directly.
class LSPEqBand : public LSoundProcess {
public:
    struct Band {
        Band* next = nullptr;
        int gain = 0;        // dB, may be negative
        int centre = 0;      // Hz
        float width = kDefaultWidth;  // the bell is centre / width Hz wide at half its gain
    };
    static constexpr float kDefaultWidth = 5.0f;
    static constexpr unsigned long kMaxBands = 20;
    static constexpr unsigned long kDefaultBands = 3;
    static constexpr int kEditorWidth = 500;
    static constexpr int kEditorHeight = 250;
    static constexpr std::uint16_t kBandContainerId = 2457;
    static constexpr std::uint16_t kCentreChunkId = 4097;
    static constexpr std::uint16_t kGainChunkId = 4098;
    static constexpr std::uint16_t kWidthChunkId = 4099;

    // Three flat bands spread over the audio range.
    LSPEqBand();

    virtual unsigned long GetBandsCount() const;
    // Null when there is no such band.
    virtual Band* GetBand(unsigned long index) const;
    // Appends flat bands, no more than bring the list to 20, then respaces the centres.
    virtual void AddBand(unsigned long count);
    // Removes bands from the end (all when asked for more), then respaces the centres.
    virtual void DeleteBand(unsigned long count);
    virtual bool IsShowBandWidth() const { return true; }
    // Spreads the centres over ten octaves from 20 Hz; gains and widths stay.
    virtual void SetupBandData();

    // The FFT equaliser with the bands' response.
    LSoundSource OpenSource(LSoundSource& upstream) override;
    LSoundProcess* GetNewCopy() const override;

    int GetEditorType() const override { return kEditorTypeBandEq; }
    void GetEditorSize(int& width, int& height) const override;
    void SetPreset(int index) override { preset = index; }
    int GetIndexInPreset() const override { return preset; }

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;

    // The response in decibels at each bin of the FFT equaliser for a rate.
    void GetResponseDecibels(int rateHz, double* decibels) const;

protected:
    // Copies of the other's bands in place of this one's.
    void CopyBandsFrom(const LSPEqBand& other);
    // Loads the chunks inside a class's own outer container, skipping the others.
    void LoadOuterContainer(LSoundProcessReader& reader, LSoundProcessChunks& chunks, std::uint16_t containerId);
    void SaveOuterContainer(LSoundProcessWriter& writer, std::uint16_t containerId) const;

private:
    void LoadBand(LSoundProcessReader& reader, LSoundProcessChunk& container);

    LList<Band> bands;
    int preset = -1;
};
