// The chain a deck plays: built from the track outward (on the main thread,
// or from a recipe on the chain preparer), read by the output player's feeder
// thread.
#include "DJDeck.h"

#include "DJDeckSourceBase.h"
#include "DJOpenTrack.h"
#include "LConvertRateBase.h"
#include "LLoopSaveSource.h"
#include "LLoopSource.h"
#include "LLoopSourceBase.h"
#include "LRenderAheadSourceBase.h"
#include "LSPPan.h"
#include "LSPPhaseVoc.h"
#include "LSRCPhaseVoc.h"
#include "LSPPitchSpeed.h"
#include "VScratch.h"
#include "VSoundProcessChain.h"

#include <cmath>
#include <memory>

namespace {

// The pitch-keeping tempo stage of a chain built to be handed over later,
// made where the chain is first sought: on the chain preparer, which seeks
// and primes it, so that the main thread does not pay for the vocoder's
// buffers. Every chain is sought before the feeder reads it.
class LateTempoStage : public LSoundSourceBase {
public:
    LateTempoStage(const LSoundSource& input, double speed)
        : LSoundSourceBase(input.GetSampleRate(), input.GetChannels(), LSRCPhaseVoc::PeakCeilingOver(input.GetPeakCeiling())),
          upstream(input), rate(speed)
    {
    }
    void Read(int* buffer, int frames) override { Stage().Read(buffer, frames); }
    int GetPositionSample() const override { return Stage().GetPositionSample(); }
    int GetEndSample() const override
    {
        // Asked when a loop is put over the stage, still on the main thread.
        return stage ? stage->GetEndSample() : LSRCPhaseVoc::EndSampleOver(upstream, rate, true, true);
    }
    void Seek(int frame) override { Stage().Seek(frame); }
    bool ControlMessage(int code, long* value) override { return Stage().ControlMessage(code, value); }
    int AdjustRelativeOffset(int offset, int position) override { return Stage().AdjustRelativeOffset(offset, position); }
    bool IsStreaming() const override { return Stage().IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { Stage().WaitForStreamingData(milliseconds); }

private:
    LSoundSource& Stage() const
    {
        if (!stage) {
            // Played to the track's end, the last sound dies away.
            LSPPhaseVoc stretch(rate, true);
            stretch.playsTail = true;
            stage = std::make_unique<LSoundSource>(stretch.OpenSource(upstream));
        }
        return *stage;
    }

    mutable LSoundSource upstream;
    const double rate;
    mutable std::unique_ptr<LSoundSource> stage;
};

}  // namespace

LSoundSource DJDeck::BuildSource(ScratchStage scratch)
{
    // Before a track is shared (nothing loaded) the chain sits on the error source.
    return OpenSource(sharedTrack ? sharedTrack->OpenTap() : trackSource, scratch);
}

LSoundSource DJDeck::BuildSourceForSwap()
{
    return OpenSource(sharedTrack ? sharedTrack->OpenTap() : trackSource, ScratchStage::kAsDeck, false);
}

std::shared_ptr<DJDeck::ChainRecipe> DJDeck::PlanSourceForSwap()
{
    if (scratching || !sharedTrack)
        return nullptr;
    return Recipe(sharedTrack->OpenTap(), ScratchStage::kAsDeck, false, true);
}

LSoundSource DJDeck::BuildSourceAtRate(double newRate, int& loopStartAtRate, int& loopLengthAtRate)
{
    return BuildFromRecipe(*RecipeAtRate(newRate, loopStartAtRate, loopLengthAtRate, false));
}

std::shared_ptr<DJDeck::ChainRecipe> DJDeck::PlanSourceAtRate(double newRate, int& loopStartAtRate,
                                                              int& loopLengthAtRate)
{
    if (scratching || !sharedTrack)
        return nullptr;
    return RecipeAtRate(newRate, loopStartAtRate, loopLengthAtRate, true);
}

std::shared_ptr<DJDeck::ChainRecipe> DJDeck::RecipeAtRate(double newRate, int& loopStartAtRate,
                                                          int& loopLengthAtRate, bool copyEffects)
{
    const double keptRates[] = {rate, previousRate};
    const int keptPlaces[] = {startPosition, currentPosition, loopStart, loopLength};
    int keptCues[kCueCount];
    for (int i = 0; i < kCueCount; ++i)
        keptCues[i] = cuePoints[i].position;
    SetPitch(newRate);
    std::shared_ptr<ChainRecipe> recipe =
        Recipe(sharedTrack ? sharedTrack->OpenTap() : trackSource, ScratchStage::kAsDeck, false, copyEffects);
    loopStartAtRate = loopActive && loopLength > 0 ? loopStart : 0;
    loopLengthAtRate = loopActive && loopLength > 0 ? loopLength : 0;
    rate = keptRates[0];
    previousRate = keptRates[1];
    startPosition = keptPlaces[0];
    currentPosition = keptPlaces[1];
    loopStart = keptPlaces[2];
    loopLength = keptPlaces[3];
    for (int i = 0; i < kCueCount; ++i)
        cuePoints[i].position = keptCues[i];
    return recipe;
}

LSoundSource DJDeck::TakeSource(const LSoundSource& chain)
{
    LSoundSource replaced = outputSource;
    outputSource = chain;
    return replaced;
}

LSoundSource DJDeck::OpenSource()
{
    TakeSource(BuildSource());
    return outputSource;
}

LSoundSource DJDeck::OpenSource(LSoundSource input, ScratchStage scratchStage, bool primeAtStart)
{
    return BuildFromRecipe(*Recipe(std::move(input), scratchStage, primeAtStart, false));
}

std::shared_ptr<DJDeck::ChainRecipe> DJDeck::Recipe(LSoundSource input, ScratchStage scratchStage, bool primeAtStart,
                                                    bool copyEffects)
{
    auto recipe = std::make_shared<ChainRecipe>();
    recipe->input = std::move(input);
    recipe->start = startPosition;
    recipe->equalizer = equalizer;
    if (effectChain && position >= kDeckA && position <= kDeckB) {
        for (const VSoundProcess* entry = *effectChain->GetProcessList(position); entry; entry = entry->next) {
            if (!entry->effect || !entry->applied || entry->effect->IsBypassed())
                continue;
            if (!copyEffects) {
                recipe->effects.push_back(entry->effect);
                continue;
            }
            // A copy is made from the settings alone, as the stage is.
            std::unique_ptr<LSoundProcess> copy(entry->effect->GetNewCopy());
            if (!copy)
                return nullptr;
            recipe->effects.push_back(copy.get());
            recipe->copies.push_back(std::move(copy));
        }
    }
    if (panOn)
        recipe->pan = std::make_unique<LSPPan>(panPoints);
    recipe->rate = rate;
    recipe->pitchLock = pitchLock;
    recipe->withScratch = scratching && scratchStage == ScratchStage::kAsDeck;
    recipe->primeAtStart = primeAtStart;
    recipe->loop = loopActive && loopLength > 0;
    recipe->loopStart = loopStart;
    recipe->loopLength = loopLength;
    recipe->scratchMoves = &scratchMoves;
    recipe->scratchStart = scratchStartPosition;
    recipe->levelRing = &levelRing;
    return recipe;
}

LSoundSource DJDeck::BuildFromRecipe(ChainRecipe& recipe)
{
    LSoundSource input = recipe.input;
    if (input.Error())
        return input;
    input.Seek(recipe.start);
    LSoundSource source = recipe.equalizer.OpenSource(input);
    for (LSoundProcess* effect : recipe.effects)
        source = effect->OpenSource(source);
    if (recipe.pan)
        source = recipe.pan->OpenSource(source);
    if (std::fabs(recipe.rate - 1.0) > kRateEpsilon) {
        // Scratching needs the resampler: the vocoder cannot follow the hand.
        if (!recipe.pitchLock || recipe.withScratch) {
            LSPPitchSpeed varispeed(recipe.rate, false);
            source = varispeed.OpenSource(source);
        } else if (!recipe.primeAtStart && input.GetSampleRate() <= LSRCPhaseVoc::kHighestRateHz) {
            source = LSoundSource(new LateTempoStage(source, recipe.rate));
        } else {
            // Played to the track's end, the last sound dies away.
            LSPPhaseVoc stretch(recipe.rate, true);
            stretch.playsTail = true;
            source = stretch.OpenSource(source);
        }
        // The start is in output samples: the tempo stage maps it to the track.
        if (recipe.primeAtStart)
            source.Seek(recipe.start);
    }
    // The loop as its node wraps a place: the metering node at the end takes
    // a place before the start into it too (the scratch stage moves by itself).
    int wrapStart = 0;
    int wrapLength = 0;
    if (recipe.loop) {
        LLoopSource loop;
        source = loop.OpenSource(source, recipe.loopStart, recipe.loopStart + recipe.loopLength);
        if (const auto* node = dynamic_cast<const LLoopSourceBase*>(source.Get()); node && !recipe.withScratch) {
            wrapStart = node->GetLoopStart();
            wrapLength = node->GetLoopEnd() - node->GetLoopStart();
        }
    }
    if (recipe.withScratch) {
        VScratch scratch(recipe.scratchMoves, recipe.scratchStart);
        source = scratch.OpenSource(source);
    }
    // The console has the new chain's first block rendered ahead, before the
    // feeder takes the chain over (see DJConsole::SwapDeckChainsAtCut).
    const LSoundSource primed(new LRenderAheadSourceBase(source));
    return LSoundSource(new DJDeckSourceBase(primed, recipe.levelRing, wrapStart, wrapLength));
}

int DJDeck::ChainPlace(int place) const
{
    const auto* meter = dynamic_cast<const DJDeckSourceBase*>(outputSource.Get());
    return meter ? meter->Place(place) : place;
}

int DJDeck::ChainPlaceMoved(int place, int frames) const
{
    const auto* meter = dynamic_cast<const DJDeckSourceBase*>(outputSource.Get());
    return meter ? meter->PlaceMoved(place, frames) : place + frames;
}

double DJDeck::GetTrackFramesPerOutputFrameAt(double newRate) const
{
    if (std::fabs(newRate - 1.0) <= kRateEpsilon || (pitchLock && !scratching))
        return newRate;
    // As LSPPitchSpeed builds it: the track converted to a whole rate by a
    // ratio of small numbers, which is what the track then moves by.
    const double s = newRate > LSPPitchSpeed::kLowestRatio ? newRate : LSPPitchSpeed::kLowestRatio;
    const int from = trackSource.GetSampleRate() > 0 ? trackSource.GetSampleRate() : kRateHz;
    const int to = static_cast<int>(from / s);
    if (to <= 0 || to == from)
        return newRate;
    int phases = 1, step = 1;
    LConvertRateBase::ChooseRatio(from, to, true, phases, step);
    return double(step) / phases;
}

LSoundSource DJDeck::OpenStereoPanSource()
{
    LSoundSource copy;
    VSourceOpenWithConvert(copy, trackPath);
    return OpenSource(copy);
}

LSoundSource DJDeck::OpenSaveLoopSource()
{
    if (!loopActive || loopLength <= 0)
        return LSoundSource();
    LSoundSource copy;
    if (!VSourceOpenWithConvert(copy, trackPath))
        return copy;
    // The copy plays at rate 1.0: the loop heard at this rate lies at its
    // output positions times the rate in the track.
    const int start = int(std::lround(loopStart * rate));
    const int end = int(std::lround((double(loopStart) + loopLength) * rate));
    return LLoopSaveSource::OpenSource(copy, start, end);
}
