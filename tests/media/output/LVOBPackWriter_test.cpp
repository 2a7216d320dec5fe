// DVD packs: the scanner on synthetic packs, VOB files split at an injected
// size, file-name patterns and failures that must be reported.

#include "LVOBPackWriter.h"
#include "support/MuxPeers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pack = std::vector<unsigned char>;

// Each value is cut to its low byte, so callers have to split larger numbers themselves.
void Put(Pack& p, std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes)
        p.push_back(static_cast<unsigned char>(b));
}

// A packet with a start code and a 16-bit length around `body`.
void PutPacket(Pack& p, unsigned code, const Pack& body)
{
    // The length counts the body alone, so a packet takes 6 bytes more than its length field says.
    // The offsets expected in the tests are built from this.
    Put(p, {0, 0, 1, code, unsigned(body.size() >> 8), unsigned(body.size() & 0xFF)});
    p.insert(p.end(), body.begin(), body.end());
}

Pack PackHeader()
{
    Pack p;
    Put(p, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}); // MPEG-2, no stuffing
    return p;
}

void Finish(Pack& p)
{
    // Padding packet to the pack's end.
    const size_t rest = kVOBPackBytes - p.size() - 6;
    PutPacket(p, 0xBE, Pack(rest, 0xFF));
}

// Sizes add up to a full pack: 14 header bytes, then 18, 986 and 1024 for the three packets make
// 2042, and Finish adds the last 6. The first body byte, 0 or 1, tells the two 0xBF packets apart.
Pack NavigationPack()
{
    Pack p = PackHeader();
    PutPacket(p, 0xBB, Pack(12, 0x80));
    PutPacket(p, 0xBF, Pack(980, 0)); // presentation control
    PutPacket(p, 0xBF, Pack(1018, 1)); // search information
    Finish(p);
    return p;
}

// 5 time-stamp bytes of an MPEG-2 PES header for `value` with marker `prefix`.
void PutStamp(Pack& p, unsigned prefix, uint64_t value)
{
    // The 33-bit value is split into 3, 15 and 15 bits, each group followed by a marker bit of 1.
    // With prefix 1, 90000 becomes 11 00 05 BF 21 in hex.
    Put(p, {unsigned(prefix << 4 | ((value >> 29) & 0x0E) | 1), unsigned((value >> 22) & 0xFF),
            unsigned(((value >> 14) & 0xFE) | 1), unsigned((value >> 7) & 0xFF), unsigned(((value << 1) & 0xFE) | 1)});
}

Pack VideoPack(uint64_t pts, uint64_t dts)
{
    Pack p = PackHeader();
    Pack body;
    // 0xC0 announces both a presentation and a decoding stamp, and 10 is the length of the two
    // 5-byte stamps that follow.
    Put(body, {0x81, 0xC0, 10});
    PutStamp(body, 3, pts);
    PutStamp(body, 1, dts);
    // The body fills the rest of the pack, so no padding packet is needed. The filler 0x55 cannot
    // form a start code.
    body.resize(kVOBPackBytes - p.size() - 6, 0x55);
    PutPacket(p, 0xE0, body);
    return p;
}

TEST(VOBParsePacket, ANavigationPackFillsTheRecordsNavigationFields)
{
    struct Case {
        uint64_t fileOffset;
        uint8_t fileNumber;
        uint64_t expectedOffset;
        uint8_t expectedFile;
    };
    // File number 0 is recorded as 1. An offset at or past the split size moves into the next
    // file: 1073741824 is expected as offset 2048 of file 2, which puts the split at 1073739776.
    const Case cases[] = {
        {0, 0, 0, 1},
        {4096, 2, 4096, 2},
        {kVOBSplitBytes, 1, 0, 2},
        {1073741824, 1, 2048, 2},
    };
    const Pack nav = NavigationPack();
    ASSERT_EQ(nav.size(), kVOBPackBytes);
    for (const Case& c : cases) {
        NAVPackData record {};
        uint16_t position = 0, code = 0;
        // The two positions differ: one is the offset inside the file, the other the position that
        // becomes the sector. For offset 4096 the second is 10240, so sector 5.
        const uint16_t payload = LVOBParsePacket(nav.data(), position, code, &record, c.fileOffset, 3 * 2048 + c.fileOffset,
                                                 c.fileNumber);
        EXPECT_EQ(payload, 14 + 18 + 6 + 980 + 6) << "the last navigation packet's payload";
        // The unary plus hands gtest a promoted copy, so a byte-sized field is printed as a number
        // and not as a character.
        EXPECT_EQ(+record.valid, 1);
        EXPECT_EQ(+record.navFileOffset, c.expectedOffset) << c.fileOffset;
        EXPECT_EQ(+record.fileNumber, c.expectedFile) << c.fileOffset;
        EXPECT_EQ(+record.navSector, uint32_t((3 * 2048 + c.fileOffset) / 2048));
        EXPECT_LE(position, kVOBPackBytes);

        // The position is both input and output. Without the reset the second scan would go on
        // from where the first one stopped.
        position = 0;
        EXPECT_EQ(LVOBParsePacket(nav.data(), position, code, nullptr, 0, 0, 1), 14 + 18 + 6)
            << "without a record the first navigation packet ends the scan";
        EXPECT_EQ(code, 0x1BF);
    }
}

