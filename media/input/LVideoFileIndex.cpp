/*
 * Builds a packet index by reading a file's packets without decoding them, and finds unused file
 * names. Process first opens the file as a video source for its length, which only scales
 * progress, then hands over to IndexScan with its own FFmpeg context. Run goes through Open, Scan
 * and Finish in that order. HandlePacket corrects each main stream packet's times by a running
 * offset, and Append stores the entry. Finish adds late presentation times, sets the duration and
 * rewinds. A scan that stops or fails leaves the index cleared.
 */
#include "LVideoFileIndex.h"

#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LVideoFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Counted in entries, not bytes, and shared by the arrays of all indexes.
std::atomic<size_t> gAllocationLimit {0};

constexpr AVRational kMicroseconds {1, 1000000};
// A decode time jump larger than this is a clock discontinuity.
constexpr int64_t kJumpLimitUs = 10000000;
// Matroska timestamps may run behind the current position by this much.
constexpr int64_t kMatroskaToleranceUs = 10000000;
// A first packet further than this from 0 is re-based to 0.
constexpr int64_t kRebaseLimitUs = 20000000;

bool PathExists(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0;
}

// The pieces of one index run that FFmpeg answers for.
class IndexScan {
public:
    IndexScan(LProcessInterface& job, LVideoFileIndex& index, int32_t lengthMs)
        : m_job(job), m_index(index), m_av(LFFMPEGManager::Get()), m_lengthMs(lengthMs)
    {
    }
    ~IndexScan()
    {
        // The function pointers are tested because a library without them makes Open fail, and
        // this destructor still runs.
        if (m_packet && m_av.av_packet_free)
            m_av.av_packet_free(&m_packet);
        if (m_format && m_av.avformat_close_input)
            m_av.avformat_close_input(&m_format);
    }

