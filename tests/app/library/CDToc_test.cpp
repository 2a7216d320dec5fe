// Tables of contents: READ TOC replies (clamped to what arrived and to 99
// tracks, backwards starts refused), disc ids, the track records and the
// media texts, and a generated image read through libcdio as a drive.
#include "CDDrives.h"
#include "LCDDBInfo.h"
#include "LProcessInterfaceVoid.h"
#include "support/CDImageFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Descriptor {
    unsigned char control;
    uint32_t start;
};

std::vector<unsigned char> Reply(int lengthField, const std::vector<Descriptor>& descriptors, size_t padTo = 0)
{
    std::vector<unsigned char> r = { static_cast<unsigned char>(lengthField >> 8),
                                     static_cast<unsigned char>(lengthField), 1, 1 };
    for (const Descriptor& d : descriptors) {
        r.insert(r.end(), { 0, d.control, 1, 0, static_cast<unsigned char>(d.start >> 24),
                            static_cast<unsigned char>(d.start >> 16), static_cast<unsigned char>(d.start >> 8),
                            static_cast<unsigned char>(d.start) });
    }
    if (r.size() < padTo)
        r.resize(padTo, 0);
    return r;
}

TEST(CDToc, ReadTocRepliesAreReadWithinWhatArrived)
{
    const std::vector<Descriptor> three = { { 0x14, 0 }, { 0x34, 1000 }, { 0x16, 5000 }, { 0x10, 9000 } };
    std::vector<Descriptor> many;
    for (uint32_t i = 0; i < 255; ++i)
        many.push_back({ 0x10, i * 100 });
    struct Case {
        const char* name;
        std::vector<unsigned char> reply;
        int result;
        int tracks;
    } cases[] = {
        { "length 10: lead-out only", Reply(10, { { 0x10, 4000 } }), 0, 0 },
        { "length below 10", Reply(8, { { 0x10, 4000 } }), 2, 0 },
        { "three tracks", Reply(34, three), 0, 3 },
        { "claims 1000 tracks, holds 3", Reply(10 + 8 * 1000, three), 0, 3 },
        { "length 0xFFFF: negative as 16 bits", Reply(0xFFFF, three), 2, 0 },
        { "255 descriptors: 99 tracks", Reply(2 + 8 * 255, many, 2048), 0, 99 },
        { "header only", Reply(34, {}), 2, 0 },
        { "cut inside the header", std::vector<unsigned char> { 0, 34 }, 2, 0 },
        { "start runs backwards", Reply(26, { { 0x10, 500 }, { 0x10, 400 }, { 0x10, 900 } }), 2, 0 },
        { "negative start", Reply(18, { { 0x10, 0xFFFFFF00u }, { 0x10, 900 } }), 2, 0 },
    };
    for (const Case& c : cases) {
        TOCTrackInfo toc[kTOCTrackInfoEntries];
        unsigned char count = 77;
        EXPECT_EQ(LParseReadTOCReply(c.reply.data(), c.reply.size(), count, toc), c.result) << c.name;
        EXPECT_EQ(count, c.tracks) << c.name;
    }
    TOCTrackInfo toc[kTOCTrackInfoEntries];
    unsigned char count = 0;
    const std::vector<unsigned char> reply = Reply(34, three);
    ASSERT_EQ(LParseReadTOCReply(reply.data(), reply.size(), count, toc), 0);
    EXPECT_FALSE(toc[0].audio);  // 14h: data
    EXPECT_FALSE(toc[1].audio);  // 34h: data
    EXPECT_TRUE(toc[2].audio);   // 16h: audio
    EXPECT_EQ(toc[0].length, 1000);
    EXPECT_EQ(toc[2].length, 4000);
    EXPECT_EQ(toc[3].start, 9000);
}

