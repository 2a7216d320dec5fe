/*
 * Turns a list of sound block records and an open descriptor into a stream of samples in the
 * graph's integer scale. The constructor groups the records into spans, each one record or one
 * repeat loop, and adds up the length. Read walks the records, Decode picks zeros, PCM or ADPCM
 * for each stretch, and FinishRecord goes on to the next record or back for another pass. position
 * counts the frames played, while currentRecord, frameInRecord and repetition say where that lies
 * in the list; Seek works the three out again from position. The ADPCM decoder keeps a place of
 * its own and is placed anew whenever that differs from the current record and frame.
 */
#include "LVocSource.h"

#include "LConvertSamples.h"
#include "LFormatFileIO.h"
#include "LPCMFileLimits.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kPCMBufferFrames = kMaxReadFrames;
// Sizes the read buffer together with kPCMBufferFrames, so it has to cover the largest result of
// PCMSampleBytes.
constexpr int kWidestPCMBytes = 2;

constexpr int k8BitCenter = 128;
constexpr int k8BitMax = 255;
// Both shifts reach the same full scale: 128 x 4096 and 32768 x 16 are both 524288.
constexpr int k8BitToGraphShift = 12;    // 8-bit audio in the graph's scale
constexpr int k16BitToGraphShift = 4;
// The 8-bit decoder uses its step as a shift count, so a 4-bit code moves the predictor by at most
// 7 << 3 = 56.
constexpr int kCreative8MaxStep = 3;
constexpr int kCreative16MinStep = 511;
constexpr int kCreative16MaxStep = 32767;
constexpr int kCreative16Leak = 254;      // the predictor keeps 254/256 per code
// Factors in 256ths, indexed by the code's magnitude: 230 shrinks the step by about a tenth, 614
// makes it about 2.4 times as large.
constexpr int kCreative16StepTable[8] = {230, 230, 230, 230, 307, 409, 512, 614};

bool IsADPCM(std::uint32_t codec)
{
    return codec == kVocCodecADPCM4 || codec == kVocCodecADPCM3 || codec == kVocCodecADPCM2 ||
           codec == kVocCodecADPCM16;
}

// Bytes of one sample, for the codecs read as PCM.
int PCMSampleBytes(std::uint32_t codec)
{
    switch (codec) {
    case kVocCodecU8:
    case kVocCodecALaw:
    case kVocCodecULaw:
        return 1;
    case kVocCodecS16:
        return 2;
    // Zero also means "not PCM", which is how Decode tells the codecs apart.
    default:
        return 0;
    }
}

// Codes in one byte (the 16-bit codec: in one word).
int CodesPerUnit(std::uint32_t codec)
{
    switch (codec) {
    case kVocCodecADPCM4:
        return 2;
    case kVocCodecADPCM3:
        return 3;
    // Four 2-bit codes in a byte, or four 4-bit codes in a word of the 16-bit codec.
    default:
        return 4;
    }
}

std::uint32_t UnitBytes(std::uint32_t codec) { return codec == kVocCodecADPCM16 ? 2 : 1; }

}

