/*
 * Holds the sampler's clips in a singly linked list that owns them, and links each clip to a mixer
 * input numbered after its id. A clip is first marked with Activate, then placed by PlaceOnMixer,
 * which can take an input BuildChain prepared beforehand. TakeEndedClips and Deactivate change
 * flags alone, so the caller still has to call TakeOffMixer for the input. Because input numbers
 * follow from ids, Remove and MoveToTop finish with UpdateIDs, which renumbers the list and the
 * playing inputs together. The static functions at the end work out rates and positions for
 * syncing a clip to a deck.
 */
#include "SoundClipList.h"

#include "DJDeck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {
std::string Lower(const char* text)
{
    // Null gives an empty string, which matches no extension. The cast to unsigned char below
    // matters because tolower is undefined for negative char values, such as bytes of accented
    // letters.
    std::string out = text ? text : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whole seconds and the remaining frames are converted apart, so frames * 1000 is not formed and
// cannot overflow a 32-bit long. 66150 frames at 44100 give 1 * 1000 + 22050 * 1000 / 44100 =
// 1500. The rate must not be 0.
int Milliseconds(long frames, int rate)
{
    constexpr long kMsPerSecond = 1000;
    return static_cast<int>((frames / rate) * kMsPerSecond + (frames % rate) * kMsPerSecond / rate);
}
}

SoundClipList::~SoundClipList()
{
    while (head) {
        SoundClip* next = head->next;
        delete head;
        head = next;
    }
}

bool SoundClipList::Add(const char* path)
{
    // The path is looked up before a clip is made, so a duplicate never opens its file a second
    // time.
    if (Count() >= kMaxClips || !path || Get(path))
        return false;
    auto* clip = new SoundClip;
    clip->SetSoundClip(path); // an unreadable file still becomes an (invalid) clip
    // When the other Add refuses, the clip still belongs to this method, so it is deleted before
    // false is returned.
    return Add(clip) || (delete clip, false);
}

bool SoundClipList::Add(SoundClip* clip)
{
    // Clips with an empty path skip the duplicate test, so several of them can be in the list.
    if (!clip || Count() >= kMaxClips || (!clip->path.empty() && Get(clip->path.c_str())))
        return false;
    // The count before linking is the new clip's place: with three clips in the list it becomes 3
    // and uses mixer input 13.
    clip->id = Count();
    clip->next = nullptr;
    // Walking the links rather than the clips lets an empty list take the same path: tail then
    // still points at head.
    SoundClip** tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = clip;
    return true;
}

SoundClip* SoundClipList::Get(unsigned long id) const
{
    for (SoundClip* c = head; c; c = c->next)
        if (static_cast<unsigned long>(c->id) == id)
            return c;
    return nullptr;
}

SoundClip* SoundClipList::Get(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    for (SoundClip* c = head; c; c = c->next)
        if (c->path == path)
            return c;
    return nullptr;
}

int SoundClipList::Count() const
{
    int n = 0;
    for (SoundClip* c = head; c; c = c->next)
        ++n;
    return n;
}

bool SoundClipList::IsSoundClipSupported(const char* extension)
{
    const std::string e = Lower(extension);
    return e == ".wav" || e == ".mp3" || e == ".aiff" || e == ".aif" || e == ".aifc";
}

bool SoundClipList::IsSoundCliplistFormat(const char* extension)
{
    const std::string e = Lower(extension);
    return e == ".pls" || e == ".m3u" || e == ".xml" || e == ".wpl";
}

bool SoundClipList::IsValid(unsigned long id) const
{
    const SoundClip* c = Get(id);
    return c && c->IsValid();
}

bool SoundClipList::IsActive(unsigned long id) const
{
    const SoundClip* c = Get(id);
    return c && c->active;
}

bool SoundClipList::IsAnyActive() const
{
    for (SoundClip* c = head; c; c = c->next)
        if (c->active)
            return true;
    return false;
}

// Stores the level alone; a playing clip is heard at it after UpdateVolumes or SetMixerChannels.
void SoundClipList::SetVolume(unsigned long id, signed char dB)
{
    if (SoundClip* c = Get(id))
        c->volume = LdB<signed char>(dB);
}

void SoundClipList::SetLoop(unsigned long id, bool on)
{
    SoundClip* c = Get(id);
    if (c && c->IsValid())
        c->loop = on;
}

// Leaves the mixer alone: inputs of clips that were playing stay there until TakeOffMixer.
void SoundClipList::SetAllInactive()
{
    for (SoundClip* c = head; c; c = c->next) {
        c->active = false;
        c->stopped = 1;
    }
}

bool SoundClipList::Activate(unsigned long id)
{
    SoundClip* c = Get(id);
    if (!c || c->active)
        return false;
    c->active = true;
    c->stopped = 0;
    return true;
}

bool SoundClipList::Deactivate(unsigned long id)
{
    SoundClip* c = Get(id);
    if (!c || !c->active)
        return false;
    c->active = false;
    c->stopped = 1;
    return true;
}