    LProcessResult Run(const char* path, size_t initialEntries)
    {
        // A stop request during opening can look like an open error, so the job is asked which of
        // the two it was.
        if (!Open(path))
            return m_job.IsToStop() ? kProcessStopped : kProcessFailed;
        // At least one entry is asked for, because a size of 0 frees the array and succeeds
        // without giving any room.
        if (!m_index.entries.SetSizeLarge(initialEntries > 0 ? initialEntries : 1))
            return kProcessFailed;
        // FFmpeg gives a demuxer's name as a comma-separated list, so the word is searched for
        // rather than compared.
        m_matroska = m_format->iformat && m_format->iformat->name && std::strstr(m_format->iformat->name, "matroska");
        m_lenient = m_matroska;
        const LProcessResult scanned = Scan();
        if (scanned != kProcessDone) {
            m_index.Clear();
            return scanned;
        }
        return Finish();
    }

private:
    bool Open(const char* path)
    {
        // Checked together before the first use, so that the rest of the scan can call these
        // functions without testing them.
        if (!m_av.avformat_open_input || !m_av.avformat_find_stream_info || !m_av.avcodec_find_decoder ||
            !m_av.avformat_close_input || !m_av.av_read_frame || !m_av.av_packet_alloc || !m_av.av_packet_free ||
            !m_av.av_packet_unref || !m_av.av_rescale_q || !m_av.av_rescale_rnd || !m_av.av_seek_frame)
            return false;
        if (m_av.avformat_open_input(&m_format, path, nullptr, nullptr) < 0 || !m_format)
            return false;
        if (m_av.avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        m_stream = LFFMPEGSourceManager::GetMainVideoStream(m_av, m_format);
        if (m_stream < 0)
            return false;
        const AVStream* st = m_format->streams[m_stream];
        // The decoder only has to exist; it is not opened.
        if (st->codecpar->codec_id == AV_CODEC_ID_NONE || !m_av.avcodec_find_decoder(st->codecpar->codec_id))
            return false;
        m_timeBase = st->time_base;
        if (m_timeBase.num <= 0 || m_timeBase.den <= 0)
            return false;
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // Time of one frame in microseconds: 25/1 gives 40000. It stays 0 when neither rate is
        // known.
        if (rate.num > 0 && rate.den > 0)
            m_frameUs = int64_t(rate.den) * 1000000 / rate.num;
        // The container's start time is already in microseconds. Negated, it moves the start of
        // the file to 0.
        m_offsetUs = m_format->start_time != AV_NOPTS_VALUE ? -m_format->start_time : 0;
        m_packet = m_av.av_packet_alloc();
        return m_packet != nullptr;
    }

    int64_t ToStream(int64_t us) const { return m_av.av_rescale_q(us, kMicroseconds, m_timeBase); }
    int64_t ToUs(int64_t t) const { return m_av.av_rescale_q(t, m_timeBase, kMicroseconds); }

    void ReportProgress()
    {
        const int64_t lengthMs = m_lengthMs > 1 ? m_lengthMs : 1;
        const double progress = double(m_positionUs / 1000) / double(lengthMs);
        // Reported only after a change of at least 1%: with a length of 60000 ms, after every 600
        // ms of position. The absolute value lets a position that moved back be reported too.
        if (std::abs(progress - m_lastProgress) >= 0.01) {
            m_job.SetProgress(progress);
            m_lastProgress = progress;
        }
    }

    LProcessResult Scan()
    {
        for (;;) {
            if (m_job.IsToStop())
                return kProcessStopped;
            ReportProgress();
            // The end of the file and a read error both end the scan here, and the packets indexed
            // so far are kept.
            if (m_av.av_read_frame(m_format, m_packet) < 0)
                return kProcessDone;
            LProcessResult result = kProcessDone;
            if (m_packet->stream_index == m_stream)
                result = HandlePacket(*m_packet);
            // Every packet read must be released, also those of other streams and the one that
            // ends the scan, so this comes before the result is tested.
            m_av.av_packet_unref(m_packet);
            if (result != kProcessDone)
                return result;
        }
    }

    // Moves both times by the same amount and leaves a missing one missing, since adding to
    // AV_NOPTS_VALUE would turn it into a real time.
    void Shift(int64_t& dts, int64_t& pts, int64_t byUs) const
    {
        const int64_t by = ToStream(byUs);
        if (dts != AV_NOPTS_VALUE)
            dts += by;
        if (pts != AV_NOPTS_VALUE)
            pts += by;
    }

    LProcessResult HandlePacket(const AVPacket& packet)
    {
        int64_t dts = packet.dts;
        int64_t pts = packet.pts;
        const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
        Shift(dts, pts, m_offsetUs);

        // A clock that jumps (transport streams): the packet and those after
        // it continue the times before the jump.
        if (dts != AV_NOPTS_VALUE && m_previousUs != AV_NOPTS_VALUE && m_format->iformat &&
            (m_format->iformat->flags & AVFMT_TS_DISCONT)) {
            // Example with 40 ms frames: after a packet at 1.00 s the next is expected at 1.04 s.
            // One at 50.00 s gives a delta of 48.96 s, which is over the limit, so the offset
            // drops by 48.96 s and the packet lands on 1.04 s. Later packets get the new offset
            // from the first Shift.
            const int64_t t = ToUs(dts);
            const int64_t delta = t - m_previousUs;
            const int64_t tolerance = m_matroska ? kMatroskaToleranceUs : 1;
            // Forward jumps need more than the limit, but a step back behind the last position
            // counts as soon as it exceeds the tolerance.
            if (std::llabs(delta) > kJumpLimitUs || m_positionUs > t + tolerance) {
                m_offsetUs -= delta;
                Shift(dts, pts, -delta);
            }
        }

        const bool first = !m_firstSeen;
        if (first) {
            if (dts != AV_NOPTS_VALUE) {
                const int64_t firstUs = m_av.av_rescale_rnd(dts, int64_t(m_timeBase.num) * 1000000, m_timeBase.den,
                                                            AV_ROUND_UP);
                if (std::llabs(firstUs) > kRebaseLimitUs) {
                    // The old offset is taken out first, so that the new one is measured from the
                    // file's own time. A first packet at 30 s gets an offset of -30 s and lands on
                    // 0.
                    Shift(dts, pts, -m_offsetUs);
                    m_offsetUs = -ToUs(dts);
                    Shift(dts, pts, m_offsetUs);
                }
            }
            m_firstSeen = true;
        }

        // Without a decode time the expected time is used, or the current position if there is
        // none yet.
        const int64_t t = dts != AV_NOPTS_VALUE ? ToUs(dts) : m_previousUs != AV_NOPTS_VALUE ? m_previousUs : m_positionUs;
        // Leniency is for a Matroska file whose first packet is a key frame with a presentation
        // time; only that packet may lack a decode time.
        if (m_matroska && first && !(key && pts != AV_NOPTS_VALUE))
            m_lenient = false;

        // A decode time that does not advance (a missing one counts as the smallest).
        if (dts <= m_lastDts) {
            m_positionUs = m_previousUs = t;
            if (!m_lenient)
                return kProcessDone;
        }
        // The index has to begin with a key frame. Packets before it are dropped but still move
        // the clock, which the jump test relies on.
        if (m_index.count == 0) {
            m_positionUs = m_previousUs = t;
            if (!key)
                return kProcessDone;
        }
        // Where the next packet is expected, not where this one is.
        m_previousUs = t + m_frameUs;

        int64_t entryDts = dts;
        // Only the lenient first packet gets here without a decode time, so its presentation time
        // stands in.
        if (entryDts == AV_NOPTS_VALUE)
            entryDts = pts != AV_NOPTS_VALUE ? pts : m_largestPts;
        if (!Append(entryDts, pts, key))
            return kProcessFailed;
        m_lenient = false;

        m_largestDts = std::max(m_largestDts, dts);
        m_largestPts = std::max(m_largestPts, pts);
        m_lastDts = dts;
        // Only a candidate: later decode times may catch up with it, so Finish filters the list
        // again.
        if (pts != AV_NOPTS_VALUE && pts > m_largestDts)
            m_pending.push_back(pts);
        m_positionUs = t;
        return kProcessDone;
    }

    bool Append(int64_t dts, int64_t pts, bool key, size_t growTo = 0)
    {
        LVideoFileIndexEntries& entries = m_index.entries;
        if (m_index.count >= entries.Capacity()) {
            // With 100000 entries in use the new capacity is 150001. The result is always above
            // the count, so there is room for the new entry.
            const size_t grown = growTo ? growTo : (size_t(m_index.count) + 1) * 3 / 2;
            // An array that cannot grow ends the job: nothing is written past it.
            if (!entries.SetSizeLarge(grown) || entries.Capacity() <= m_index.count)
                return false;
        }
        entries[m_index.count] = LVideoFileIndexEntry {dts, pts, uint8_t(key ? 1 : 0)};
        ++m_index.count;
        return true;
    }

    LProcessResult Finish()
    {
        if (m_index.count == 0)
            return kProcessFailed;
        const AVStream* st = m_format->streams[m_stream];
        int64_t duration = st->duration;
        if (duration == AV_NOPTS_VALUE || duration == 0)
            duration = m_largestPts != AV_NOPTS_VALUE ? m_largestPts : m_largestDts;

        // Presentation times beyond the last decode time, ascending.
        std::erase_if(m_pending, [&](int64_t t) { return t <= m_largestDts; });
        std::sort(m_pending.begin(), m_pending.end());
        for (int64_t t : m_pending)
            if (!Append(t, t, false, size_t(m_index.count) + m_pending.size() + 1)) {
                m_index.Clear();
                return kProcessFailed;
            }
        // A time base of 1/90000 and a duration of 90001 give 1000.01 ms, stored as 1001.
        m_index.duration = int32_t(
            m_av.av_rescale_rnd(duration, int64_t(m_timeBase.num) * 1000, m_timeBase.den, AV_ROUND_UP));

        LProcessResult result = kProcessDone;
        // Taking the offset back out turns index time 0 into the file's own time.
        if (m_av.av_seek_frame(m_format, m_stream, -ToStream(m_offsetUs), AVSEEK_FLAG_ANY) < 0)
            result = kProcessFailed;
        if (result == kProcessDone)
            m_index.entries.SetSizeLarge(m_index.count);
        return result;
    }

    LProcessInterface& m_job;
    LVideoFileIndex& m_index;
    const platform::FFmpegLibrary& m_av;
    int32_t m_lengthMs;
    AVFormatContext* m_format = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
    AVRational m_timeBase {1, 1};
    int64_t m_frameUs = 0;
    int64_t m_offsetUs = 0;
    bool m_matroska = false;
    bool m_lenient = false;
    bool m_firstSeen = false;
    int64_t m_lastDts = AV_NOPTS_VALUE;
    int64_t m_largestDts = AV_NOPTS_VALUE;
    int64_t m_largestPts = AV_NOPTS_VALUE;
    int64_t m_previousUs = AV_NOPTS_VALUE;
    int64_t m_positionUs = 0;
    double m_lastProgress = 0;
    std::vector<int64_t> m_pending;
};

} // namespace