LVocSource::LVocSource(LReadFile& file, int rate, unsigned char channelCount, int ceiling, std::uint32_t codecOfFile,
                       std::uint8_t bits, const std::vector<LVocBlockRecord>& blocks)
    : LSoundSourceBase(rate, channelCount, ceiling), sampleBits(bits), codec(codecOfFile), records(blocks),
      adpcm(channels), pcm(new unsigned char[size_t(kPCMBufferFrames) * channels * kWidestPCMBytes])
{
    // From here on the destructor closes the descriptor. Without one the rest is still set up, so
    // length and seeking work and Decode delivers zeros.
    fd = file.Detach();
    if (fd < 0)
        status = kSoundStatusCannotOpen;
    numRecords = static_cast<int>(records.size());
    loopLast.resize(records.size());
    loopFrames.resize(records.size());
    std::int64_t frames = 0;
    // Each turn handles one span. Take records of 100, 50 and 50 frames, the last two in a loop
    // with repeatCount 2: the first span adds 100, the second has a pass of 100 and adds 3 x 100,
    // so the total is 400.
    for (int first = 0; first < numRecords;) {
        int last = first;
        std::int64_t pass = records[size_t(first)].frames;
        // A record without a repeat count is a span of its own, whatever its loopFirst holds.
        while (last + 1 < numRecords && records[size_t(first)].repeatCount > 0 &&
               records[size_t(last + 1)].loopFirst == records[size_t(first)].loopFirst) {
            ++last;
            pass += records[size_t(last)].frames;
        }
        for (int i = first; i <= last; ++i) {
            // Replaced after the scan above, which compares the values as they came in.
            // FinishRecord uses the new value as an index into records.
            records[size_t(i)].loopFirst = static_cast<std::uint32_t>(first);
            loopLast[size_t(i)] = last;
            loopFrames[size_t(i)] = pass;
        }
        frames += (std::int64_t(records[size_t(first)].repeatCount) + 1) * pass;
        first = last + 1;
    }
    // Repeats can multiply the length beyond an int, hence the 64-bit sum and the cap.
    end = static_cast<int>(std::min(frames, kLargestEndFrame));
    while (firstSoundRecord < numRecords && records[size_t(firstSoundRecord)].silence)
        ++firstSoundRecord;
    ResetADPCM();
}

LVocSource::~LVocSource()
{
    if (fd >= 0)
        close(fd);
}

std::uint32_t LVocSource::GetFilePosition(int record, int frame, std::uint32_t codecOfRecord, bool silence) const
{
    const std::uint32_t offset = records[size_t(record)].offset;
    if (silence)
        return offset;
    // Counted over all channels and in 64 bits, so the product cannot overflow an int. Stereo
    // 16-bit audio at frame 10 of a record at offset 100 gives 20 samples, 40 bytes and position
    // 140.
    const std::uint64_t samples = std::uint64_t(frame) * channels;
    switch (codecOfRecord) {
    case kVocCodecU8:
    case kVocCodecALaw:
    case kVocCodecULaw:
        return static_cast<std::uint32_t>(offset + samples);
    case kVocCodecS16:
        return static_cast<std::uint32_t>(offset + samples * 2);
    case kVocCodecADPCM4:
    case kVocCodecADPCM16:
        return static_cast<std::uint32_t>(offset + samples / 2);
    case kVocCodecADPCM3:
        return static_cast<std::uint32_t>(offset + samples / 3);
    case kVocCodecADPCM2:
        return static_cast<std::uint32_t>(offset + samples / 4);
    default:
        return offset;
    }
}

void LVocSource::Read(int* buffer, int frames)
{
    if (frames <= 0)
        return;
    // Taken before position moves. With end 1000, position 900 and 256 frames wanted, 100 are
    // decoded, 156 become zeros and position ends at 1156.
    const int left = std::clamp(end - position, 0, frames);
    // Stops at the largest int instead of overflowing when reading goes on long after the end.
    position = position > 0x7FFFFFFF - frames ? 0x7FFFFFFF : position + frames;
    int done = 0;
    while (done < left && currentRecord < numRecords) {
        const LVocBlockRecord& record = records[size_t(currentRecord)];
        const int part = static_cast<int>(std::min<std::int64_t>(left - done, std::int64_t(record.frames) - frameInRecord));
        if (part > 0) {
            Decode(buffer + size_t(done) * channels, part, record.silence != 0);
            // Moved after Decode, which takes its starting frame from frameInRecord.
            frameInRecord += part;
            done += part;
        }
        // Records without frames come here too, so they are stepped over and the loop goes on.
        if (frameInRecord >= static_cast<int>(record.frames))
            FinishRecord();
    }
    std::fill(buffer + size_t(done) * channels, buffer + size_t(frames) * channels, 0);
}