bool SoundClipList::PlaceOnMixer(unsigned long id, LAudioMixer& mixer, const DJOutputRoutes& routes,
                                 LdB<signed char> masterVolume, LdB<signed char> headphoneVolume,
                                 const DJDeck* syncTo, std::unique_ptr<LAudioMixerSource> made)
{
    SoundClip* c = Get(id);
    if (!c || !c->active || !c->IsValid())
        return false;
    LSoundSource& source = made ? c->playSource : c->OpenSource();
    // The seek comes after OpenSource has rebuilt the play source and before the mixer gets the
    // input. The sync position is negative when the deck's next beat is further away than the
    // clip's, and then the clip starts at 0.
    if (syncTo)
        c->Seek(std::max(0, CalculateClipBeatSyncPosition(*c, *syncTo, 0)));
    if (made)
        mixer.AddInput(std::move(made));
    else
        mixer.AddSource(source, c->MixerInput());
    ConfigureMixerChannels(*c, mixer, routes, masterVolume, headphoneVolume);
    return true;
}

std::unique_ptr<LAudioMixerSource> SoundClipList::BuildChain(unsigned long id)
{
    SoundClip* c = Get(id);
    if (!c || !c->active || !c->IsValid())
        return nullptr;
    // The input gets its number from the id at this moment, while PlaceOnMixer routes by the id it
    // finds later, so the list must not be renumbered between the two calls.
    return LAudioMixer::MakeInput(c->OpenSource(), c->MixerInput());
}

std::unique_ptr<LAudioMixerSource> SoundClipList::TakeOffMixer(unsigned long id, LAudioMixer& mixer)
{
    SoundClip* c = Get(id);
    if (!c)
        return nullptr;
    // The input leaves the mixer before the rewind, so the jump to 0 is not mixed. There is no
    // test for active, as callers may have cleared that flag already.
    std::unique_ptr<LAudioMixerSource> taken = mixer.TakeInput(c->MixerInput());
    c->Seek(0);
    return taken;
}

void SoundClipList::ConfigureMixerChannels(const SoundClip& clip, LAudioMixer& mixer, const DJOutputRoutes& routes,
                                           LdB<signed char> masterVolume, LdB<signed char> headphoneVolume) const
{
    // Clips are always heard on the headphones too.
    routes.AddRoutes(mixer, clip.MixerInput(), true);
    SetMixerChannels(clip, mixer, routes, masterVolume, headphoneVolume);
}

void SoundClipList::SetMixerChannels(const SoundClip& clip, LAudioMixer& mixer, const DJOutputRoutes& routes,
                                     LdB<signed char> masterVolume, LdB<signed char> headphoneVolume) const
{
    // The clip's own level is limited first and each sum again, since two levels within the range
    // can add up to one outside it.
    const int v = DJOutputRoutes::LimitDecibels(clip.volume.Get());
    routes.SetGains(mixer, clip.MixerInput(), DJOutputRoutes::LimitDecibels(masterVolume.Get() + v),
                    DJOutputRoutes::LimitDecibels(headphoneVolume.Get() + v));
}

void SoundClipList::UpdateVolumes(LAudioMixer& mixer, const DJOutputRoutes& routes, LdB<signed char> masterVolume,
                                  LdB<signed char> headphoneVolume) const
{
    for (SoundClip* c = head; c; c = c->next)
        if (c->active)
            SetMixerChannels(*c, mixer, routes, masterVolume, headphoneVolume);
}

std::vector<int> SoundClipList::TakeEndedClips(int lag, const LAudioMixer* mixer)
{
    std::vector<int> ended;
    for (SoundClip* c = head; c; c = c->next) {
        if (c->stopped != 0)
            continue;
        // A rate of 0 or less would break the division in Milliseconds, so such a clip is passed
        // over and stays marked as playing.
        const int rate = c->playSource.GetSampleRate();
        if (rate <= 0)
            continue;
        const long end = c->playSource.GetEndSample();
        const int replay = mixer ? mixer->GetPendingReplayFrames(c->MixerInput()) : 0;
        // The source has been read further than the listener has heard, so the player lag and the
        // frames the mixer must still replay are taken off.
        const long heard = static_cast<long>(c->playSource.GetPositionSample()) - lag - replay;
        // Both sides are cut to whole milliseconds: an end at 44120 and a heard position of 44100
        // are both 1000 ms at 44100 Hz, so the clip counts as ended. A source with kEndlessFrame
        // as its end is never reported.
        if (end != kEndlessFrame && Milliseconds(end, rate) - Milliseconds(heard, rate) <= 0) {
            c->active = false;
            c->stopped = 1;
            ended.push_back(c->id);
        }
    }
    return ended;
}

