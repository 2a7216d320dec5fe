/*
 * Renders a MIDI file through the synthesiser and keeps the latest output in a ring for cheap
 * seeks back. The constructor loads, parses, opens the synthesiser and allocates the buffers, in
 * that order; a failed step leaves a status, no synthesiser and length 0. Position is the frame
 * the caller reads next, synthFrame the one the synthesiser renders next: Read replays the ring
 * while position trails and renders once they meet. Seek moves position alone, renders up to the
 * target, or restarts the synthesiser shortly before it.
 */
#include "LMIDIFileSourceBase.h"
#include "LFileOpen.h"

#include "MidiFileSynth.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LMIDIFileSourceBase::LMIDIFileSourceBase(const char* path) : LSoundSourceBase(kRateHz, kChannels, kCeiling)
{
    std::vector<uint8_t> file;
    if (!Load(path, file)) {
        status = kSoundStatusCannotOpen;
        return;
    }
    if (!sequence.Parse(file.data(), file.size(), errorText)) {
        status = kSoundStatusBadFormat;
        return;
    }
    // Must follow the parse, because the file's bytes are moved away here.
    synth = platform::MidiFileSynth::Open(std::move(file), kRateHz, errorText);
    if (!synth) {
        status = kSoundStatusNeedsCodec;
        return;
    }
    scratch.assign(static_cast<size_t>(kMaxReadFrames) * kChannels, 0.0f);
    skipped.assign(static_cast<size_t>(kMaxReadFrames) * kChannels, 0);
    history.assign(static_cast<size_t>(kHistoryFrames) * kChannels, 0);
    end = LengthFrames(sequence);
}

// Defined here because the header only forward-declares MidiFileSynth, and unique_ptr needs the
// complete type to delete it.
LMIDIFileSourceBase::~LMIDIFileSourceBase() = default;

// The tail goes through the tempo map too, so it lasts longer at a slow final tempo. Four beats at
// the default tempo give 12 beats, 6 seconds, 264600 frames.
int LMIDIFileSourceBase::LengthFrames(const LMIDIFileSequence& sequence)
{
    const double beats = std::max(sequence.GetLengthBeats(), 0.0) + kTailBeats;
    const double frames = std::ceil(kRateHz * sequence.GetSecondsForBeats(beats));
    // Limited while still a double, since converting an out-of-range value to int is undefined.
    return static_cast<int>(std::min(frames, static_cast<double>(kEndlessFrame - 1)));
}

