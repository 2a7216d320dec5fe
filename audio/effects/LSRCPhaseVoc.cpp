#include "LSRCPhaseVoc.h"

#include "LEffectMath.h"
#include "LFFT.h"
#include "LPhaseVocAnalysis.h"
#include "LPhaseVocFloat.h"
#include "LSampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int kLargeCeilingAbove = 1048575;
constexpr int kLargeCeiling = 0x200000;
constexpr int kMinHopShift = 1;  // two synthesis hops fit in half a frame

int FFTBitsForRate(int rate)
{
    const int served = rate < LSRCPhaseVoc::kHighestRateHz ? rate : LSRCPhaseVoc::kHighestRateHz;
    return LFFT::GetBits(static_cast<unsigned long>(served >> LSRCPhaseVoc::kFrameRateShift));
}

int RoundHalfAway(double x)
{
    return LTruncToInt(x >= 0 ? x + 0.5 : x - 0.5);
}

} // namespace

LSRCPhaseVoc::Channel::Channel(int binCount, int hop)
    : newer(2 * hop), older(2 * hop), synthRe(binCount + 1), synthIm(binCount + 1), analysisPhase(binCount + 1),
      synthesisPhase(binCount), storedFrequency(binCount), lastMagnitude(binCount + 1), lastPeaks(binCount),
      lastRegionOf(binCount + kRegionPaddingBins), transient(binCount)
{
}

int LSRCPhaseVoc::PeakCeilingOver(int upstreamCeiling)
{
    return upstreamCeiling > kLargeCeilingAbove ? kLargeCeiling : 2 * upstreamCeiling;
}

LSRCPhaseVoc::LSRCPhaseVoc(LSoundSource& source, double speed, bool flag, int hopShift)
    : LSoundProcessBase(source), ratio(std::fabs(speed)), positionsInOutput(flag),
      n(1 << FFTBitsForRate(sampleRate)), bins(n / 2),
      hopSynthesis(std::max(1, n >> std::max(kMinHopShift, hopShift))),
      hopAnalysis(std::max(1, RoundHalfAway(hopSynthesis * ratio))),
      synthesisGain(1.0 / std::sqrt(2.0 * n / hopAnalysis) + kSynthesisGainOffset), fft(FFTBitsForRate(sampleRate)),
      window(n), windowFloat(n), timeWeightedFloat(n), fadeOut(hopSynthesis), magnitude(bins + 1), phase(bins + 1),
      unwrapped(bins),
      frequency(bins + kRegionPaddingBins), singleMagnitude(bins + 1),
      energyBelow(bins + 2), crossBelow(bins + 2), peaks(bins),
      regionStart(bins), regionOf(bins + kRegionPaddingBins), centreOfGravity(bins), regions(bins),
      synthesisLevel(bins), synthesisAngle(bins),
      quarterResynthesis(2 * hopSynthesis <= n / 4), workRe(n), workIm(n), rightRe(channels == 2 ? n : 0),
      rightIm(channels == 2 ? n : 0), transformRe(n), transformIm(n)
{
    peakCeiling = PeakCeilingOver(peakCeiling);
    for (int i = 0; i < n; ++i) {
        windowFloat[i] = static_cast<float>(window[i]);
        timeWeightedFloat[i] = static_cast<float>(window[i] * i);
    }
    for (int i = 0; i < hopSynthesis; ++i)
        fadeOut[i] = static_cast<double>(hopSynthesis - i) / hopSynthesis;
    resynthesisGain.resize(2 * hopSynthesis);
    resynthesisAt.resize(2 * hopSynthesis);
    for (int i = 0; i < 2 * hopSynthesis; ++i) {
        resynthesisGain[i] = synthesisGain * window[bins + i];
        resynthesisAt[i] = fft.GetBitReverse()[i];
    }
    // Until the first read the position is the upstream's.
    outputPosition = bins;
    latency = bins - hopAnalysis;
    if (sampleRate > kHighestRateHz) {
        status = kSoundStatusUnsupported;
        return;
    }
    // A window of N frames plus one hop must fit, whatever the rate.
    inputFrames = std::max(kInputSeconds * sampleRate, n + 2 * (hopAnalysis + 1));
    input = LTryAllocateSamples(static_cast<std::size_t>(inputFrames) * channels);
    if (!input) {
        status = kSoundStatusErrorSource;
        return;
    }
    state.reserve(channels);
    for (int c = 0; c < channels; ++c)
        state.emplace_back(bins, hopSynthesis);
}

