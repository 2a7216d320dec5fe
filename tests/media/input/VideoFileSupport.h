#pragma once
// What the video file facade, index and conversion tests share: ffprobe's
// view of a file, component and writer stand-ins, and an FFmpeg table whose
// file opens are counted.

#include "LFFMPEGManager.h"
#include "LVideoFile.h"
#include "LVideoFileSinks.h"
#include "LVideoOutputSettings.h"
#include "support/MuxPeers.h"

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace videofiletest {

// FFmpeg's libraries for media input, and the ffmpeg and ffprobe programs
// that make and check the fixtures.
inline bool HaveFFmpeg()
{
    return platform::FFmpegLibrary::Get().HasCore() && muxtest::HaveProgram("ffmpeg") &&
           muxtest::HaveProgram("ffprobe");
}

// The default settings of an output format.
inline LVideoOutputSettings DefaultSettings(int format)
{
    LVideoOutputSettings s {};
    s.OutputFormat = format;
    std::snprintf(s.SectionName, sizeof s.SectionName, "VideoFileTest");
    s.Load(true);
    return s;
}

// Every component is there.
class AllComponents : public LVideoComponentStore {
public:
    bool GetComponent(LProcessInterface&, const char* name) override
    {
        asked.push_back(name);
        return true;
    }
    bool HasFFmpegEncoder(int) override { return false; }
    std::vector<std::string> asked;
};

// The facade's real writers, with the encoder programs of the build, for
// the life of the object.
class NativeWriters {
public:
    NativeWriters(const std::string& programs = VORN_ENCODER_PROGRAMS) { LVideoOutputInstall(programs, &m_store); }
    ~NativeWriters() { LVideoFileInstallWriters(nullptr); }
    NativeWriters(const NativeWriters&) = delete;
    NativeWriters& operator=(const NativeWriters&) = delete;

private:
    AllComponents m_store;
};

struct PacketInfo {
    int64_t dts = 0;
    int64_t pts = 0;
    bool key = false;
};

// The video packets of a file as ffprobe lists them (stream time base).
inline std::vector<PacketInfo> ProbePackets(const std::string& path)
{
    const muxtest::ProgramRun run = muxtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                         "-show_entries", "packet=dts,pts,flags", "-of", "csv=p=0",
                                                         path});
    std::vector<PacketInfo> packets;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        PacketInfo p;
        std::istringstream fields(line);
        std::string pts, dts, flags;
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, flags, ',');
        p.pts = pts == "N/A" ? INT64_MIN : std::atoll(pts.c_str());
        p.dts = dts == "N/A" ? INT64_MIN : std::atoll(dts.c_str());
        p.key = flags.find('K') != std::string::npos;
        packets.push_back(p);
    }
    return packets;
}

// One entry of ffprobe's flat stream or format output ("streams.stream.0.codec_type").
inline std::map<std::string, std::string> ProbeFile(const std::string& path)
{
    const muxtest::ProgramRun run =
        muxtest::RunProgram({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "flat", path});
    return muxtest::FlatFields(run.out);
}

// While it lives, media input's FFmpeg table is the process's libraries with
// every file open counted.
class CountedOpens {
public:
    CountedOpens() : m_library(platform::FFmpegLibrary::kDebianSonames)
    {
        platform::FFmpegLibrary::Get();
        Real() = m_library.avformat_open_input;
        Count() = 0;
        if (Real())
            m_library.avformat_open_input = &CountingOpen;
        LFFMPEGManager::SetLibraryForTest(&m_library);
    }
    ~CountedOpens() { LFFMPEGManager::SetLibraryForTest(nullptr); }
    CountedOpens(const CountedOpens&) = delete;
    CountedOpens& operator=(const CountedOpens&) = delete;
    int Opens() const { return Count().load(); }

private:
    using OpenFunction = decltype(&avformat_open_input);
    static OpenFunction& Real()
    {
        static OpenFunction real = nullptr;
        return real;
    }
    static std::atomic<int>& Count()
    {
        static std::atomic<int> count {0};
        return count;
    }
    static int CountingOpen(AVFormatContext** context, const char* url, const AVInputFormat* format,
                            AVDictionary** options)
    {
        ++Count();
        return Real()(context, url, format, options);
    }
    platform::FFmpegLibrary m_library;
};

// While it lives, media input sees no FFmpeg libraries at all.
class NoFFmpeg {
public:
    NoFFmpeg() : m_library((platform::FFmpegLibrary::Get(), Sonames())) { LFFMPEGManager::SetLibraryForTest(&m_library); }
    ~NoFFmpeg() { LFFMPEGManager::SetLibraryForTest(nullptr); }
    NoFFmpeg(const NoFFmpeg&) = delete;
    NoFFmpeg& operator=(const NoFFmpeg&) = delete;

private:
    using Library = platform::FFmpegLibrary;
    static const Library::Soname (&Sonames())[Library::kLibraryCount]
    {
        static Library::Soname sonames[Library::kLibraryCount];
        for (int i = 0; i < Library::kLibraryCount; ++i)
            sonames[i] = {"libvorn-missing-ffmpeg.so.1", 1};
        return sonames;
    }
    Library m_library;
};

} // namespace videofiletest
