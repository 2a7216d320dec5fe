/*
 * Ties one background conversion to a deck. Opening the track and copying it both run against the
 * same counter, so one stop signal ends either stage and both feed the same percentage. Progress
 * and the final result leave as small records copied into the handler's queue. The deck is read
 * anew for each record, so a change of deck in mid-run redirects the reports that follow.
 */
#include "FileConversionForDeck.h"

#include "DJOpenTrack.h"
#include "LQueuedNotifyDataHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kPercent = 100;
}

bool FileConversionForDeck::ProcessCounter::IsToStop()
{
    return stop.IsSignaled();
}

int FileConversionForDeck::ProcessCounter::ProcessWait(unsigned ms)
{
    return stop.WaitSignal(ms) ? kWaitStopped : kWaitTimedOut;
}

int FileConversionForDeck::ProcessCounter::ProcessWaitSignal(LSignalObjectRef ref, unsigned ms)
{
    if (!ref.WaitSignalDual(stop, ms))
        return kWaitTimedOut;
    // The wait ends for either signal, so stop is looked at afterwards: when both are set,
    // stopping wins.
    return stop.IsSignaled() ? kWaitStopped : kWaitSignaled;
}

int FileConversionForDeck::ProcessCounter::ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms)
{
    return ProcessWait(ms);
}

void FileConversionForDeck::ProcessCounter::SetProgress(double fraction)
{
    // The cast cuts fractions off: 0.999 gives 99, and 100 appears only once the fraction reaches
    // 1.
    PostProgress(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kPercent));
}

void FileConversionForDeck::ProcessCounter::PostProgress(int percent)
{
    // The copy reports every block; the window only shows whole percents.
    if (percent == lastPercent || !handler)
        return;
    lastPercent = percent;
    FileConversionProgress record;
    record.percent = percent;
    record.deck = deck.load();
    handler->PostNotifyFromSender(kNotifyConversionProgress, &record, sizeof record);
}

FileConversionForDeck::FileConversionForDeck(const char* path, LQueuedNotifyDataHandler& handler,
                                             DJDeckPosition deck, int itemId)
    : FileConversion(path), counter(&handler, deck), itemId(itemId)
{
    // Leaves 0 as the last percentage, so a 0 reported when the work begins is not posted again.
    counter.PostProgress(0);
}

void FileConversionForDeck::ConversionComplete(LProcessResult result)
{
    if (!counter.handler)
        return;
    FileConversionDone record;
    record.result = result;
    // The path is filled in for stopped and failed results too, so a receiver must look at result
    // first.
    std::snprintf(record.cachePath, sizeof record.cachePath, "%s", cachePath);
    record.deck = counter.deck.load();
    record.itemId = itemId;
    counter.handler->PostNotifyFromSender(kNotifyConversionDone, &record, sizeof record);
}

LProcessResult FileConversionForDeck::PrepareSoundSource(LSoundSource& source)
{
    return DJOpenTrack(source, sourcePath, counter);
}

LProcessResult FileConversionForDeck::ProcessSourceToSink(LPRSourceToSink& job)
{
    return Process(counter, job);
}