void LSRCPhaseVoc::ReadUpstream(int frame, int frames)
{
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, kMaxReadFrames);
        upstream.Read(Frame(frame + done), count);
        done += count;
    }
}

void LSRCPhaseVoc::FillWindowAround(int centre)
{
    // Buffer frame Ha holds upstream frame centre - N/2; NextBuffer reads the
    // window's last Ha frames. Frames before the upstream's start are silence.
    inputPosition = 0;
    hopShortfall = 0;
    const int count = std::max(0, n - hopAnalysis);
    const int first = centre + bins - hopAnalysis - count;
    const int silent = std::clamp(-first, 0, count);
    std::fill(Frame(hopAnalysis), Frame(hopAnalysis + silent), 0);
    upstream.Seek(std::max(0, first));
    ReadUpstream(hopAnalysis + silent, count - silent);
}

void LSRCPhaseVoc::Restart()
{
    // The first pair fades from the frame one analysis hop before the
    // upstream's position into the frame on it, so the first frame played is
    // the upstream's own: nothing at the start is skipped.
    FillWindowAround(upstream.GetPositionSample() - hopAnalysis);
    NextBuffer();
    // The stage starts from silence: the first pair fades in from nothing
    // instead of from that frame, whose phases are not the upstream's and
    // would start the sound mid-wave with a click. The frame still sets the
    // phases the next one follows on from.
    for (Channel& channel : state)
        std::fill(channel.newer.begin(), channel.newer.end(), 0.0);
    outputPosition = bins;
    latency = bins - hopAnalysis;
    restartPending = false;
    delivered = false;
}

void LSRCPhaseVoc::NextBuffer()
{
    const double exact = hopSynthesis * ratio + hopShortfall;
    hopNow = std::max(1, RoundHalfAway(exact));
    // Bounded: below half a frame a hop the hops stay at one.
    hopShortfall = std::clamp(exact - hopNow, -1.0, 1.0);
    inputPosition += hopNow;
    if (inputPosition + n > inputFrames) {
        std::memmove(Frame(0), Frame(inputPosition), sizeof(int) * static_cast<std::size_t>(n - hopNow) * channels);
        inputPosition = 0;
    }
    ReadUpstream(inputPosition + n - hopNow, hopNow);
    if (channels == 2) {
        // Both frames in one pass over the samples and the windows.
        LoadRotatedStereoFrame(Frame(inputPosition), windowFloat.data(), timeWeightedFloat.data(), n, workRe.Data(),
                               workIm.Data(), rightRe.Data(), rightIm.Data());
        Analyse(state[0], workRe.Data(), workIm.Data());
        Analyse(state[1], rightRe.Data(), rightIm.Data());
    } else {
        for (int c = 0; c < channels; ++c) {
            LoadRotatedFrame(Frame(inputPosition) + c, channels, windowFloat.data(), timeWeightedFloat.data(), n,
                             workRe.Data(), workIm.Data());
            Analyse(state[c], workRe.Data(), workIm.Data());
        }
    }
    // Two channels share one inverse transform: one in the real part, one in the
    // imaginary part.
    for (int c = 0; c < channels; c += 2)
        Resynthesise(&state[c], c + 1 < channels ? &state[c + 1] : nullptr);
}

