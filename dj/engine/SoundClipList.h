#pragma once
// The sampler's clips in list order (ids are list places, at most 32), and what a
// clip does on the mixer: its input 10 + id, its routes to the master and the
// headphones with their gains, renumbering while it plays, its end. The console
// takes the player lock and resyncs around the mixer steps.

#include "DJOutputRoutes.h"
#include "LAudioMixer.h"
#include "SoundClip.h"

#include <memory>
#include <vector>

class DJDeck;

class SoundClipList {
public:
    static constexpr int kMaxClips = 32;
    static constexpr double kLowestSyncRatio = 0.5;
    static constexpr double kHighestSyncRatio = 1.5;
    enum SyncResult { kSyncNoClip = 0, kSyncNoBPM = 1, kSyncOutOfRange = 2, kSynced = 4 };

    SoundClipList() = default;
    ~SoundClipList();
    SoundClipList(const SoundClipList&) = delete;
    SoundClipList& operator=(const SoundClipList&) = delete;

    // A new clip for the file (one that cannot be opened stays as an invalid clip);
    // false for a 33rd clip or a path already in the list.
    bool Add(const char* path);
    // Takes the clip (ownership passes on true).
    bool Add(SoundClip* clip);
    SoundClip* Get(unsigned long id) const;
    SoundClip* Get(const char* path) const;
    int Count() const;

    static bool IsSoundClipSupported(const char* extension);
    static bool IsSoundCliplistFormat(const char* extension);
    bool IsValid(unsigned long id) const;
    bool IsActive(unsigned long id) const;
    bool IsAnyActive() const;
    void SetVolume(unsigned long id, signed char dB);
    void SetLoop(unsigned long id, bool on);
    void SetAllInactive();

    // Marks the clip playing (true when it was not) or stopped (true when it was).
    bool Activate(unsigned long id);
    bool Deactivate(unsigned long id);
    // The clip's play source on its mixer input with its routes and gains; false
    // for an inactive or invalid clip. With a deck to sync to, the clip starts
    // where its beats fall on the deck's.
    // made: the input BuildChain made (then the play source is not built again).
    bool PlaceOnMixer(unsigned long id, LAudioMixer& mixer, const DJOutputRoutes& routes,
                      LdB<signed char> masterVolume, LdB<signed char> headphoneVolume,
                      const DJDeck* syncTo = nullptr, std::unique_ptr<LAudioMixerSource> made = nullptr);
    // Makes the play source of an active clip that is not on the mixer yet,
    // and its mixer input, so that placing it there builds and allocates
    // nothing; null for a clip PlaceOnMixer would refuse.
    std::unique_ptr<LAudioMixerSource> BuildChain(unsigned long id);
    // Removes the input and rewinds the clip.
    // Returns the input taken off, to drop once the mixer's reader runs again.
    std::unique_ptr<LAudioMixerSource> TakeOffMixer(unsigned long id, LAudioMixer& mixer);
    void ConfigureMixerChannels(const SoundClip& clip, LAudioMixer& mixer, const DJOutputRoutes& routes,
                                LdB<signed char> masterVolume, LdB<signed char> headphoneVolume) const;
    void SetMixerChannels(const SoundClip& clip, LAudioMixer& mixer, const DJOutputRoutes& routes,
                          LdB<signed char> masterVolume, LdB<signed char> headphoneVolume) const;
    void UpdateVolumes(LAudioMixer& mixer, const DJOutputRoutes& routes, LdB<signed char> masterVolume,
                       LdB<signed char> headphoneVolume) const;

    // The playing clips heard to their end with the player lag given: marked
    // stopped and returned; the console takes them off the mixer and reports them.
    // With the mixer, what it has still to replay of a clip counts as not heard.
    std::vector<int> TakeEndedClips(int lag, const LAudioMixer* mixer = nullptr);

    // Stops (takes off the mixer) and frees the listed clips (ids end at the first
    // negative one, at most 32 read), then renumbers.
    void Remove(const int* ids, LAudioMixer& mixer);
    void MoveToTop(int id, LAudioMixer& mixer);
    // Ids become list places again; playing clips move to their new mixer inputs.
    void UpdateIDs(LAudioMixer& mixer);

    // clip samples per beat / (deck samples per beat / deck rate), 0 without beats.
    static double SyncRatio(const SoundClip& clip, const DJDeck& deck);
    static bool IsSyncRatioValid(double ratio) { return ratio >= kLowestSyncRatio && ratio <= kHighestSyncRatio; }
    // Checks a sync and gives the rate the clip takes.
    static SyncResult CheckSync(const SoundClip* clip, const DJDeck* deck, double* ratio);
    // The clip position that puts its next beat on the deck's next beat.
    static int CalculateClipBeatSyncPosition(const SoundClip& clip, const DJDeck& deck, int lag);
    // The position that keeps the same fraction of the clip when its rate goes back
    // to 1.0.
    static int UnsyncPosition(const SoundClip& clip, int lag);

private:
    SoundClip* head = nullptr;
};