void LVocSource::FinishRecord()
{
    const LVocBlockRecord& record = records[size_t(currentRecord)];
    const bool lastOfLoop = loopLast[size_t(currentRecord)] == currentRecord;
    frameInRecord = 0;
    // A loop with repeatCount 2 goes back twice, at repetition 0 and 1, and leaves after its third
    // pass. The count is read from the loop's last record here but from its first in the
    // constructor and Seek, so both must carry the same one. The test for frames keeps a loop of
    // empty records from circling without progress.
    if (lastOfLoop && repetition < record.repeatCount && loopFrames[size_t(currentRecord)] > 0) {
        ++repetition;
        currentRecord = static_cast<int>(record.loopFirst);
        return;
    }
    ++currentRecord;
    // Inside a loop the count has to survive the step to the next record, so it is cleared only on
    // leaving.
    if (lastOfLoop)
        repetition = 0;
}

void LVocSource::Seek(int frame)
{
    position = std::max(frame, 0);
    // Stays like this when no span holds the position, and Read then delivers zeros.
    currentRecord = numRecords;
    frameInRecord = 0;
    repetition = 0;
    std::int64_t spanStart = 0;
    for (int first = 0; first < numRecords; first = loopLast[size_t(first)] + 1) {
        const std::int64_t pass = loopFrames[size_t(first)];
        const std::int64_t span = (std::int64_t(records[size_t(first)].repeatCount) + 1) * pass;
        // spanStart is at most position here, so an empty span cannot pass this test and the
        // division by pass below is never by zero.
        if (spanStart + span > position) {
            std::int64_t into = position - spanStart;
            // With the records of 100, 50 and 50 frames and two repeats of the last two, frame 270
            // lies 170 into the loop: repetition 1, 70 into that pass, so frame 20 of the third
            // record.
            repetition = static_cast<std::uint32_t>(into / pass);
            into %= pass;
            int i = first;
            // Ends within the span, because into is less than the sum of its records' frames.
            while (into >= records[size_t(i)].frames)
                into -= records[size_t(i++)].frames;
            currentRecord = i;
            frameInRecord = static_cast<int>(into);
            break;
        }
        spanStart += span;
    }
    // Makes the next ADPCM read find its unit again. Other than at frame 0 the predictors and
    // steps carry on with the values they had, as earlier codes are not replayed.
    decoderPlaced = false;
    if (position == 0)
        ResetADPCM();
}

void LVocSource::Decode(int* buffer, int frames, bool silence)
{
    if (silence || fd < 0) {
        std::fill_n(buffer, size_t(frames) * channels, 0);
    } else if (PCMSampleBytes(codec) > 0) {
        DecodePCM(buffer, frames);
    } else if (IsADPCM(codec)) {
        DecodeADPCM(buffer, frames);
    } else {
        std::fill_n(buffer, size_t(frames) * channels, 0);
    }
}

void LVocSource::DecodePCM(int* buffer, int frames)
{
    const LVocBlockRecord& record = records[size_t(currentRecord)];
    const std::uint32_t sampleBytes = static_cast<std::uint32_t>(PCMSampleBytes(codec));
    const std::uint32_t recordEnd = record.offset + record.length;
    std::uint32_t at = GetFilePosition(currentRecord, frameInRecord, codec, false);
    int done = 0;
    while (done < frames) {
        const int part = std::min(frames - done, kPCMBufferFrames);
        const size_t samples = size_t(part) * channels;
        // Whole samples left in the record. When its length holds less than its frame count
        // promises, the rest of the buffer is filled with zeros.
        const size_t inRecord = at < recordEnd ? (recordEnd - at) / sampleBytes : 0;
        const size_t wanted = std::min(samples, inRecord);
        ssize_t got = wanted > 0 ? pread(fd, pcm.get(), wanted * sampleBytes, off_t(at)) : 0;
        // A failed read counts as no samples, and half a sample at a cut end is dropped: 5 bytes
        // of 16-bit audio give 2 samples.
        const size_t have = got > 0 ? size_t(got) / sampleBytes : 0;
        int* out = buffer + size_t(done) * channels;
        const int count = static_cast<int>(have);
        switch (codec) {
        case kVocCodecU8:
            ConvertSamplesIn(out, reinterpret_cast<const LSFU8*>(pcm.get()), count);
            break;
        case kVocCodecS16:
            ConvertSamplesIn(out, reinterpret_cast<const LSF16*>(pcm.get()), count);
            break;
        case kVocCodecALaw:
            ConvertSamplesIn(out, reinterpret_cast<const LSFALAW*>(pcm.get()), count);
            break;
        default:
            ConvertSamplesIn(out, reinterpret_cast<const LSFULAW*>(pcm.get()), count);
            break;
        }
        std::fill(out + have, out + samples, 0);
        // Advances by what was due, not by what was read, so offset and frame stay in step after a
        // short read.
        at += static_cast<std::uint32_t>(samples * sampleBytes);
        done += part;
    }
}