void SoundClipList::Remove(const int* ids, LAudioMixer& mixer)
{
    if (!ids)
        return;
    // The ids are those from before the call, so all clips are looked up first and renumbering
    // waits until the end. An id listed twice is harmless to the list: the second search finds no
    // link to that clip.
    std::vector<SoundClip*> doomed;
    for (int i = 0; i < kMaxClips && ids[i] >= 0; ++i) {
        SoundClip* c = Get(static_cast<unsigned long>(ids[i]));
        if (!c)
            continue;
        // Deactivate returns true for a playing clip alone. The returned input is dropped here,
        // before the clip it plays is freed below.
        if (Deactivate(static_cast<unsigned long>(c->id)))
            TakeOffMixer(static_cast<unsigned long>(c->id), mixer);
        doomed.push_back(c);
    }
    for (SoundClip* c : doomed) {
        for (SoundClip** link = &head; *link; link = &(*link)->next) {
            if (*link == c) {
                *link = c->next;
                delete c;
                break;
            }
        }
    }
    UpdateIDs(mixer);
}

// With clips A, B, C, moving id 2 gives C, A, B with the ids 0, 1, 2. An unknown id leaves the
// order as it is.
void SoundClipList::MoveToTop(int id, LAudioMixer& mixer)
{
    for (SoundClip** link = &head; *link; link = &(*link)->next) {
        SoundClip* c = *link;
        if (c->id != id)
            continue;
        if (c != head) {
            *link = c->next;
            c->next = head;
            head = c;
        }
        break;
    }
    UpdateIDs(mixer);
}

void SoundClipList::UpdateIDs(LAudioMixer& mixer)
{
    // Playing clips whose number changes go through numbers no clip uses, so no
    // move lands on an input that another clip still holds.
    constexpr int kParkedInputBase = SoundClip::kMixerInputBase + 1000;
    // If clips 0 and 1 have changed places, the first pass moves input 11 to 1010 and 10 to 1011,
    // and the second moves 1010 to 10 and 1011 to 11.
    int n = 0;
    for (SoundClip* c = head; c; c = c->next, ++n)
        if (c->active && c->id != n)
            mixer.UpdateSourceID(c->MixerInput(), kParkedInputBase + n);
    n = 0;
    for (SoundClip* c = head; c; c = c->next, ++n) {
        if (c->active && c->id != n)
            mixer.UpdateSourceID(kParkedInputBase + n, SoundClip::kMixerInputBase + n);
        // The id changes in the second pass, because both passes compare the old id with n to find
        // the clips that moved.
        c->id = n;
    }
}

// Dividing by the deck's rate gives its beat length as played. With 22050 samples per beat on both
// sides and the deck at 1.1, its beat lasts about 20045 samples, so the clip needs the rate 1.1.
double SoundClipList::SyncRatio(const SoundClip& clip, const DJDeck& deck)
{
    if (deck.GetSamplesPerBeat() <= 0 || deck.GetRate() <= 0)
        return 0;
    return clip.samplesPerBeat / (deck.GetSamplesPerBeat() / deck.GetRate());
}

SoundClipList::SyncResult SoundClipList::CheckSync(const SoundClip* clip, const DJDeck* deck, double* ratio)
{
    if (!clip || !clip->IsValid())
        return kSyncNoClip;
    if (!deck)
        return kSyncOutOfRange;
    if (deck->GetBPM() <= 1 || clip->bpm <= 1)
        return kSyncNoBPM;
    // SyncRatio's 0 for a deck without beats lies below the lowest ratio, so it comes back as out
    // of range. The ratio is written on success alone.
    const double r = SyncRatio(*clip, *deck);
    if (!IsSyncRatioValid(r))
        return kSyncOutOfRange;
    if (ratio)
        *ratio = r;
    return kSynced;
}

int SoundClipList::CalculateClipBeatSyncPosition(const SoundClip& clip, const DJDeck& deck, int lag)
{
    const int dp = deck.GetRealPosition(lag);
    // The first beat offset is in file frames, so it is divided by the rate to match positions as
    // played.
    const int cn = clip.GetNextBeatPos(clip.playSource.GetPositionSample() - lag +
                                       static_cast<int>(std::trunc(clip.firstBeatOffset / clip.rate)));
    const float beat = static_cast<float>(deck.GetSamplesPerBeat() * (1.0 / deck.GetRate()));
    const int dn = static_cast<int>(std::trunc(static_cast<float>(deck.GetPreviousBeatPos(dp)) + beat));
    // The clip starts as far before its beat as the deck is before its own. With cn 22050, dp
    // 50000 and dn 66150, the deck has 16150 to go and the result is 5900.
    return cn - (dn - dp);
}

int SoundClipList::UnsyncPosition(const SoundClip& clip, int lag)
{
    const int c = clip.playSource.GetPositionSample();
    const int n = clip.fileSource.GetEndSample();
    const double length = std::trunc(n / clip.rate);
    // A file of 88200 frames at rate 1.25 plays as 70560; position 35280 without lag is half of it
    // and gives 44100. A length below 1 gives 0 instead of a division by zero.
    const double fraction = length < 1 ? 0 : (c - lag) / length;
    return static_cast<int>(std::trunc(std::trunc(n / 1.0) * fraction));
}
