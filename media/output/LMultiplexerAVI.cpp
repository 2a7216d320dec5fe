/*
 * Builds an AVI file from finished video and sound packets, splitting it into several RIFF
 * segments as it grows. Streams are added first, then Init reserves the header as zeros,
 * WritePacket appends chunks and Stop completes the file. Index entries gather in memory per
 * stream and are written out between the chunks as standard indexes, whose places are kept for the
 * super index in the header. Sizes known only at the end are patched in by FinishFile. The public
 * calls that add, write and stop share one recursive lock.
 */
#include "LMultiplexerAVI.h"

#include "LRational.h"

#include <algorithm>
#include <cmath>

namespace {

// In a standard index the top bit of the size marks a frame that is not a key frame, so a
// 1000-byte delta frame is stored as 0x800003E8.
constexpr uint32_t kNotKeyFrame = 0x80000000u;
constexpr uint32_t kLegacyKeyFrame = 0x10;
constexpr uint32_t kStreamHeaderBytes = 56;
constexpr uint32_t kWaveFormatBytes = 18;

// Reads a little-endian number by going from the last byte down, so 44 AC gives 0xAC44, or 44100.
// Nothing checks the range: the caller must know that at + bytes lies inside the vector.
uint32_t GetLE(const std::vector<unsigned char>& v, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | v[at + size_t(i)];
    return value;
}

// Saturates instead of wrapping, so a count too large for a 32-bit header field shows as the
// maximum and not as a small number.
uint32_t Clamp32(uint64_t v)
{
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

// Fills a byte array front to back.
class Cursor {
public:
    // The vector must already have its full size, because the cursor overwrites bytes and never
    // grows it.
    Cursor(std::vector<unsigned char>& out, size_t at) : m_out(out), m_at(at) {}
    Cursor& Code(const char* c)
    {
        memcpy(&m_out[m_at], c, 4);
        m_at += 4;
        return *this;
    }
    Cursor& LE(uint64_t v, int bytes)
    {
        LPutLE(&m_out[m_at], v, bytes);
        m_at += size_t(bytes);
        return *this;
    }
    Cursor& Bytes(const std::vector<unsigned char>& b)
    {
        std::copy(b.begin(), b.end(), m_out.begin() + long(m_at));
        m_at += b.size();
        return *this;
    }
    Cursor& Skip(size_t n)
    {
        // Skipped bytes keep what they held. BuildHeader starts from zeros, so reserved fields and
        // padding come out as zero.
        m_at += n;
        return *this;
    }
    size_t At() const { return m_at; }

private:
    std::vector<unsigned char>& m_out;
    size_t m_at;
};

} // namespace

LMultiplexerAVI::LMultiplexerAVI(LOutputStreamFileNotify& stream, const Limits& limits)
    : m_stream(stream), m_out(stream), m_limits(limits)
{
    // At least one entry of each kind is needed: with no super index slot, the first completed
    // index would already leave the file full.
    if (m_limits.indexEntries == 0)
        m_limits.indexEntries = 1;
    if (m_limits.superEntries == 0)
        m_limits.superEntries = 1;
}

// Finishes the file when the caller has not; after an earlier Stop this does nothing. The result
// is lost here, so a caller who needs it must call Stop itself.
LMultiplexerAVI::~LMultiplexerAVI()
{
    Stop();
}

int LMultiplexerAVI::AddVideoStream(const std::vector<unsigned char>& bitmapInfo, double fps)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The negated comparison also rejects NaN. Streams must come before Init, because the header
    // size depends on their formats.
    if (m_hasVideo || m_initialized || !(fps >= 0.01) || std::isinf(fps) || bitmapInfo.size() < 40)
        return -1;
    // The structure states its own length in its first four bytes; only that many bytes are kept
    // and later copied into the header.
    const uint32_t size = GetLE(bitmapInfo, 0, 4);
    if (size < 40 || size > bitmapInfo.size())
        return -1;
    // The fraction is the length of one frame in seconds: num becomes the scale and den the rate,
    // so 25 fps gives 1/25.
    LRational r = LDoubleToRational(1.0 / fps, 1001000);
    // A rate above 16 bits is avoided by cutting the frame rate to two decimals and trying again:
    // 29.9712 becomes 29.97.
    if (r.den > 65535)
        r = LDoubleToRational(1.0 / (int(fps * 100) * 0.01), 1001000);
    if (r.num <= 0 || r.den <= 0)
        r = LDoubleToRational(1.0 / 30, 1001000);
    // In units of 100 ns, rounded: 25 fps gives 400000. BuildHeader divides by 10 to get
    // microseconds.
    const int64_t duration = int64_t(1.0 / fps * 10000000 + 0.5);
    if (duration <= 0)
        return -1;
    m_videoFormat.assign(bitmapInfo.begin(), bitmapInfo.begin() + size);
    m_videoScale = uint32_t(r.num);
    m_videoRate = uint32_t(r.den);
    m_frameDuration = duration;
    m_hasVideo = true;
    return 0;
}