void LVocSource::ResetADPCM()
{
    referenceTaken = false;
    decoderPlaced = false;
    for (ChannelState& state : adpcm) {
        state = ChannelState();
        // The value that decodes to zero: the 8-bit codecs work around 128, the 16-bit one around
        // 0.
        state.predictor = codec == kVocCodecADPCM16 ? 0 : k8BitCenter;
    }
}

// Puts the decoder at the current record and frame: the unit holding the
// frame's codes, with the codes before it passed over.
void LVocSource::PlaceADPCM()
{
    const LVocBlockRecord& record = records[size_t(currentRecord)];
    const int perUnit = CodesPerUnit(codec);
    // Units alternate between the channels. For 4-bit stereo at frame 5, two whole units per
    // channel are passed, 4 bytes, and each channel then reads one more unit and skips its first
    // code.
    nextUnitOffset = record.offset + static_cast<std::uint32_t>(frameInRecord / perUnit) * channels * UnitBytes(codec);
    const int skip = frameInRecord % perUnit;
    for (ChannelState& state : adpcm) {
        state.codesLeft = 0;
        if (skip > 0 && ReadUnit(state.unit))
            state.codesLeft = perUnit - skip;
    }
    // Only the first sound record starts with the starting values.
    if (currentRecord != firstSoundRecord || frameInRecord > 0)
        referenceTaken = true;
    decoderRecord = currentRecord;
    decoderFrame = frameInRecord;
    decoderPlaced = true;
}

bool LVocSource::ReadUnit(std::uint32_t& unit)
{
    const LVocBlockRecord& record = records[size_t(currentRecord)];
    const std::uint32_t bytes = UnitBytes(codec);
    // Bounds the codes by the record, not by the cache, which may hold bytes from beyond it.
    if (std::uint64_t(nextUnitOffset) + bytes > std::uint64_t(record.offset) + record.length)
        return false;
    // A unit must lie in the cache whole; a word whose second byte is outside causes a refill that
    // starts at that word.
    if (nextUnitOffset < cacheOffset || nextUnitOffset + bytes > cacheOffset + cacheBytes) {
        const ssize_t got = pread(fd, cache, kCacheBytes, off_t(nextUnitOffset));
        cacheOffset = nextUnitOffset;
        cacheBytes = got > 0 ? static_cast<std::uint32_t>(got) : 0;
        if (cacheBytes < bytes)
            return false;
    }
    const unsigned char* b = cache + (nextUnitOffset - cacheOffset);
    unit = bytes == 2 ? LFormatGetLE16(b) : b[0];
    nextUnitOffset += bytes;
    return true;
}

int LVocSource::DecodeCreative8(ChannelState& state, int code, int codeBits)
{
    const int signBit = 1 << (codeBits - 1);
    const int magnitude = code & (signBit - 1);
    // The 2-bit codec moves in steps four times as large. The test is on the codec, so the 2-bit
    // code that ends each byte of the 3-bit codec is not scaled up.
    const int shift = state.step + (codec == kVocCodecADPCM2 ? 2 : 0);
    const int difference = magnitude << shift;
    // With 4-bit codes, predictor 128 and step 1, code 13 has the sign bit and magnitude 5: the
    // difference is 10, the predictor becomes 118, the step 2 and the sample -40960.
    state.predictor = std::clamp(code & signBit ? state.predictor - difference : state.predictor + difference, 0,
                                 k8BitMax);
    // 4-bit codes: a step up above magnitude 4, down at 0; the shorter codes go
    // up for any magnitude but 0.
    int change = magnitude != 0 ? 1 : -1;
    if (codec == kVocCodecADPCM4)
        change = magnitude > 4 ? 1 : (magnitude == 0 ? -1 : 0);
    state.step = std::clamp(state.step + change, 0, kCreative8MaxStep);
    return (state.predictor - k8BitCenter) * (1 << k8BitToGraphShift);
}

