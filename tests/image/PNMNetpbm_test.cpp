// Cross-checks the PNM reader and writer against netpbm, the reference
// implementation of the format: files netpbm makes decode pixel-exact, and
// netpbm reads the files we write as we meant them.

#include "LImage.h"
#include "LImageConstIterator.h"
#include "support/PeerProgram.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>; // 0xRRGGBB, top row first

class Netpbm : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"ppmpat", "pgmramp", "pgmtopbm", "pnmtoplainpnm", "pamdepth", "pamtopnm"}) {
            if (!PeerProgramExists(program))
                FAIL() << program << " is missing: install netpbm (scripts/setup-deps.sh)";
        }
    }

    // Runs one netpbm program; the test fails when it does.
    static std::string Run(const std::vector<std::string>& arguments, const std::string& input = std::string())
    {
        std::string output;
        EXPECT_TRUE(RunPeerProgram(arguments, input, output)) << arguments[0];
        return output;
    }

    // The pixels of a raw file at maxval 255 or of a raw bitmap as netpbm
    // writes them ("P6\nW H\n255\n" and so on, no comments), read here
    // without our reader.
    static Pixels ParseCanonicalRaw(const std::string& file)
    {
        std::istringstream header(file);
        std::string magic;
        int width = 0, height = 0, maxval = 1;
        header >> magic >> width >> height;
        if (magic != "P4")
            header >> maxval;
        EXPECT_EQ(maxval, magic == "P4" ? 1 : 255) << "not a canonical raw file";
        const size_t start = size_t(header.tellg()) + 1;
        const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + start;
        Pixels pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (magic == "P4") {
                    const uint8_t bits = data[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)];
                    pixels.push_back((bits & (0x80 >> (x % 8))) ? 0x000000 : 0xFFFFFF);
                } else if (magic == "P5") {
                    pixels.push_back(data[size_t(y * width + x)] * 0x010101u);
                } else {
                    const uint8_t* p = data + 3 * size_t(y * width + x);
                    pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                }
            }
        }
        return pixels;
    }

    static Pixels Decode(const std::string& file, LImageBuffer& buffer)
    {
        Pixels pixels;
        if (LImage::Load(buffer, file.data(), file.size(), LImage::kEncodingPNM) == 0)
            return pixels;
        for (LImageConstIterator it(buffer, kScanRowsTopDown); it.IsOnPixel(); ++it)
            pixels.push_back(it.Read().ToARGB() & 0xFFFFFF);
        return pixels;
    }
    static Pixels Decode(const std::string& file)
    {
        LImageBuffer buffer;
        return Decode(file, buffer);
    }

    static std::string Encode(const LImageBuffer& buffer, int32_t kind)
    {
        LImageEncodeSettings settings;
        settings.pnmKind = kind;
        LSizedArray<unsigned char> array;
        LImage::Save(buffer, array, LImage::kEncodingPNM, settings);
        return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
    }

    // Every form netpbm writes of a raw colour or grey reference: plain and
    // raw, at maxvals 255, 65535 (every sample times 257) and 15 and 3
    // (which divide 255, so both sides scale without rounding). Each is
    // checked against netpbm's own conversion of it back to maxval 255.
    void ExpectEveryFormDecodesLikeNetpbm(const std::string& reference)
    {
        const Pixels expected = ParseCanonicalRaw(reference);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Decode(reference), expected) << "raw, maxval 255";
        EXPECT_EQ(Decode(Run({"pnmtoplainpnm"}, reference)), expected) << "plain, maxval 255";
        for (const char* maxval : {"65535", "15", "3"}) {
            const std::string deep = Run({"pamdepth", maxval}, reference);
            const Pixels netpbm = ParseCanonicalRaw(Run({"pamdepth", "255"}, deep));
            EXPECT_EQ(Decode(deep), netpbm) << "raw, maxval " << maxval;
            EXPECT_EQ(Decode(Run({"pnmtoplainpnm"}, deep)), netpbm) << "plain, maxval " << maxval;
        }
        EXPECT_EQ(ParseCanonicalRaw(Run({"pamdepth", "255"}, Run({"pamdepth", "65535"}, reference))), expected);
    }
};

TEST_F(Netpbm, ColourImagesOfEveryFormDecodePixelExact)
{
    ExpectEveryFormDecodesLikeNetpbm(Run({"ppmpat", "-poles", "-randomseed", "3", "37", "23"}));
}

TEST_F(Netpbm, GreyImagesOfEveryFormDecodePixelExact)
{
    ExpectEveryFormDecodesLikeNetpbm(Run({"pgmramp", "-ellipse", "37", "23"}));
}

TEST_F(Netpbm, BitmapsOfBothFormsDecodePixelExact)
{
    const std::string bitmap = Run({"pgmtopbm", "-threshold"}, Run({"pgmramp", "-ellipse", "37", "23"}));
    const Pixels expected = ParseCanonicalRaw(bitmap);
    ASSERT_EQ(expected.size(), 37u * 23u);
    EXPECT_EQ(Decode(bitmap), expected);
    EXPECT_EQ(Decode(Run({"pnmtoplainpnm"}, bitmap)), expected);
}

TEST_F(Netpbm, ReadsEveryTypeWeWriteAsWeMeantIt)
{
    LImageBuffer image;
    ASSERT_FALSE(Decode(Run({"ppmpat", "-poles", "-randomseed", "3", "37", "23"}), image).empty());

    // netpbm turns each of our files into its own raw form of the same
    // kind, which must be byte for byte the raw file we write.
    for (int32_t kind = 0; kind <= 5; ++kind) {
        const std::string ours = Encode(image, kind);
        const std::string raw = kind < 3 ? Encode(image, kind + 3) : ours;
        EXPECT_EQ(Run({"pamtopnm"}, ours), raw) << "P" << kind + 1;
    }
}

} // namespace