int LMultiplexerAVI::AddSoundStream(const std::vector<unsigned char>& waveFormat)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_hasSound || m_initialized || waveFormat.size() < kWaveFormatBytes)
        return -1;
    // The last field of the 18 fixed bytes tells how many format bytes follow them; both parts
    // must be present in the vector.
    const uint32_t extra = GetLE(waveFormat, 16, 2);
    if (kWaveFormatBytes + extra > waveFormat.size())
        return -1;
    const uint32_t tag = GetLE(waveFormat, 0, 2);
    // MP3 sound. Eight extra bytes make the format at least 26 long, which covers the block size
    // read at 24. A block size other than zero makes WriteSound cut the stream into chunks of that
    // size.
    if (tag == 0x55 && extra >= 8) {
        m_soundRate = GetLE(waveFormat, 8, 4);
        m_blockSize = uint16_t(GetLE(waveFormat, 24, 2));
        m_sound.maxChunk = std::max<uint32_t>(m_sound.maxChunk, m_blockSize + 8u);
        m_block.assign(m_blockSize, 0);
    } else {
        m_soundRate = GetLE(waveFormat, 4, 4);
    }
    m_soundFormat.assign(waveFormat.begin(), waveFormat.begin() + kWaveFormatBytes + extra);
    m_hasSound = true;
    return 1;
}

// Must give the same result in Init and in BuildHeader, or the final header would leave a gap or
// overwrite the first chunks. Formats and limits therefore stay fixed after Init. A 40-byte video
// format, no sound and one super index entry give 96 + 164 + 12 = 272 bytes.
uint32_t LMultiplexerAVI::HeaderSize() const
{
    const uint32_t superBytes = 24 + 16 * m_limits.superEntries;
    const uint32_t videoFormat = uint32_t(m_videoFormat.size() + (m_videoFormat.size() & 1));
    const uint32_t soundFormat = uint32_t(m_soundFormat.size() + (m_soundFormat.size() & 1));
    const uint32_t videoList = 4 + 8 + kStreamHeaderBytes + 8 + videoFormat + 8 + superBytes;
    const uint32_t soundList = 4 + 8 + kStreamHeaderBytes + 8 + soundFormat + 8 + superBytes;
    return 12 + 12 + 8 + 56 + 8 + videoList + (m_hasSound ? 8 + soundList : 0) + 12;
}

bool LMultiplexerAVI::Init()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_initialized || !m_hasVideo || m_stopped)
        return false;
    m_video.entries.reserve(m_limits.indexEntries);
    m_video.super.reserve(m_limits.superEntries);
    if (m_hasSound) {
        m_sound.entries.reserve(m_limits.indexEntries);
        m_sound.super.reserve(m_limits.superEntries);
    }
    // Holds the place of the header, which FinishFile writes at position 0 once the sizes and
    // counts are known.
    m_out.PutZeros(HeaderSize());
    m_initialized = true;
    return m_out.Flush();
}