int LVocSource::DecodeCreative16(ChannelState& state, int code)
{
    const int magnitude = code & 7;
    // The added 1 makes even magnitude 0 move the predictor, by an eighth of the step. With
    // predictor 1000, step 512 and code 3 the difference is 448, 992 is kept, the predictor
    // becomes 1440 and the step falls to 460, which is raised to 511.
    const int difference = ((2 * magnitude + 1) * state.step) / 8;
    const int kept = state.predictor * kCreative16Leak / 256;
    state.predictor = std::clamp(code & 8 ? kept - difference : kept + difference, -32768, 32767);
    state.step = std::clamp(state.step * kCreative16StepTable[magnitude] / 256, kCreative16MinStep, kCreative16MaxStep);
    return state.predictor * (1 << k16BitToGraphShift);
}

int LVocSource::NextADPCMSample(ChannelState& state)
{
    const int perUnit = CodesPerUnit(codec);
    if (state.codesLeft == 0) {
        if (!ReadUnit(state.unit))
            return 0;  // the record holds fewer codes than its frame count
        state.codesLeft = perUnit;
    }
    const int index = perUnit - state.codesLeft--;  // most significant code first
    switch (codec) {
    case kVocCodecADPCM4:
        return DecodeCreative8(state, (state.unit >> (4 - 4 * index)) & 0x0F, 4);
    case kVocCodecADPCM3:
        // Two 3-bit codes, then a 2-bit one.
        if (index == 2)
            return DecodeCreative8(state, state.unit & 0x03, 2);
        // The shifts are 5 and 2, so byte 0xB6 splits into the codes 5, 5 and 2.
        return DecodeCreative8(state, (state.unit >> (5 - 3 * index)) & 0x07, 3);
    case kVocCodecADPCM2:
        return DecodeCreative8(state, (state.unit >> (6 - 2 * index)) & 0x03, 2);
    default:
        return DecodeCreative16(state, (state.unit >> (12 - 4 * index)) & 0x0F);
    }
}

void LVocSource::DecodeADPCM(int* buffer, int frames)
{
    // Differs after a seek, on entering another record and when a loop starts over; consecutive
    // reads inside a record carry on without placing.
    if (!decoderPlaced || decoderRecord != currentRecord || decoderFrame != frameInRecord)
        PlaceADPCM();
    int done = 0;
    if (!referenceTaken && frames > 0) {
        // Each channel's first unit is its starting value, delivered as it is.
        for (int c = 0; c < channels; ++c) {
            ChannelState& state = adpcm[size_t(c)];
            std::uint32_t unit = 0;
            state.step = 0;
            if (codec == kVocCodecADPCM16) {
                state.predictor = ReadUnit(unit) ? static_cast<std::int16_t>(unit) : 0;
                buffer[c] = state.predictor * (1 << k16BitToGraphShift);
            } else {
                state.predictor = ReadUnit(unit) ? static_cast<int>(unit) : k8BitCenter;
                buffer[c] = (state.predictor - k8BitCenter) * (1 << k8BitToGraphShift);
            }
        }
        referenceTaken = true;
        done = 1;
    }
    // Channels must stay the inner loop: ReadUnit hands out units in file order, and this order
    // gives each channel its own.
    for (; done < frames; ++done)
        for (int c = 0; c < channels; ++c)
            buffer[size_t(done) * channels + size_t(c)] = NextADPCMSample(adpcm[size_t(c)]);
    // Matches what Read adds to frameInRecord after the call.
    decoderFrame += frames;
}
