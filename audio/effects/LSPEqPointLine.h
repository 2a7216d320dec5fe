#pragma once

#include "LSoundProcess.h"

#include <vector>

// "Visual EQ": a line of (frequency, gain) points joined by straight segments,
// opened as the FFT equaliser. The visual EQ editor works on the points directly.
class LSPEqPointLine : public LSoundProcess {
public:
    struct Point {
        float frequency;  // Hz
        float gain;       // dB
    };
    static constexpr int kGrowthStep = 128;
    static constexpr int kEditorWidth = 500;
    static constexpr int kEditorHeight = 250;
    static constexpr std::uint16_t kLogScaleChunkId = 4099;
    static constexpr std::uint16_t kPointContainerId = 8192;
    static constexpr std::uint16_t kFrequencyChunkId = 4097;
    static constexpr std::uint16_t kGainChunkId = 4098;

    // A flat line from 10 Hz to 20000 Hz.
    LSPEqPointLine();

    // The FFT equaliser with the line's response; upstream itself with no points.
    LSoundSource OpenSource(LSoundSource& upstream) override;
    void GetName(char* text) const override;
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeVisualEq; }
    LSoundProcess* GetNewCopy() const override;

    int GetEditorType() const override { return kEditorTypeVisualEq; }
    void GetEditorSize(int& width, int& height) const override;
    void SetPreset(int index) override { preset = index; }
    int GetIndexInPreset() const override { return preset; }

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;

    // Places the point after the last point whose frequency is not above its own.
    void Insert(Point point);
    void Clear() { points.clear(); }
    const std::vector<Point>& GetPoints() const { return points; }
    bool IsLogScale() const { return logScale; }
    void SetLogScale(bool on) { logScale = on; }

    // The curve of the FFT equaliser (percent per bin) for a rate.
    void GetResponsePercent(int rateHz, double* percent) const;

private:
    void LoadPoint(LSoundProcessReader& reader, LSoundProcessChunk& container);

    std::vector<Point> points;
    bool logScale = false;  // how the editor spaces its axis; the sound does not depend on it
    int preset = -1;
};
