#pragma once
#include "LAudioMixerSource.h"
#include "LRecursiveMutex.h"
#include "LSoundSource.h"
#include "LdB.h"

#include <atomic>
#include <memory>

// Sums sources registered under the caller's ids into one multichannel output.
// Each input channel is routed to any number of output channels, each route with
// its own gain. The audio comes out of the summing source made by OpenSource, which
// reads the inputs live: the mixer must outlive it, and inputs are added, deleted
// or replaced only while its reader is held off (the player's lock).
class LAudioMixer {
public:
    static constexpr int kMixRateHz = 44100;
    static constexpr unsigned char kDefaultOutputChannels = 2;

    // endAtShortest: the mix ends with its shortest input, otherwise its longest.
    explicit LAudioMixer(bool endAtShortest);
    ~LAudioMixer();
    LAudioMixer(const LAudioMixer&) = delete;
    LAudioMixer& operator=(const LAudioMixer&) = delete;

    // Takes effect at the next OpenSource.
    void SetOutputChannels(unsigned char count);
    unsigned char GetOutputChannels() const { return outputChannels; }
    int GetSampleRate() const { return kMixRateHz; }

    // Inputs with this id take the source, keeping their routes and gains; else a new
    // input without routes at 0 dB goes to the head of the list.
    void AddSource(LSoundSource& source, int id);
    // AddSource in two steps: the input (some 800 KB of buffers and tables)
    // is made while the reader runs, and only linked in while it is held off.
    static std::unique_ptr<LAudioMixerSource> MakeInput(const LSoundSource& source, int id);
    void AddInput(std::unique_ptr<LAudioMixerSource> input);
    void DeleteSource(int id);
    // DeleteSource without the delete: the caller drops the input once the
    // reader runs again.
    std::unique_ptr<LAudioMixerSource> TakeInput(int id);
    // The input takes the source as it is.
    void ChangeSource(int id, LSoundSource& source);
    // The source is first sought to where the input's old source is.
    void UpdateSource(int id, LSoundSource& source);
    void UpdateSourceID(int id, int newId);
    int GetPositionSample(int id);
    // Whether an input has this id. Under the player's lock.
    bool HasInput(int id) const { return FindInput(id) != nullptr; }

    void AddChannelDesignation(int id, int inputChannel, int outputChannel);
    void RemoveChannelDesignation(int id, int inputChannel, int outputChannel);
    // A single atomic byte store without the mutex: safe while the mix is read.
    void SetChannelDesignationVolume(int id, int inputChannel, int outputChannel, LdB<signed char> gain);

    // A new summing source over the inputs; inputs present now at another rate are
    // converted to 44100 Hz first.
    LSoundSource OpenSource();

    // Read live by the summing sources.
    LAudioMixerSource* GetFirstInput() const { return inputs; }
    bool GetEndAtShortest() const { return endAtShortest; }
    // While set, a summing source sought back replays what its inputs kept
    // instead of seeking them: for changes of gain only, which need the mix
    // again but not the inputs' chains. The owner's switch, and the reader's
    // own (for a resync the reader's thread makes under the lock it holds),
    // so that neither undoes the other's.
    void SetReplayOnSeek(bool on) { replayOnSeek.store(on, std::memory_order_relaxed); }
    void SetReaderReplayOnSeek(bool on) { readerReplayOnSeek.store(on, std::memory_order_relaxed); }
    bool GetReplayOnSeek() const
    {
        return replayOnSeek.load(std::memory_order_relaxed) || readerReplayOnSeek.load(std::memory_order_relaxed);
    }
    // The most kept frames an input still has to replay: until they are read,
    // its source stands that far ahead of the mix.
    int GetPendingReplayFrames() const;
    // The kept frames the input with this id still has to replay (0 for no such
    // input): how far its source stands ahead of the mix. Under the player's lock.
    int GetPendingReplayFrames(int id) const;
    // The fewest frames any input can be moved back by replaying what it
    // kept (a seek back by more seeks some input's source); INT_MAX without
    // inputs. Under the player's lock.
    int GetReplayableFrames() const;

private:
    LAudioMixerSource* FindInput(int id) const;
    static bool ValidChannels(int inputChannel, int outputChannel);

    LAudioMixerSource* inputs = nullptr;  // newest first
    LRecursiveMutex mutex;
    bool endAtShortest;
    unsigned char outputChannels = kDefaultOutputChannels;
    std::atomic<bool> replayOnSeek {false};
    std::atomic<bool> readerReplayOnSeek {false};
};