bool LMultiplexerAVI::WritePacket(const LMediaPacket& packet, int stream)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_hasVideo || !m_initialized || m_stopped || (stream != 0 && stream != 1) || (stream == 1 && !m_hasSound) ||
        !m_stream.IsOpen() || m_indexFull || m_out.Failed())
        return false;
    // An empty packet is accepted and leaves no chunk, so it does not count as a frame.
    if (!packet.data || packet.size <= 0)
        return true;
    // Done before the chunk is written, so a chunk lies wholly in one RIFF. Since the check looks
    // only at what is already written, a segment can pass its limit by the packet that follows.
    StartRiffIfDue();
    const bool ok = stream == 0 ? WriteVideo(packet) : WriteSound(packet);
    return !m_out.Failed() && ok;
}

void LMultiplexerAVI::StartRiffIfDue()
{
    const uint64_t position = m_out.Position();
    bool start = false;
    // The old index grows with each chunk, so its own size is counted in: it has to end before the
    // limit. Once written it gets no more entries, and later segments are split by size alone.
    if (m_legacyIndexActive && position + LegacyIndexBytes() > m_limits.legacyIndexEnd) {
        WriteLegacyIndex();
        m_legacyIndexActive = false;
        start = true;
    } else if (position - m_riffStart > m_limits.riffSize) {
        start = true;
    }
    if (!start)
        return;
    // Keeps where the size field is and its value, which leaves out the 8 bytes of the RIFF code
    // and the size itself. A segment from 0 to 1000 gives position 4 and size 992.
    m_riffList.push_back({m_riffStart + 4, uint32_t(m_out.Position() - m_riffStart - 8)});
    m_riffStart = m_out.Position();
    m_out.PutFourCC("RIFF");
    // This size and the one of the movi list stay zero until FinishFile patches them.
    m_out.PutLE32(0);
    m_out.PutFourCC("AVIX");
    m_out.PutFourCC("LIST");
    m_out.PutLE32(0);
    m_out.PutFourCC("movi");
}

void LMultiplexerAVI::WriteChunk(const char* id, const unsigned char* data, uint32_t size)
{
    m_out.PutFourCC(id);
    m_out.PutLE32(size);
    if (size > 0)
        m_out.Put(data, size);
    // Chunks start at even positions. The padding byte is not part of the stated size: 5 bytes of
    // data take 14 bytes in the file.
    if (size & 1)
        m_out.PutByte(0);
}

bool LMultiplexerAVI::WriteVideo(const LMediaPacket& packet)
{
    // AVI keeps no time stamps: a chunk per frame period in decoding order,
    // with empty chunks where the encoder skipped frames.
    auto toFrames = [&](int64_t t) {
        // Stamps already counted in frame periods need no conversion. Otherwise they are rounded
        // to the nearest frame: at 25 fps, 80 ms is frame 2.
        if (uint32_t(packet.timeBaseNum) == m_videoScale && uint32_t(packet.timeBaseDen) == m_videoRate)
            return t;
        return int64_t(LRescaleRational(t, {packet.timeBaseNum, packet.timeBaseDen},
                                        {int(m_videoScale), int(m_videoRate)}, kRoundNearest));
    };
    const bool hasPts = packet.pts != LMediaPacket::kNoTime, hasDts = packet.dts != LMediaPacket::kNoTime;
    // Without usable stamps the packet simply takes the next frame slot.
    int64_t frame = int64_t(m_videoFrames);
    if ((hasPts || hasDts) && packet.timeBaseNum > 0 && packet.timeBaseDen > 0) {
        // Decoding time comes first because chunks are stored in decoding order; presentation
        // times may jump back and forth.
        const int64_t decode = toFrames(hasDts ? packet.dts : packet.pts);
        if (!m_haveTimeOffset) {
            // Fixed by the first stamped packet, so decoding times that start below zero begin at
            // the first shown frame: dts -2 with pts 0 gives an offset of 2 and frame 0.
            m_timeOffset = hasDts && hasPts ? toFrames(packet.pts) - decode : 0;
            m_haveTimeOffset = true;
        }
        frame = decode + m_timeOffset;
    }
    // A stamp a day or more ahead is broken, not a pause: filling the gap
    // would write millions of empty chunks.
    if (frame - int64_t(m_videoFrames) > int64_t(86400) * m_videoRate / m_videoScale)
        return false;
    // AddIndexEntry raises m_videoFrames, which ends the loop. With 10 frames written and frame 12
    // due, two empty chunks go in first. A packet whose frame is already past is not dropped but
    // takes the next slot.
    while (frame > int64_t(m_videoFrames)) {
        if (!AddIndexEntry(m_video, 0, true, false))
            return false;
        WriteChunk("00dc", nullptr, 0);
    }
    const uint32_t size = uint32_t(packet.size);
    // The entry must be added before the chunk is written: it takes the current position as the
    // chunk's start, and it may first write out full indexes at that place.
    if (!AddIndexEntry(m_video, size, true, packet.flags & LMediaPacket::kFlagKey))
        return false;
    WriteChunk("00dc", packet.data.get(), size);
    m_video.maxChunk = std::max<uint32_t>(m_video.maxChunk, size + (size & 1) + 8);
    return true;
}