void LSRCPhaseVoc::Analyse(Channel& channel, float* re, float* im)
{
    // In natural order, put there by the transform's last pass, and unscaled: 1/N is a
    // power of two, so scaling in the split gives the same values as the scaled
    // transform.
    float* naturalRe = transformRe.Data();
    float* naturalIm = transformIm.Data();
    fft.DoFFTToNatural(re, im, naturalRe, naturalIm);
    const float scale = 0.5f / static_cast<float>(n);
    // Bin N/2 too, which nothing reads: the loops over the bins then run in whole
    // vectors.
    SplitToPolar(naturalRe, naturalIm, n, scale, bins + 1, magnitude.data(), singleMagnitude.data(), phase.data(),
                 energyBelow.data(), crossBelow.data());
    FindPeaks(singleMagnitude.data(), bins, peaks.data(), peakCount, LdB<signed char>(kPeakThresholdDecibels));
    if (peakCount == 0) {
        InstantaneousFrequencies(phase.data(), channel.analysisPhase.data(), frequency.data(), 0, bins, n,
                                 hopNow);
        PropagateHorizontally(channel);
        channel.untrackedPeaks = true;
    } else {
        // The regions between peaks are found from the frequencies from the first peak
        // to the last only.
        InstantaneousFrequencies(phase.data(), channel.analysisPhase.data(), frequency.data(), peaks[0],
                                 peaks[peakCount - 1] + 1, n, hopNow);
        FindRegions(channel);
        LockPhasesVertically(channel);
    }
    // Bins 0 and N/2 keep what was analysed (written after the loops over all bins,
    // which make bin 0 along with the others): they are their own mirrors, real,
    // twice the value transformed.
    channel.synthRe[0] = 2.0 * scale * naturalRe[0];
    channel.synthIm[0] = 0;
    channel.synthRe[bins] = 2.0 * scale * naturalRe[bins];
    channel.synthIm[bins] = 0;
}

void LSRCPhaseVoc::FindRegions(const Channel&)
{
    ::FindRegions(frequency.data(), peaks.data(), peakCount, bins, regionStart.data(), regionOf.data());
}

void LSRCPhaseVoc::PropagateHorizontally(Channel& channel)
{
    for (int k = 1; k < bins; ++k)
        channel.synthesisPhase[k] += frequency[k] * hopSynthesis;
    // From bin 0 (which the caller then sets) so that the loop runs in whole vectors.
    PolarToRectangularFloat(magnitude.data(), channel.synthesisPhase.data(), channel.synthRe.data(),
                            channel.synthIm.data(), bins);
    // The frame's phases are kept for the next: taken over, not copied.
    std::swap(phase, channel.analysisPhase);
}

void LSRCPhaseVoc::ComputeCentresOfGravity()
{
    // Every region holds a peak within 40 dB of the frame's largest bin, so its share
    // of the running sums is far above their rounding.
    for (int q = 0; q < peakCount; ++q) {
        const int start = regionStart[q];
        const int end = q + 1 < peakCount ? regionStart[q + 1] : bins;
        const double energy = energyBelow[end] - energyBelow[start];
        const double crossSum = crossBelow[end] - crossBelow[start];
        centreOfGravity[q] = energy > 0 ? crossSum / (n * energy) : 0;
    }
}