bool LMIDIFileSourceBase::Load(const char* path, std::vector<uint8_t>& file)
{
    const int fd = LOpenFileForReading(path);
    if (fd < 0) {
        errorText = std::string("The MIDI file cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && static_cast<uint64_t>(info.st_size) > LMIDIFileSequence::kMaxFileBytes) {
        // Parse reports it; read no more than it would accept.
        file.resize(LMIDIFileSequence::kMaxFileBytes + 1);
    } else if (ok) {
        file.resize(static_cast<size_t>(info.st_size));
    }
    size_t got = 0;
    // A read may return less than asked, so it repeats until the buffer is full or nothing more
    // comes.
    while (ok && got < file.size()) {
        const ssize_t n = read(fd, file.data() + got, file.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok) {
        errorText = "The MIDI file cannot be read.";
        return false;
    }
    // Drops the zeros left by the resize if fewer bytes arrived than the size promised.
    file.resize(got);
    return true;
}

void LMIDIFileSourceBase::Read(int* buffer, int frames)
{
    int done = 0;
    // Frames before the start are silence and do not move the sequence.
    while (done < frames && position < 0) {
        buffer[done * kChannels] = buffer[done * kChannels + 1] = 0;
        ++done;
        ++position;
    }
    while (done < frames) {
        int n = 0;
        if (position < synthFrame && !history.empty()) {
            // Stops at synthFrame, so a request that crosses it is finished by the live branch on
            // the next turn.
            n = std::min(frames - done, synthFrame - position);
            ReplayHistory(buffer + done * kChannels, n);
        } else {
            n = std::min(frames - done, kMaxReadFrames);
            RenderLive(buffer + done * kChannels, n);
        }
        done += n;
        position += n;
    }
}

void LMIDIFileSourceBase::RenderLive(int* buffer, int frames)
{
    // Without a synthesiser the source plays silence, but synthFrame still advances to stay level
    // with position.
    if (!synth) {
        std::fill(buffer, buffer + frames * kChannels, 0);
        synthFrame += frames;
        return;
    }
    synth->Render(scratch.data(), frames);
    const float ceiling = static_cast<float>(kCeiling);
    for (int i = 0; i < frames * kChannels; ++i) {
        // Held within the source's ceiling: the synthesiser's sum of many
        // voices may pass full scale.
        const float v = std::clamp(scratch[static_cast<size_t>(i)] * static_cast<float>(kGraphFullScale), -ceiling, ceiling);
        buffer[i] = static_cast<int>(std::lrint(v));
    }
    for (int f = 0; f < frames; ++f) {
        // A frame's slot is its number modulo 88200, so frame 88205 overwrites frame 5 and
        // ReplayHistory finds a frame by number alone.
        const size_t at = static_cast<size_t>((synthFrame + f) % kHistoryFrames) * kChannels;
        history[at] = buffer[f * kChannels];
        history[at + 1] = buffer[f * kChannels + 1];
    }
    synthFrame += frames;
    historyFrames = std::min(historyFrames + frames, kHistoryFrames);
}

void LMIDIFileSourceBase::ReplayHistory(int* buffer, int frames)
{
    for (int f = 0; f < frames; ++f) {
        const size_t at = static_cast<size_t>((position + f) % kHistoryFrames) * kChannels;
        buffer[f * kChannels] = history[at];
        buffer[f * kChannels + 1] = history[at + 1];
    }
}

void LMIDIFileSourceBase::Seek(int frame)
{
    position = frame;
    // Position may be negative, which Read fills with silence; the synthesiser itself waits at
    // frame 0.
    const int target = std::max(frame, 0);
    if (!synth) {
        synthFrame = target;
        return;
    }
    if (target >= synthFrame && target - synthFrame <= kExactSeekFrames) {
        SkipFrames(target - synthFrame);
        return;
    }
    // With synthFrame at 100000 and a full history, targets from 11800 to 99999 need no rendering.
    if (target < synthFrame && target >= synthFrame - historyFrames)
        return; // replayed from the history
    // A far target of 1000000 restarts at 977950 and renders 22050 frames up to it.
    const int start = std::max(0, target - kSeekPrerollFrames);
    if (!RestartAt(start)) {
        // A failed restart drops the synthesiser for good, and later reads give silence.
        synth.reset();
        synthFrame = target;
        return;
    }
    SkipFrames(target - start);
}

bool LMIDIFileSourceBase::RestartAt(int frame)
{
    // The ring's old frames do not lead up to the new start, so none may be replayed.
    historyFrames = 0;
    synthFrame = frame;
    // From the very start a new synthesiser gives exactly the straight render;
    // elsewhere the running one moves (a new one would cost four times more).
    if (frame == 0)
        return synth->Rewind();
    const double tick = sequence.GetTicksForSeconds(static_cast<double>(frame) / kRateHz);
    return synth->SeekToTick(static_cast<int>(std::min(std::lround(tick), static_cast<long>(INT32_MAX))));
}

void LMIDIFileSourceBase::SkipFrames(int frames)
{
    while (frames > 0) {
        const int n = std::min(frames, kMaxReadFrames);
        // Goes through RenderLive, so skipped frames also enter the history and a small seek back
        // can replay them.
        RenderLive(skipped.data(), n);
        frames -= n;
    }
}