bool LMultiplexerAVI::WriteSound(const LMediaPacket& packet)
{
    const uint32_t rate = GetLE(m_soundFormat, 4, 4);
    // The packet's start in samples: 20 ms at 48000 Hz gives 960. It serves as the index duration
    // when the format has no block alignment.
    if (packet.pts != LMediaPacket::kNoTime && packet.timeBaseDen > 0)
        m_lastSoundSample =
            LRescaleWithRounding(packet.pts, int64_t(packet.timeBaseNum) * rate, packet.timeBaseDen, kRoundTowardZero);
    const unsigned char* p = packet.data.get();
    size_t left = size_t(packet.size);
    if (m_blockSize == 0) {
        if (!AddIndexEntry(m_sound, uint32_t(left), false, true))
            return false;
        WriteChunk("01wb", p, uint32_t(left));
        m_sound.maxChunk = std::max<uint32_t>(m_sound.maxChunk, uint32_t(left + (left & 1) + 8));
        return true;
    }
    // Chunks of exactly the block size, whatever the encoder's packets are.
    auto writeBlock = [&](const unsigned char* block) {
        if (!AddIndexEntry(m_sound, m_blockSize, false, true))
            return false;
        WriteChunk("01wb", block, m_blockSize);
        m_sound.maxChunk = std::max<uint32_t>(m_sound.maxChunk, m_blockSize + (m_blockSize & 1u) + 8u);
        return true;
    };
    if (m_blockFill > 0) {
        // Completes the block left over from earlier packets first. With blocks of 417 bytes, 400
        // waiting and a packet of 500, 17 bytes complete the block, the loop below writes 417
        // more, and 66 wait for the next packet.
        const size_t take = std::min(left, size_t(m_blockSize) - m_blockFill);
        memcpy(m_block.data() + m_blockFill, p, take);
        m_blockFill += take;
        p += take;
        left -= take;
        if (m_blockFill == m_blockSize) {
            // Cleared before the write, so a block that is refused is not written again by
            // FinishFile.
            m_blockFill = 0;
            if (!writeBlock(m_block.data()))
                return false;
        }
    }
    for (; left >= m_blockSize; p += m_blockSize, left -= m_blockSize)
        if (!writeBlock(p))
            return false;
    // Fewer bytes than a block are left here, and none when the waiting block is still incomplete,
    // so they fit.
    memcpy(m_block.data() + m_blockFill, p, left);
    m_blockFill += left;
    return true;
}