void LSRCPhaseVoc::LockPhasesVertically(Channel& channel)
{
    ComputeCentresOfGravity();
    if (channel.untrackedPeaks) {
        std::copy_n(peaks.begin(), peakCount, channel.lastPeaks.begin());
        channel.lastPeakCount = peakCount;
        channel.lastRegionOf = regionOf;
        channel.untrackedPeaks = false;
    }
    UnwrapPhase(phase.data(), unwrapped.data(), bins);
    const double beta = (static_cast<double>(hopSynthesis) / hopAnalysis) / 3 + 2.0 / 3;
    // Each peak is followed from the previous frame's phases, which the bins keep until
    // all regions are made below, also where a peak's previous bin lies in another
    // region.
    const double binFrequency = 2 * M_PI / n;
    bool anyTransient = false;
    for (int q = 0; q < peakCount; ++q) {
        const int k = peaks[q];
        const int previous = channel.lastPeaks[channel.lastRegionOf[k]];
        const double omega = binFrequency * k;
        const double f = omega + PrincipalArgument(phase[k] - channel.analysisPhase[previous] - hopNow * omega) /
                                     hopNow;
        LockedRegion& region = regions[q];
        region.start = regionStart[q];
        region.end = q + 1 < peakCount ? regionStart[q + 1] : bins;
        region.peakUnwrapped = unwrapped[k];
        region.peakTheta = f * hopSynthesis + channel.synthesisPhase[previous];
        region.frequency = f;
        region.transient = centreOfGravity[q] > kTransientCentreOfGravity;
        anyTransient = anyTransient || region.transient;
        if (region.transient)
            channel.transient[k] = 1;
        // After a transient the region starts again from phase 0.
        region.restart = !region.transient && channel.transient[previous];
        if (region.restart)
            channel.transient[previous] = 0;
    }
    // The regions cover bins 1 .. bins - 1. Without a transient region every level is
    // the bin's magnitude, read where it is.
    double* level = anyTransient ? synthesisLevel.data() : magnitude.data();
    const LockedBins arrays = {unwrapped.data(),           phase.data(),
                               magnitude.data(),           channel.synthesisPhase.data(),
                               channel.analysisPhase.data(), channel.storedFrequency.data(),
                               channel.lastMagnitude.data(), level,
                               synthesisAngle.data()};
    LockRegionsInPlace(regions.data(), peakCount, arrays, beta, hopSynthesis);
    // From bin 0 (which the caller then sets) so that the loop runs in whole vectors.
    PolarToRectangularFloat(level, synthesisAngle.data(), channel.synthRe.data(), channel.synthIm.data(), bins);
    // The frame's magnitudes, phases and peaks are kept for the next: taken over, not
    // copied.
    std::swap(magnitude, channel.lastMagnitude);
    std::swap(phase, channel.analysisPhase);
    RestartAnalysisPhases(regions.data(), peakCount, channel.analysisPhase.data());
    std::swap(peaks, channel.lastPeaks);
    channel.lastPeakCount = peakCount;
    // Every bin's region is written anew for the next frame with peaks.
    std::swap(channel.lastRegionOf, regionOf);
}

void LSRCPhaseVoc::Resynthesise(Channel* first, Channel* second)
{
    // Two real frames in one transform: only the 2 Hs samples from the frame's centre on
    // are ever played, which after the rotation by N/2 are the transform's first 2 Hs
    // values, so only those are looked up (and where they lie within the first quarter,
    // only that quarter is made, in natural order).
    float* re = workRe.Data();
    float* im = workIm.Data();
    JoinPairSpectra(first->synthRe.data(), first->synthIm.data(), second ? second->synthRe.data() : nullptr,
                    second ? second->synthIm.data() : nullptr, n, re, im);
    const unsigned* at = resynthesisAt.data();
    if (quarterResynthesis) {
        fft.DoInverseFFTFirstQuarterToNatural(re, im, transformRe.Data(), transformIm.Data());
        re = transformRe.Data();
        im = transformIm.Data();
    } else {
        fft.DoInverseFFTToBitReversed(re, im);
    }
    std::swap(first->newer, first->older);
    if (second)
        std::swap(second->newer, second->older);
    const double* gain = resynthesisGain.data();
    double* newer = first->newer.data();
    if (quarterResynthesis) {
        for (int i = 0; i < 2 * hopSynthesis; ++i)
            newer[i] = re[i] * gain[i];
        if (second) {
            newer = second->newer.data();
            for (int i = 0; i < 2 * hopSynthesis; ++i)
                newer[i] = im[i] * gain[i];
        }
        return;
    }
    for (int i = 0; i < 2 * hopSynthesis; ++i)
        newer[i] = re[at[i]] * gain[i];
    if (second) {
        newer = second->newer.data();
        for (int i = 0; i < 2 * hopSynthesis; ++i)
            newer[i] = im[at[i]] * gain[i];
    }
}