TEST(CDToc, DiscIdsAndTrackRecords)
{
    struct Case {
        std::vector<int32_t> starts;  // tracks and the lead-out
        uint32_t id;
    } cases[] = {
        { { 0, 15000, 30000 }, 0x06019002u },
        { { 0, 4000 }, 0x02003501u },  // 4000 / 75 = 53 s
        // 20 tracks: the digit sums exceed 255 and wrap.
        { {}, 0u },
    };
    for (int i = 0; i <= 20; ++i)
        cases[2].starts.push_back((3899 + 1000 * i) * 75 - 150);
    for (Case& c : cases) {
        TOCTrackInfo toc[kTOCTrackInfoEntries];
        const int n = int(c.starts.size()) - 1;
        for (int i = 0; i <= n; ++i)
            toc[i].start = c.starts[size_t(i)];
        uint32_t total = 0;
        for (int i = 0; i < n; ++i)
            for (uint32_t s = uint32_t(c.starts[size_t(i)] + 150) / 75; s; s /= 10)
                total += s % 10;
        if (c.id == 0)
            c.id = ((total % 255) << 24) | (uint32_t((c.starts.back() - c.starts[0]) / 75) << 8) | uint32_t(n);
        EXPECT_GT(total, n == 20 ? 255u : 0u);
        EXPECT_EQ(LCDDBDiscId(static_cast<unsigned char>(n), toc), c.id) << n;
    }

    TOCTrackInfo toc[kTOCTrackInfoEntries];
    toc[0] = { 0, 0, false };
    toc[1] = { 1000, 0, true };
    toc[2] = { 7000, 0, false };
    ASSERT_TRUE(LFillTOCLengths(2, toc));
    LCDDBInfo info;
    info.trackCount = 2;
    info.tracks.resize(5);
    InitTracks(info, toc);
    ASSERT_EQ(info.tracks.size(), 2u);
    EXPECT_EQ(info.tracks[1].title, "Track 02");
    EXPECT_EQ(info.tracks[1].number, 2);
    EXPECT_EQ(info.tracks[1].seconds, 80);
    EXPECT_EQ(info.tracks[1].end, 6999);
    EXPECT_TRUE(info.tracks[1].audio);
    EXPECT_FALSE(info.tracks[0].audio);
    EXPECT_TRUE(info.tracks[0].titleIsDefault);

    char text[260];
    EXPECT_STREQ(GetMediaTypeString(kMediaCDROM, text), "CD-ROM or burnt CD-R");
    EXPECT_STREQ(GetMediaTypeString(kMediaNoDisc, text), "No Disc");
    EXPECT_STREQ(GetMediaTypeString(LBurnMediaTypes(5), text), "");
}

TEST(CDToc, AnImageNamedInTheEnvironmentIsADriveWithItsTable)
{
    LibraryTestFolder folder;
    std::string cue;
    std::vector<size_t> starts;
    ASSERT_TRUE(CDImageFixture::Make(folder, "mixed", { { 1.0, "", true }, { 2.0, "sine 300" }, { 1.0, "sine 500" } },
                                     cue, &starts));
    const std::string images = folder.File("missing.cue") + ":" + cue;
    setenv("VORN_CD_IMAGES", images.c_str(), 1);
    const std::vector<CDDriveEntry> drives = CDListDrives(kCDMaxDrives);
    ASSERT_GE(drives.size(), 2u);
    const unsigned char drive = static_cast<unsigned char>(drives.size() - 1);
    EXPECT_EQ(drives[drive].name, "mixed.cue");
    EXPECT_EQ(drives[drive].vendor, "Image");
    EXPECT_TRUE(drives[drive].image);
    EXPECT_EQ(CDGetMedium(drives[drive]), CDMedium::kCD);
    EXPECT_EQ(CDGetMedium(drives[drive - 1]), CDMedium::kNone);

    LProcessInterfaceVoid job;
    ProcessFindBurners found;
    ASSERT_EQ(Process(job, found), kProcessDone);
    EXPECT_EQ(found.count, drives.size());
    EXPECT_EQ(found.media[drive], kMediaCDROM);
    EXPECT_EQ(found.media[drive - 1], kMediaNoDisc);

    LCDDBInfo info;
    info.drive = drive;
    TOCTrackInfo toc[kTOCTrackInfoEntries];
    ASSERT_EQ(ProcessReadCDInfo(job, info, toc), kProcessDone);
    ASSERT_EQ(info.trackCount, 3);
    EXPECT_FALSE(toc[0].audio);
    EXPECT_TRUE(toc[1].audio);
    EXPECT_EQ(toc[1].start, int32_t(starts[1]));
    EXPECT_EQ(toc[2].start, int32_t(starts[2]));
    EXPECT_EQ(toc[2].length, 75);

    info.drive = static_cast<unsigned char>(drive - 1);  // the missing image: no disc
    EXPECT_EQ(ProcessReadCDInfo(job, info, toc), kProcessFailed);
    EXPECT_EQ(info.trackCount, 0);
    info.drive = 9;
    EXPECT_EQ(ProcessReadCDInfo(job, info, toc), kProcessFailed);
    unsetenv("VORN_CD_IMAGES");
}

} // namespace