bool LMultiplexerAVI::AddIndexEntry(StreamIndex& index, uint32_t size, bool video, bool keyFrame)
{
    // Both streams' indexes are written when either one is full. Failure means that no super index
    // slot is left and the chunk must not be written.
    if (index.entries.size() >= m_limits.indexEntries && !CompleteCurrentIndices())
        return false;
    // Offsets count from the first chunk of this index, so the base is taken only after a full
    // index has been written out.
    if (index.entries.empty())
        index.base = m_out.Position();
    // The entry points at the data behind the 8-byte chunk header, so the first offset is 8.
    // Offsets have 32 bits; when one would not fit, a new index starts with this chunk as its
    // base.
    uint64_t offset = m_out.Position() - index.base + 8;
    if (offset > 0xFFFFFFFFu) {
        if (!CompleteCurrentIndices())
            return false;
        index.base = m_out.Position();
        offset = 8;
    }
    index.entries.push_back({uint32_t(offset), size | (video && !keyFrame ? kNotKeyFrame : 0)});
    if (m_legacyIndexActive) {
        LegacyEntry e{};
        memcpy(e.id, video ? "00dc" : "01wb", 4);
        e.flags = !video || keyFrame ? kLegacyKeyFrame : 0;
        // Unlike the standard index, this is the file position of the chunk header itself.
        e.offset = uint32_t(m_out.Position());
        e.size = size;
        m_legacyIndex.push_back(e);
    }
    // Empty filler chunks count as frames too, which keeps the count equal to the next frame slot.
    if (video)
        ++m_videoFrames;
    else
        m_soundIndexBytes += size;
    return true;
}

// Writes the waiting entries of both streams. It returns false as soon as a super index has used
// its last slot, even though the indexes just written are good; from then on WritePacket refuses
// everything.
bool LMultiplexerAVI::CompleteCurrentIndices()
{
    if (m_indexFull)
        return false;
    if (!m_video.entries.empty())
        WriteStandardIndex(m_video, "ix00", "00dc", uint32_t(m_video.entries.size()));
    if (m_hasSound && !m_sound.entries.empty() && m_sound.super.size() < m_limits.superEntries) {
        // Duration is counted in sample blocks: 19200 bytes with an alignment of 4 make 4800.
        const uint32_t align = GetLE(m_soundFormat, 12, 2);
        const uint32_t duration = Clamp32(align ? m_soundIndexBytes / align : uint64_t(std::max<int64_t>(0, m_lastSoundSample)));
        WriteStandardIndex(m_sound, "ix01", "01wb", duration);
        // Only sound that has been indexed is counted here, so SoundLength is complete only after
        // the last call of this method.
        m_soundBytes += m_soundIndexBytes;
        m_soundIndexBytes = 0;
    }
    if (m_video.super.size() >= m_limits.superEntries || m_sound.super.size() >= m_limits.superEntries)
        m_indexFull = true;
    return !m_indexFull;
}

void LMultiplexerAVI::WriteStandardIndex(StreamIndex& index, const char* code, const char* chunkId,
                                         uint32_t duration)
{
    const uint32_t n = uint32_t(index.entries.size());
    // The position is taken before anything is written. The super index counts the whole chunk
    // with its 8-byte header, while the chunk's own size does not: 1000 entries give 8032 here and
    // 8024 below.
    index.super.push_back({m_out.Position(), 32 + 8 * n, duration});
    m_indexPositions.push_back(m_out.Position());
    m_out.PutFourCC(code);
    m_out.PutLE32(24 + 8 * n);
    m_out.PutLE16(2);
    m_out.PutByte(0);
    m_out.PutByte(1);
    m_out.PutLE32(n);
    m_out.PutFourCC(chunkId);
    m_out.PutLE64(index.base);
    m_out.PutLE32(0);
    for (const IndexEntry& e : index.entries) {
        m_out.PutLE32(e.offset);
        m_out.PutLE32(e.size);
    }
    // An empty list makes the next AddIndexEntry choose a new base.
    index.entries.clear();
}

void LMultiplexerAVI::WriteLegacyIndex()
{
    m_out.PutFourCC("idx1");
    m_out.PutLE32(uint32_t(16 * m_legacyIndex.size()));
    for (const LegacyEntry& e : m_legacyIndex) {
        m_out.PutFourCC(e.id);
        m_out.PutLE32(e.flags);
        m_out.PutLE32(e.offset);
        m_out.PutLE32(e.size);
    }
    // Tells BuildHeader to leave the old index out of the movi list, as it follows that list
    // inside the same RIFF.
    m_legacyInFirstRiff = true;
}