void LSRCPhaseVoc::Read(int* buffer, int frames)
{
    if (!input || frames <= 0) {
        std::fill_n(buffer, std::max(0L, static_cast<long>(frames) * channels), 0);
        return;
    }
    if (restartPending)
        Restart();
    const int firstOfPair = bins - hopSynthesis;
    for (int done = 0; done < frames;) {
        while (bins - outputPosition < 1) {
            NextBuffer();
            outputPosition -= hopSynthesis;
        }
        const int run = std::min(bins - outputPosition, frames - done);
        const int first = outputPosition - firstOfPair;  // 0 .. Hs - 1
        int* out = buffer + static_cast<long>(done) * channels;
        if (channels == 2) {
            CrossFadeStereo(fadeOut.data() + first, state[0].older.data() + hopSynthesis + first,
                            state[1].older.data() + hopSynthesis + first, state[0].newer.data() + first,
                            state[1].newer.data() + first, run, out);
        } else {
            for (int i = 0; i < run; ++i) {
                const double h = fadeOut[first + i];
                for (int c = 0; c < channels; ++c)
                    out[static_cast<long>(i) * channels + c] = LTruncToInt(
                        h * state[c].older[hopSynthesis + first + i] + (1 - h) * state[c].newer[first + i]);
            }
        }
        outputPosition += run;
        done += run;
        delivered = true;
    }
}

void LSRCPhaseVoc::Seek(int position)
{
    if (!input || !delivered) {
        upstream.Seek(positionsInOutput ? LTruncToInt(position * ratio) : position);
        if (input)
            Restart();
        return;
    }
    // While playing only the audio analysed moves; the synthesis carries on.
    // The frames of the current pair not yet handed out are played first (as
    // the first frames from the new place), then the pair fades from the last
    // frame into the new place's, whose phases follow on from it. A jump back
    // by a loop of whole cycles thus joins without a seam, and any other one
    // fades over a synthesis hop instead of restarting with a step.
    const int pending = outputPosition - bins;
    FillWindowAround(positionsInOutput ? LTruncToInt((static_cast<double>(position) - pending) * ratio)
                                       : LTruncToInt(position - pending * ratio));
}

int LSRCPhaseVoc::GetPositionSample() const
{
    // The frames of the current pair not yet handed out count output frames; the
    // latency counts upstream frames. Each is scaled into the unit of the positions,
    // so that the position moves on by one with every frame read.
    int p = upstream.GetPositionSample();
    const int pending = outputPosition - bins;
    int d;
    if (positionsInOutput) {
        d = LTruncToInt(pending - latency / ratio);
        p = LTruncToInt(p / ratio);
    } else {
        d = LTruncToInt(pending * ratio - latency);
    }
    return std::max(0, LSaturateToInt(static_cast<long long>(p) + upstream.AdjustRelativeOffset(d, p)));
}

int LSRCPhaseVoc::GetEndSample() const
{
    return EndSampleOver(upstream, ratio, positionsInOutput, playsTail);
}

int LSRCPhaseVoc::EndSampleOver(const LSoundSource& upstream, double ratio, bool flag, bool tail)
{
    const int n = 1 << FFTBitsForRate(upstream.GetSampleRate());
    const int end = upstream.GetEndSample();
    if (upstream.IsStreaming())
        return end - n;
    const int last = tail && end != kEndlessFrame ? LSaturateToInt(static_cast<long long>(end) + n) : end;
    return flag ? LTruncToInt(last / std::fabs(ratio)) : last;
}

int LSRCPhaseVoc::AdjustRelativeOffset(int offset, int position)
{
    if (!positionsInOutput)
        offset = LTruncToInt(offset * ratio);
    return upstream.AdjustRelativeOffset(offset, position);
}

bool LSRCPhaseVoc::ControlMessage(int code, long* value)
{
    if (code != kControlTranslateOffset || positionsInOutput)
        return false;
    *value = LTruncToInt(*value * ratio);
    upstream.ControlMessage(code, value);
    return true;
}
