// Header probes without FFmpeg: the AVI main header and video handler, and
// the Flash header's timing (never read from a compressed file's body).
#include "LAviFormat.h"
#include "LSwfHeader.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// The handler expected wherever there is no video to report: the sound-only AVI as well as the
// foreign and missing files further down.
constexpr uint32_t kNoVideo = 0xFFFFFFFFu;

// Packs the first four characters with text[0] in the lowest byte, the order in which a
// little-endian file stores them: "XVID" gives 0x44495658. The casts to uint8_t keep a character
// above 0x7F from spreading its sign bit over the other bytes. The text must hold at least four
// characters.
uint32_t Code(const char* text)
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

TEST(LAviFormat, HeaderAndHandlerOfFilesMadeByFFmpeg)
{
    ScratchFolder scratch;
    const std::string picture = "testsrc=d=0.2:s=64x48:r=25";
    const std::string tone = "aevalsrc=0.1:s=8000:d=0.2";
    struct Row {
        const char* name;
        std::vector<std::string> inputs;
        uint32_t handler;
        uint32_t width;
    };
    // The inputs tag the video with lower-case "xvid" while the expected code is upper-case, so
    // the probe has to fold the case of the handler it reads.
    const Row rows[] = {
        {"video.avi", {"-f", "lavfi", "-i", picture, "-vtag", "xvid"}, Code("XVID"), 64},
        // The sound stream's list comes first here; the video handler is still found.
        {"soundfirst.avi", {"-f", "lavfi", "-i", tone, "-f", "lavfi", "-i", picture, "-vtag", "xvid"}, Code("XVID"), 64},
        {"sound.avi", {"-f", "lavfi", "-i", tone}, kNoVideo, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        args.insert(args.end(), row.inputs.begin(), row.inputs.end());
        args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "pcm_s16le", scratch.Path(row.name)});
        ASSERT_TRUE(RunProgram(args));
        LAviFormat format;
        LGetAviFormat(format, scratch.Path(row.name).c_str());
        EXPECT_EQ(row.handler, format.handler);
        EXPECT_EQ(row.width, format.width);
        if (row.handler != kNoVideo) {
            EXPECT_EQ(48u, format.height);
            // One second in microseconds divided by the 25 pictures per second of the test
            // picture.
            EXPECT_EQ(40000u, format.microsecondsPerFrame);
        }
        // Every cut of the file gives the defaults or a part of the answer, never more.
        const Bytes bytes = ReadBytes(scratch.Path(row.name));
        // Growing the prefix one byte at a time puts a cut inside each field of the first 2048
        // bytes. A handler taken from half-read bytes would match neither accepted value.
        for (size_t size = 0; size < std::min<size_t>(bytes.size(), 2048); ++size) {
            LAviFormat cut;
            LGetAviFormatFromBytes(cut, bytes.data(), size);
            EXPECT_TRUE(cut.handler == kNoVideo || cut.handler == row.handler) << size;
        }
    }
}

TEST(LAviFormat, ForeignOrMissingFilesGiveTheDefaults)
{
    ScratchFolder scratch;
    // A well-formed AVI start whose first list, at offset 12, has the type "movi" where the header
    // list belongs. The padding to 120 bytes keeps both declared sizes inside the file: the RIFF
    // chunk ends at 108, the list at 100.
    Bytes wrongList;
    PutText(wrongList, "RIFF");
    PutLE32(wrongList, 100);
    PutText(wrongList, "AVI LIST");
    PutLE32(wrongList, 80);
    PutText(wrongList, "movi");
    wrongList.resize(120);
    Bytes wave;
    PutText(wave, "RIFF");
    PutLE32(wave, 4);
    PutText(wave, "WAVE");
    WriteBytes(scratch.Path("wronglist.avi"), wrongList);
    WriteBytes(scratch.Path("wave.avi"), wave);
    for (const std::string& path : {scratch.Path("wronglist.avi"), scratch.Path("wave.avi"), scratch.Path("none.avi"),
                                    scratch.Path("")}) {
        LAviFormat format;
        // A leftover value from an earlier probe: the call must reset the structure even when it
        // cannot read the file.
        format.width = 7;
        LGetAviFormat(format, path.c_str());
        EXPECT_EQ(kNoVideo, format.handler) << path;
        EXPECT_EQ(0u, format.width) << path;
        EXPECT_EQ(0u, format.microsecondsPerFrame) << path;
    }
}

TEST(LSwfHeader, TimingFromPlainHeadersOnly)
{
    // "FWS", version, length; a rectangle with 15-bit fields (5 + 60 bits, 9 bytes).
    const auto header = [](const char* signature, uint8_t rateLow, uint8_t rateHigh, uint16_t frames) {
        Bytes bytes;
        PutText(bytes, signature);
        bytes.push_back(10);
        PutLE32(bytes, 1000);
        // The top five bits hold the field width, 15. With the eight zero bytes that follow, this
        // makes up the nine bytes of the rectangle.
        bytes.push_back(15 << 3);
        bytes.insert(bytes.end(), 8, 0);
        bytes.push_back(rateLow);
        bytes.push_back(rateHigh);
        PutLE16(bytes, frames);
        return bytes;
    };
    struct Row {
        const char* name;
        Bytes bytes;
        bool recognised;
        bool hasTiming;
        double durationSeconds;
    };
    // Keeps the 8 fixed bytes and only 4 of the rectangle's 9, so the rate and the frame count are
    // gone while the signature can still be recognised.
    Bytes cutRectangle = header("FWS", 0x80, 0x18, 49);
    cutRectangle.resize(12);
    // The rate is 8.8 fixed point with the fraction first: 0x80, 0x18 is 24 + 128/256 = 24.5, and
    // 49 frames at that rate last 2 s. The compressed rows carry the same bytes, yet must report
    // no timing.
    const Row rows[] = {
        {"24.5 fps, 49 frames", header("FWS", 0x80, 0x18, 49), true, true, 2.0},
        {"rate 0 counts as 25", header("FWS", 0, 0, 50), true, true, 2.0},
        {"zlib body", header("CWS", 0x80, 0x18, 49), true, false, 0},
        {"lzma body", header("ZWS", 0x80, 0x18, 49), true, false, 0},
        {"rectangle cut short", cutRectangle, true, false, 0},
        {"not Flash", header("GIF", 0, 0, 1), false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LSwfHeader parsed;
        // The return value speaks only for the signature; whether a rate and a frame count were
        // found is told separately by hasTiming.
        EXPECT_EQ(row.recognised, LParseSwfHeader(parsed, row.bytes.data(), row.bytes.size()));
        EXPECT_EQ(row.hasTiming, parsed.hasTiming);
        if (row.hasTiming) {
            EXPECT_DOUBLE_EQ(row.durationSeconds, parsed.frameCount / parsed.framesPerSecond);
        }
    }
}

} // namespace
