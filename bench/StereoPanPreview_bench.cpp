// What the stereo pan dialog's preview thread does after each edit, on a
// 5-minute 44.1 kHz stereo WAV: pan it along a curve and build the two
// waveform profiles (the preview strip and the curve editor's), beside sox
// copying the same file ("sox in.wav out.wav"), a program that reads and
// writes every sample once.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LProcessInterface.h"
#include "LWaveControlPreview.h"
#include "LWaveFile.h"
#include "StereoPanCurve.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

benchtemp::TempFolder& Folder()
{
    static benchtemp::TempFolder folder("vorn-panpreview-bench");
    return folder;
}

const std::string& Wav()
{
    static const std::string path = [] {
        const std::string wav = Folder().Path() + "/music.wav";
        benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300",
                                   "pinknoise", "synth", "300", "sine", "amod", "1.7", "vol", "0.5" });
        return wav;
    }();
    return path;
}

// A waveform strip of the dialog's size, with nothing on screen to repaint.
class Strip : public LWaveControlPreview {
public:
    Strip(int width, int height)
    {
        iViewWidth = width;
        iViewHeight = height;
    }

protected:
    void RequestRepaint() override { }
};

struct NeverStop : LProcessInterface {
    bool IsToStop() override { return false; }
    int ProcessWait(unsigned) override { return 0; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return 0; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return 0; }
};

void BM_Ours(benchmark::State& state)
{
    LSoundSource track = LWaveFile::OpenSource(Wav().c_str());
    if (track.Error()) {
        state.SkipWithError("no input");
        return;
    }
    LPointList curve = StereoPanCurve::PresetPoints(3, 568, 400, 28);
    NeverStop job;
    for (auto _ : state) {
        Strip preview(520, 33), editor(568, 400);
        LSoundSource panned = StereoPanCurve::OpenPanned(curve, 568, 400, track);
        panned.Seek(0);
        preview.Load(panned, job);
        panned.Seek(0);
        editor.Load(panned, job);
        benchmark::DoNotOptimize(editor.GetColumnCount());
    }
}

void BM_Sox(benchmark::State& state)
{
    const std::string out = Folder().Path() + "/copy.wav";
    const std::string& in = Wav();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchprogram::RunProgram({ "sox", in, out }));
}

} // namespace

BENCHMARK(BM_Ours)->Name("PanPreview5min/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sox)->Name("PanPreview5min/sox")->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall time: the peer runs as a program of its own, whose CPU time this
// process does not see.
BENCH_PAIRS_MAIN()