TEST(VOBParsePacket, VideoTimeStampsAndPositionsGoIntoTheRecord)
{
    NAVPackData record {};
    // All ones stands for a stamp not seen yet. Zero would not do, because it is a valid time.
    record.firstVideoPTS = record.lastVideoPTS = ~uint64_t(0);
    uint16_t position = 0, code = 0;
    // The stamp uses bit 32, so a parser that keeps only 32 bits fails here.
    Pack first = VideoPack(0x1ABCDEF01ull, 90000);
    EXPECT_EQ(LVOBParsePacket(first.data(), position, code, &record, 2048, 8192, 1), 0);
    Pack second = VideoPack(183600, 180000);
    position = 0;
    LVOBParsePacket(second.data(), position, code, &record, 4096, 10240, 1);
    // The first pack sets the "first" fields and the second may change only the last PTS. The byte
    // position is 8192, taken from the overall position and not from the file offset 2048.
    EXPECT_EQ(+record.firstVideoPTS, 0x1ABCDEF01ull);
    EXPECT_EQ(+record.lastVideoPTS, 183600u);
    EXPECT_EQ(+record.firstVideoDTS, 90000u);
    EXPECT_EQ(+record.firstVideoByte, 8192u);
}

TEST(VOBParsePacket, LengthsRunningPastThePackStopTheScanInsideIt)
{
    // Each case ends with a header or packet that does not fit the pack.
    const std::vector<std::pair<const char*, size_t>> cases = {
        {"packet length", kVOBPackBytes - 100},
        {"start code in the last four bytes", kVOBPackBytes - 4},
        {"length field cut", kVOBPackBytes - 5},
    };
    for (const auto& [name, at] : cases) {
        Pack p(kVOBPackBytes, 0);
        p[at] = 0;
        p[at + 1] = 0;
        p[at + 2] = 1;
        p[at + 3] = 0xE0;
        // Only the first case has room for a length, 0xFFFF. At kVOBPackBytes - 5 a single length
        // byte is left, and at kVOBPackBytes - 4 the start code is the end of the pack.
        if (at + 5 < p.size() && at != kVOBPackBytes - 5) {
            p[at + 4] = 0xFF;
            p[at + 5] = 0xFF;
        }
        Pack guarded = p; // ASan catches any read beyond the vector's end
        NAVPackData record {};
        // The scan starts right at the planted code, so it meets the bad packet first.
        uint16_t position = uint16_t(at), code = 0;
        EXPECT_EQ(LVOBParsePacket(guarded.data(), position, code, &record, 0, 0, 1), 0) << name;
        EXPECT_LE(position, kVOBPackBytes) << name;
        EXPECT_EQ(+record.valid, 0) << name;
    }
}

TEST(VOBFileNames, OnlyDecimalTitleAndPartFieldsAreAccepted)
{
    EXPECT_EQ(LVOBFormatName("VTS_%02d_%d.VOB", false, 1, 3), "VTS_01_3.VOB");
    EXPECT_EQ(LVOBFormatName("VTS_%02d_0.VOB", true, 7, 0), "VTS_07_0.VOB");
    // With one field the title is used and the part is left out; a doubled percent sign gives a
    // single one.
    EXPECT_EQ(LVOBFormatName("100%%_%d.vob", false, 2, 1), "100%_2.vob");
    // Refused are other conversions, a third field, a path separator, a lone percent sign, size
    // modifiers, flags and the parent folder. The name is then empty, never half formatted.
    for (const char* bad : {"%s.VOB", "%n", "%x.VOB", "%d_%d_%d", "a/%d.VOB", "trailing%", "%ld", "..", "%-5d"}) {
        EXPECT_FALSE(LVOBPatternIsValid(bad, false)) << bad;
        EXPECT_EQ(LVOBFormatName(bad, false, 1, 1), "") << bad;
    }
    EXPECT_FALSE(LVOBPatternIsValid("VTS_%02d_%d.VOB", true)) << "a title-only pattern has one field";
}