LVideoFileIndexEntries::~LVideoFileIndexEntries()
{
    std::free(m_entries);
}

void LVideoFileIndexEntries::SetAllocationLimitForTest(size_t entries)
{
    gAllocationLimit.store(entries);
}

bool LVideoFileIndexEntries::SetSizeLarge(size_t n)
{
    if (n == m_capacity)
        return true;
    LVideoFileIndexEntry* grown = nullptr;
    const size_t limit = gAllocationLimit.load();
    if (n > 0) {
        // The zeroed block keeps unused entries zero, and calloc refuses a size whose
        // multiplication overflows.
        if (limit == 0 || n <= limit)
            grown = static_cast<LVideoFileIndexEntry*>(std::calloc(n, sizeof(LVideoFileIndexEntry)));
        if (!grown) {
            std::free(m_entries);
            m_entries = nullptr;
            m_capacity = 0;
            return false;
        }
        if (m_entries)
            std::memcpy(grown, m_entries, std::min(n, m_capacity) * sizeof(LVideoFileIndexEntry));
    }
    std::free(m_entries);
    m_entries = grown;
    m_capacity = n;
    return true;
}

void LVideoFileIndex::Clear()
{
    count = 0;
    duration = 0;
    entries.SetSizeLarge(0);
}

LProcessResult Process(LProcessInterface& job, BuildVideoFileIndexData& data)
{
    if (!data.index || !data.path)
        return kProcessFailed;
    job.SetProgressIndeterminateOff();
    job.SetStatus(data.path, 0);
    data.index->Clear();

    // The block ends the source handle's life before the scan opens the same path.
    int32_t lengthMs = 0;
    {
        LVideoSource source = LVideoFile::OpenFFMPEGSource(job, data.path, nullptr);
        if (source.Error())
            return job.IsToStop() ? kProcessStopped : kProcessFailed;
        lengthMs = source->GetLength();
    }
    IndexScan scan(job, *data.index, lengthMs);
    const LProcessResult result = scan.Run(data.path, data.initialEntries);
    if (result == kProcessStopped)
        data.index->duration = 0;
    return result;
}

bool CreateUniqueFilePath(char* path, size_t bytes)
{
    if (!path || bytes == 0)
        return false;
    if (!PathExists(path))
        return true;
    const std::string original(path);
    const size_t slash = original.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = original.rfind('.');
    // A dot in a folder name starts no extension: "a.b/clip" is followed by "a.b/clip 1".
    if (dot == std::string::npos || dot < nameStart)
        dot = original.size();
    const std::string folder = original.substr(0, nameStart);
    const std::string name = original.substr(nameStart, dot - nameStart);
    const std::string extension = original.substr(dot);
    for (unsigned long n = 1;; ++n) {
        const std::string candidate = folder + name + " " + std::to_string(n) + extension;
        // A name cut to the buffer could exist for ever: give up instead.
        if (candidate.size() + 1 > bytes)
            return false;
        if (!PathExists(candidate.c_str())) {
            std::memcpy(path, candidate.c_str(), candidate.size() + 1);
            return true;
        }
    }
}