uint32_t LMultiplexerAVI::SoundLength() const
{
    const uint32_t align = GetLE(m_soundFormat, 12, 2);
    if (align)
        return Clamp32(m_soundBytes / align);
    return Clamp32(uint64_t(std::max<long long>(
        0, LRescaleRational(int64_t(m_videoFrames), {int(m_videoScale), int(m_videoRate)}, {1, int(m_soundRate)},
                            kRoundNearest))));
}

void LMultiplexerAVI::PutSuperIndex(std::vector<unsigned char>& out, size_t at, const StreamIndex& index,
                                    const char* chunkId, bool junk) const
{
    // Works on its own cursor, so the caller has to skip the whole area afterwards. Slots without
    // an index stay zero.
    Cursor c(out, at);
    c.Code(junk ? "JUNK" : "indx").LE(24 + 16 * m_limits.superEntries, 4);
    c.LE(4, 2).LE(0, 1).LE(0, 1).LE(index.super.size(), 4).Code(chunkId).Skip(12);
    for (const SuperEntry& e : index.super)
        c.LE(e.position, 8).LE(e.size, 4).LE(e.duration, 4);
}

std::vector<unsigned char> LMultiplexerAVI::BuildHeader(bool junk) const
{
    const uint32_t h = HeaderSize();
    const uint32_t superBytes = 24 + 16 * m_limits.superEntries;
    std::vector<unsigned char> out(h, 0);
    const uint32_t riffSize = m_riffList.empty() ? 0 : m_riffList.front().size;
    // The list's size counts from its movi code, which is the last 4 bytes of the header. With a
    // RIFF size of 10000, an old index of 1000 and a header of 272 it is 8740.
    const uint32_t moviSize = uint32_t(riffSize - (m_legacyInFirstRiff ? LegacyIndexBytes() : 0) - h + 12);
    const int32_t width = int32_t(GetLE(m_videoFormat, 4, 4)), height = int32_t(GetLE(m_videoFormat, 8, 4));
    const uint32_t videoFormat = uint32_t(m_videoFormat.size() + (m_videoFormat.size() & 1));
    const uint32_t soundFormat = uint32_t(m_soundFormat.size() + (m_soundFormat.size() & 1));

    Cursor c(out, 0);
    // The 32 bytes left out are the RIFF header (12), this list's code and size (8) and the movi
    // list header at the end (12).
    c.Code("RIFF").LE(riffSize, 4).Code("AVI ").Code("LIST").LE(h - 32, 4).Code("hdrl");
    c.Code("avih").LE(56, 4);
    c.LE(uint64_t(m_frameDuration / 10), 4).LE(0, 4).LE(2, 4).LE(0x10810, 4).LE(0, 4).LE(0, 4);
    c.LE(m_hasSound ? 2 : 1, 4).LE(1048576, 4).LE(uint32_t(std::max(width, 0)), 4);
    // A negative height means rows stored top-down; the main header takes the plain number of
    // rows.
    c.LE(uint32_t(height < 0 ? -int64_t(height) : height), 4).Skip(16);

    c.Code("LIST").LE(4 + 8 + kStreamHeaderBytes + 8 + videoFormat + 8 + superBytes, 4).Code("strl");
    c.Code("strh").LE(kStreamHeaderBytes, 4).Code("vids");
    // Copies without moving the cursor, hence the skip of 4 that follows.
    memcpy(&out[c.At()], &m_videoFormat[16], 4); // the compression code is the handler
    c.Skip(4).LE(0, 4).LE(0, 2).LE(0, 2).LE(0, 4).LE(m_videoScale, 4).LE(m_videoRate, 4).LE(0, 4);
    c.LE(Clamp32(m_videoFrames), 4).LE(m_video.maxChunk, 4).LE(0, 4).LE(0, 4).Skip(8);
    c.Code("strf").LE(m_videoFormat.size(), 4).Bytes(m_videoFormat).Skip(videoFormat - m_videoFormat.size());
    PutSuperIndex(out, c.At(), m_video, "00dc", junk);
    c.Skip(8 + superBytes);

    if (m_hasSound) {
        const uint32_t align = GetLE(m_soundFormat, 12, 2), bytesPerSecond = GetLE(m_soundFormat, 8, 4);
        const bool rated = align != 0 && bytesPerSecond != 0;
        c.Code("LIST").LE(4 + 8 + kStreamHeaderBytes + 8 + soundFormat + 8 + superBytes, 4).Code("strl");
        c.Code("strh").LE(kStreamHeaderBytes, 4).Code("auds").LE(0, 4).LE(0, 4).LE(0, 2).LE(0, 2).LE(0, 4);
        // Rate divided by scale gives sample blocks per second: 176400 bytes per second with an
        // alignment of 4 is 44100. The length after it is counted in the same blocks.
        c.LE(rated ? align : 1, 4).LE(rated ? bytesPerSecond : 15, 4).LE(0, 4).LE(SoundLength(), 4);
        c.LE(m_sound.maxChunk, 4).LE(0, 4).LE(align, 4).Skip(8);
        c.Code("strf").LE(m_soundFormat.size(), 4).Bytes(m_soundFormat).Skip(soundFormat - m_soundFormat.size());
        PutSuperIndex(out, c.At(), m_sound, "01wb", junk);
        c.Skip(8 + superBytes);
    }
    c.Code("LIST").LE(moviSize, 4).Code("movi");
    return out;
}