TEST(VOBPackWriter, FilesSplitAtTheSplitSizeAndRecordsPointIntoThem)
{
    muxtest::TempFolder folder;
    const std::string base = folder.Path("");
    std::vector<NAVPackData> records;
    // Four packs, 8192 bytes: the first navigation pack and its three video packs fill one file
    // exactly.
    constexpr uint64_t kSplit = 4 * kVOBPackBytes;
    {
        LVOBPackWriter writer(base, "VTS_%02d_%d.VOB", false, 1, &records, kSplit);
        // Unit 1: exactly the split size; unit 2 starts the second file.
        const Pack nav = NavigationPack();
        EXPECT_EQ(writer.AppendPacketData(nav.data(), int(nav.size())), int(kVOBPackBytes));
        for (int i = 0; i < 3; ++i) {
            const Pack v = VideoPack(3600u * unsigned(i + 1), 3600u * unsigned(i));
            EXPECT_EQ(writer.AppendPacketData(v.data(), int(v.size())), int(kVOBPackBytes));
        }
        EXPECT_EQ(writer.AppendPacketData(nav.data(), int(nav.size())), int(kVOBPackBytes));
        const Pack v = VideoPack(20000, 18000);
        // The length claims 100 bytes more than the vector holds. The writer has to take the one
        // whole pack, report only that and leave the rest unread.
        EXPECT_EQ(writer.AppendPacketData(v.data(), int(v.size()) + 100), int(kVOBPackBytes)) << "whole packs only";
        EXPECT_TRUE(writer.Finish()) << writer.ErrorText();
        EXPECT_EQ(writer.GetFileCount(), 2);
    }
    const auto first = muxtest::ReadFileBytes(folder.Path("VTS_01_1.VOB"));
    const auto second = muxtest::ReadFileBytes(folder.Path("VTS_01_2.VOB"));
    EXPECT_EQ(first.size(), kSplit);
    EXPECT_EQ(second.size(), 2 * kVOBPackBytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(+records[0].fileNumber, 1);
    EXPECT_EQ(+records[0].navFileOffset, 0u);
    EXPECT_EQ(+records[0].navSector, 0u);
    EXPECT_EQ(+records[0].firstVideoPTS, 3600u);
    EXPECT_EQ(+records[0].lastVideoPTS, 10800u);
    EXPECT_EQ(+records[1].fileNumber, 2);
    EXPECT_EQ(+records[1].navFileOffset, 0u);
    // Sectors count on across files, 8192 / 2048 = 4, while the offset inside the file starts
    // again at 0.
    EXPECT_EQ(+records[1].navSector, 4u);
    for (const NAVPackData& r : records) {
        const auto& file = r.fileNumber == 1 ? first : second;
        ASSERT_LE(r.navFileOffset + 4 + 14 + 3, file.size());
        // The second start code follows the 14-byte pack header, and its fourth byte, at index 17,
        // is the packet code.
        EXPECT_EQ(file[r.navFileOffset + 14 + 3], 0xBB) << "a navigation pack starts at the recorded offset";
    }
}

TEST(VOBPackWriter, AFileThatCannotBeOpenedIsReportedNotDropped)
{
    muxtest::TempFolder folder;
    LVOBPackWriter writer(folder.Path("missing"), "VTS_01_%d.VOB", false, 1, nullptr, 2 * kVOBPackBytes);
    const Pack nav = NavigationPack();
    // The append still reports success; the open error shows in Finish, so a caller that ignores
    // Finish would miss it. Later appends return -1.
    EXPECT_EQ(writer.AppendPacketData(nav.data(), int(nav.size())), int(kVOBPackBytes));
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(writer.Failed());
    EXPECT_NE(writer.ErrorText().find("Could not open"), std::string::npos) << writer.ErrorText();
    EXPECT_EQ(writer.AppendPacketData(nav.data(), int(nav.size())), -1);

    LVOBPackWriter hostile(folder.Path(""), "%s%n.VOB", false, 1, nullptr);
    // A bad pattern fails in the constructor, before any pack is given.
    EXPECT_TRUE(hostile.Failed());
    EXPECT_EQ(hostile.AppendPacketData(nav.data(), int(nav.size())), -1);
}

} // namespace
