#pragma once
// A conversion run by the converter thread for a deck (or for the library),
// reporting to the main window through queued notifications: 2 (progress,
// FileConversionProgress) whenever the whole percentage changes and 1 (done,
// FileConversionDone) at the end. Both are plain copies.

#include "DJDeckPosition.h"
#include "FileConversion.h"
#include "LSignalObject.h"

#include <atomic>
#include <cstdint>

class LQueuedNotifyDataHandler;

constexpr std::uint32_t kNotifyConversionDone = 1;
constexpr std::uint32_t kNotifyConversionProgress = 2;

struct FileConversionProgress {
    std::int32_t percent = 0; // 0..100
    std::int32_t deck = kDeckNone;
};

struct FileConversionDone {
    std::int32_t result = kProcessFailed; // 0 done, 1 stopped, 2 failed
    char cachePath[kMaxPathBytes] = {};
    std::int32_t deck = kDeckNone;
    std::int32_t itemId = 0; // the library item the request came with
};

class FileConversionForDeck : public FileConversion {
public:
    // The job interface of the opener and the copy: stops on its own stop
    // signal and posts progress for its deck.
    class ProcessCounter : public LProcessInterface {
    public:
        explicit ProcessCounter(LQueuedNotifyDataHandler* handler, DJDeckPosition deck)
            : handler(handler), deck(deck)
        {
        }
        bool IsToStop() override;
        int ProcessWait(unsigned ms) override;
        int ProcessWaitSignal(LSignalObjectRef ref, unsigned ms) override;
        int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
        void SetProgress(double fraction) override;

        void PostProgress(int percent);
        void Stop() { stop.Set(); }

        LQueuedNotifyDataHandler* handler; // not owned; null posts nothing
        std::atomic<int> deck;
        LSignalObject stop;

    private:
        int lastPercent = -1;
    };

    // Posts notification 2 with 0 percent for the deck.
    FileConversionForDeck(const char* path, LQueuedNotifyDataHandler& handler, DJDeckPosition deck, int itemId);

    void Stop() { counter.Stop(); }
    void SetDeck(DJDeckPosition deck) { counter.deck.store(deck); }

    // Posts notification 1 with the result.
    void ConversionComplete(LProcessResult result) override;

protected:
    LProcessResult PrepareSoundSource(LSoundSource& source) override;
    LProcessResult ProcessSourceToSink(LPRSourceToSink& job) override;

private:
    ProcessCounter counter;
    int itemId;
};
