// Frames through the video pump and the frame-rate sources beside a bare
// read-and-write loop over the same in-memory 1080p source and null sink
// (the peer): what the pump's thread and reports, and each frame-rate stage,
// add per frame. A frame-rate stage that passes frames on should hand the
// source's pixels over without a copy. Counters: microseconds per frame and
// heap calls per frame after the first frames. Times are the process's CPU
// time.
#include "BenchPairs.h"
#include "LFixedFramerateSource.h"
#include "LProcessEventQueue.h"
#include "LProcessInterfaceVoid.h"
#include "LThreadRunOnMainThread.h"
#include "LVideoLimitFpsSource.h"
#include "LVideoMinimumFpsSource.h"
#include "LVideoSourceToSink.h"

#include <benchmark/benchmark.h>

#include "../tests/support/HeapCallCounter.h"

#include <functional>

using testsupport::gHeapCalls;

namespace {

constexpr int kFrames = 2500; // 100 s at 25 fps

// 1080p B8G8R8A8 pictures at 25 fps from memory: the frame's store is made
// once and each read only stamps it, as a decoder handing out its picture
// would.
class MemorySource : public LVideoSourceBase {
public:
    MemorySource()
    {
        mFormat.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, 1920, 1080);
        mFormat.frameRate = 25;
        iLength = kFrames * 40;
    }
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (m_next >= kFrames)
            return false;
        frame.image.CreateIfChanged(kPixelFormatB8G8R8A8, 1920, 1080);
        frame.image.GetPlaneData(0)[0] = uint8_t(m_next);
        frame.timeMs = iPosition = m_next * 40;
        ++m_next;
        return true;
    }
    bool Seek(int ms) override
    {
        m_next = ms / 40;
        return true;
    }
    bool IsEnd() override { return m_next >= kFrames; }

private:
    int m_next = 0;
};

class NullSink : public LVideoSinkBase {
public:
    bool WriteFrame(const LVideoFrame& frame) override
    {
        checksum += frame.image.GetPlaneData(0)[0];
        iPosition = frame.timeMs;
        ++frames;
        return true;
    }
    long checksum = 0;
    int frames = 0;
};

using Stage = std::function<LVideoSource(const LVideoSource&)>;

LVideoSource Direct(const LVideoSource& inner)
{
    return inner;
}
LVideoSource Limit(const LVideoSource& inner)
{
    return LVideoSource(new LVideoLimitFpsSource(inner, 30));
}
LVideoSource Minimum(const LVideoSource& inner)
{
    return LVideoSource(new LVideoMinimumFpsSource(inner));
}
LVideoSource Fixed(const LVideoSource& inner)
{
    return LVideoSource(new LFixedFramerateSource(inner, 25));
}

void Report(benchmark::State& state, long frames, long heapCalls)
{
    state.counters["us_per_frame"] = benchmark::Counter(double(frames) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_per_frame"] = double(heapCalls) / double(frames);
}

// Each benchmark builds its chain once and runs it from the start in every
// iteration; an untimed first run gives every frame its store, so the
// figures are the steady state (a real player or conversion keeps its chain
// for the whole file).

// The peer: read and write on the calling thread, nothing else.
void BM_Bare(benchmark::State& state, Stage stage)
{
    LProcessInterfaceVoid job;
    LVideoSource chain = stage(LVideoSource(new MemorySource));
    NullSink sink;
    LVideoFrame frame;
    auto run = [&] {
        chain->Seek(0);
        while (chain->ReadFrame(job, frame, kVideoReadTimeoutMs))
            sink.WriteFrame(frame);
    };
    run();
    const long heapBefore = gHeapCalls.load();
    const int framesBefore = sink.frames;
    for (auto _ : state)
        run();
    Report(state, sink.frames - framesBefore, gHeapCalls.load() - heapBefore);
    benchmark::DoNotOptimize(sink.checksum);
}

// Ours: the pump's thread reads and writes and posts its reports, which the
// main thread delivers once the run ended.
void BM_Pump(benchmark::State& state, Stage stage)
{
    LThreadRunOnMainThread::Init();
    {
        LVideoSource chain = stage(LVideoSource(new MemorySource));
        auto* sink = new NullSink;
        LVideoSink keepSink(sink);
        LVideoSourceToSink pump;
        pump.SetSource(chain);
        pump.SetSink(keepSink);
        auto run = [&] {
            chain->Seek(0);
            pump.Start(LThread::kPriorityJob);
            pump.GetFinishedSignal().WaitSignal(kWaitForeverMs);
            while (LProcessClearEventQueue(nullptr) == 0) {
            }
        };
        run();
        const long heapBefore = gHeapCalls.load();
        const int framesBefore = sink->frames;
        for (auto _ : state)
            run();
        Report(state, sink->frames - framesBefore, gHeapCalls.load() - heapBefore);
    }
    LThreadRunOnMainThread::Destroy();
}

} // namespace

BENCHMARK_CAPTURE(BM_Pump, direct, Stage(Direct))->Name("Pump/Ours/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, direct, Stage(Direct))->Name("Pump/BareLoop/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Pump, limit, Stage(Limit))->Name("PumpLimit30/Ours/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, limit, Stage(Direct))->Name("PumpLimit30/BareLoop/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Pump, minimum, Stage(Minimum))->Name("PumpMinimum/Ours/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, minimum, Stage(Direct))->Name("PumpMinimum/BareLoop/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Pump, fixed, Stage(Fixed))->Name("PumpFixed25/Ours/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, fixed, Stage(Direct))->Name("PumpFixed25/BareLoop/1080p")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCH_PAIRS_MAIN_CPU()