bool LMultiplexerAVI::Stop()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_stopped)
        return m_stopResult;
    // Set before finishing, so no packet is accepted afterwards and a second call returns the
    // first result.
    m_stopped = true;
    m_stopResult = FinishFile();
    return m_stopResult;
}

bool LMultiplexerAVI::FinishFile()
{
    if (!m_initialized || !m_hasVideo)
        return false;
    // The end of the sound is kept: a last block shorter than the others.
    if (m_blockFill > 0 && !m_indexFull) {
        if (AddIndexEntry(m_sound, uint32_t(m_blockFill), false, true))
            WriteChunk("01wb", m_block.data(), uint32_t(m_blockFill));
        m_blockFill = 0;
    }
    // The result does not matter here: no more chunks follow, so a super index that has just
    // become full is no failure.
    CompleteCurrentIndices();
    // The old index is still being collected, so it is written now and is the one in use. The
    // standard indexes and the super index are then renamed to JUNK, which readers skip.
    const bool single = m_legacyIndexActive;
    if (single)
        WriteLegacyIndex();
    m_riffList.push_back({m_riffStart + 4, uint32_t(m_out.Position() - m_riffStart - 8)});
    // Everything buffered must be in the file before WriteAt goes back to patch earlier positions.
    bool ok = m_out.Flush();
    if (ok && single)
        for (uint64_t at : m_indexPositions)
            ok = ok && m_stream.WriteAt(at, "JUNK", 4);
    if (ok) {
        const std::vector<unsigned char> header = BuildHeader(single);
        ok = m_stream.WriteAt(0, header.data(), header.size());
    }
    // Starts at 1 because the first RIFF's sizes are part of the header just written.
    for (size_t i = 1; ok && i < m_riffList.size(); ++i) {
        unsigned char size[4];
        LPutLE(size, m_riffList[i].size, 4);
        ok = m_stream.WriteAt(m_riffList[i].sizeAt, size, 4);
        // The movi list size lies 12 bytes behind the RIFF size and is 12 smaller, for the AVIX
        // code, the LIST code and the list's own size field.
        LPutLE(size, m_riffList[i].size - 12, 4);
        ok = ok && m_stream.WriteAt(m_riffList[i].sizeAt + 12, size, 4);
    }
    // Close stands first so that the stream is closed even when an earlier write failed.
    return m_stream.Close() && ok;
}
