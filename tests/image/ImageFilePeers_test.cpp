// Cross-checks the BMP, TGA, PCX, Sun raster and WBMP codecs against the two
// reference toolkits: files ImageMagick and netpbm write decode pixel-exact
// here, and both read the files written here as the pixels we meant.

#include "support/ImageBytes.h"
#include "support/PeerProgram.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class ImageFilePeers : public testing::Test {
protected:
    static constexpr int32_t kWidth = 37; // odd, so every row format needs padding
    static constexpr int32_t kHeight = 23;

    void SetUp() override
    {
        for (const char* program : {"convert", "ppmpat", "pnmcolormap", "pnmremap", "ppmtopgm", "pgmtopbm", "ppmtobmp", "bmptopnm",
                                    "ppmtopcx", "pcxtoppm", "pamtotga", "tgatoppm", "pnmtorast", "rasttopnm",
                                    "pbmtowbmp", "wbmptopbm"}) {
            if (!PeerProgramExists(program))
                FAIL() << program << " is missing: install imagemagick and netpbm (scripts/setup-deps.sh)";
        }
        sColour = Run({"ppmpat", "-poles", "-randomseed", "3", std::to_string(kWidth), std::to_string(kHeight)});
        sPalette = Quantise(sColour, 200);
        sFewColours = Quantise(sColour, 16);
        sGrey = Run({"ppmtopgm"}, sColour);
        sMono = Run({"pgmtopbm"}, sGrey);
    }

    static std::string Run(const std::vector<std::string>& arguments, const std::string& input = std::string())
    {
        std::string output;
        EXPECT_TRUE(RunPeerProgram(arguments, input, output)) << arguments[0] << " " << arguments.back();
        return output;
    }

    // The image in at most `colours` colours (no dithering).
    static std::string Quantise(const std::string& image, int colours)
    {
        std::string mapPath = testsupport::TempPattern("vorn-peer-map");
        const int fd = ::mkstemp(mapPath.data());
        if (fd < 0)
            return std::string();
        ::close(fd);
        const std::string map = Run({"pnmcolormap", std::to_string(colours)}, image);
        std::FILE* file = std::fopen(mapPath.c_str(), "wb");
        if (file) {
            std::fwrite(map.data(), 1, map.size(), file);
            std::fclose(file);
        }
        const std::string remapped = Run({"pnmremap", "-nofloyd", std::string("-mapfile=") + mapPath}, image);
        std::remove(mapPath.c_str());
        return remapped;
    }

    // Runs ImageMagick; false (and a note) when it fails, which is taken as
    // its security policy blocking the format: such a check is skipped
    // rather than the system's policy edited.
    static bool RunImageMagick(const std::vector<std::string>& arguments, const std::string& input, std::string& output)
    {
        if (RunPeerProgram(arguments, input, output) && !output.empty())
            return true;
        std::printf("skipped: ImageMagick refused %s (blocked by its policy?)\n", arguments.back().c_str());
        return false;
    }

    // ImageMagick reading a file in `format` into `outputFormat`; when it
    // fails, the check is skipped if the policy blocks the format, else the
    // test fails.
    static bool ImageMagickReads(const std::string& file, const std::string& format, const std::string& outputFormat,
                                 std::string& output)
    {
        if (RunPeerProgram({"convert", format + ":-", "-depth", "8", outputFormat + ":-"}, file, output) &&
            !output.empty())
            return true;
        if (ImageMagickWrites(format))
            ADD_FAILURE() << "ImageMagick could not read our " << format << " file";
        else
            std::printf("skipped: ImageMagick's policy blocks %s\n", format.c_str());
        return false;
    }

    // Whether ImageMagick's security policy lets it write `format`; asked
    // only when it failed to read one of our files.
    static bool ImageMagickWrites(const std::string& format)
    {
        static std::map<std::string, bool> known;
        const auto found = known.find(format);
        if (found != known.end())
            return found->second;
        std::string output;
        const bool writes =
            RunPeerProgram({"convert", "ppm:-", format + ":-"}, "P6\n1 1\n255\nabc", output) && !output.empty();
        known[format] = writes;
        return writes;
    }

    // Pixels of a netpbm file through our PNM reader (itself checked
    // against netpbm), 0xRRGGBB.
    static ARGBPixels PNMPixels(const std::string& file)
    {
        LImageBuffer buffer;
        EXPECT_NE(LoadBytes(buffer, file, LImage::kEncodingPNM), 0);
        return RGBOf(buffer);
    }

    static ARGBPixels Decode(const std::string& file, int32_t encoding, int32_t& depth)
    {
        LImageBuffer buffer;
        depth = LoadBytes(buffer, file, encoding);
        return depth ? RGBOf(buffer) : ARGBPixels();
    }
    static ARGBPixels Decode(const std::string& file, int32_t encoding)
    {
        int32_t depth = 0;
        return Decode(file, encoding, depth);
    }

    // ImageMagick's own reading of a file as 8-bit RGBA, 0xAARRGGBB.
    static ARGBPixels ImageMagickRGBA(const std::string& file, const std::string& format)
    {
        std::string raw;
        ARGBPixels pixels;
        if (!ImageMagickReads(file, format, "rgba", raw))
            return pixels;
        for (size_t i = 0; i + 3 < raw.size(); i += 4) {
            const auto* p = reinterpret_cast<const uint8_t*>(raw.data() + i);
            pixels.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
        return pixels;
    }

    // A PAM with alpha for ImageMagick to read.
    static std::string PAMWithAlpha(int32_t width, int32_t height, const ARGBPixels& pixels)
    {
        std::string pam = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                          "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (uint32_t p : pixels) {
            pam += char(p >> 16);
            pam += char(p >> 8);
            pam += char(p);
            pam += char(p >> 24);
        }
        return pam;
    }

    // Decodes every file the peers write in `encoding` (the table below).
    void ExpectPeerFilesDecodePixelExact(int32_t encoding);

public:
    // The reference images as netpbm files.
    std::string sColour, sPalette, sFewColours, sGrey, sMono;
};

struct PeerFile {
    const char* what;
    std::string ImageFilePeers::*source;
    std::vector<std::string> writer; // reads a netpbm file on standard input
    int32_t encoding;
    bool sameAsSource;              // the writer keeps every pixel of its input
    const char* imageMagickFormat;  // the format ImageMagick must be allowed to write, or null
    // Header bytes that show the writer made the variant named (empty: none).
    size_t headerOffset = 0;
    std::vector<uint8_t> header = {};
    bool netpbmReads = true; // false: netpbm refuses the file, the source is the arbiter
};

// The netpbm reader of each encoding, the arbiter for files either peer wrote.
std::vector<std::string> NetpbmReader(int32_t encoding)
{
    switch (encoding) {
    case LImage::kEncodingBMP: return {"bmptopnm"};
    case LImage::kEncodingTGA: return {"tgatoppm"};
    case LImage::kEncodingPCX: return {"pcxtoppm"};
    case LImage::kEncodingRAS: return {"rasttopnm"};
    default: return {"wbmptopbm"};
    }
}

// Every file the peers write in the tests below.
std::vector<PeerFile> PeerFiles()
{
    using F = ImageFilePeers;
    constexpr int32_t BMP = LImage::kEncodingBMP, TGA = LImage::kEncodingTGA, PCX = LImage::kEncodingPCX,
                      RAS = LImage::kEncodingRAS, WBMP = LImage::kEncodingWBMP;
    // ImageMagick 6 marks its TGA files bottom-left by default but stores
    // the top row first; an explicit top-left orientation makes them sound.
    const std::vector<PeerFile> files = {
        {"ImageMagick BMP3 24-bit", &F::sColour, {"convert", "ppm:-", "BMP3:-"}, BMP, true, "BMP3"},
        // 8 bits per pixel, compression 1; rows of 37 are encoded as 40
        // pixels, which bmptopnm refuses.
        {"ImageMagick BMP3 RLE8", &F::sPalette, {"convert", "ppm:-", "+dither", "-type", "Palette", "-compress", "RLE", "BMP3:-"}, BMP, true, "BMP3", 28, {8, 0, 1, 0, 0, 0}, false},
        {"ImageMagick TGA RLE", &F::sColour, {"convert", "ppm:-", "-orient", "TopLeft", "-compress", "RLE", "TGA:-"}, TGA, true, "TGA", 2, {10}},
        {"ImageMagick TGA plain", &F::sColour, {"convert", "ppm:-", "-orient", "TopLeft", "-compress", "None", "TGA:-"}, TGA, true, "TGA"},
        {"ImageMagick TGA colour map", &F::sPalette, {"convert", "ppm:-", "-orient", "TopLeft", "-type", "Palette", "TGA:-"}, TGA, false, "TGA"},
        {"ImageMagick TGA grey", &F::sGrey, {"convert", "pgm:-", "-orient", "TopLeft", "-type", "Grayscale", "TGA:-"}, TGA, false, "TGA"},
        {"ImageMagick PCX 24-bit", &F::sColour, {"convert", "ppm:-", "PCX:-"}, PCX, true, "PCX"},
        {"ImageMagick PCX palette", &F::sPalette, {"convert", "ppm:-", "-type", "Palette", "PCX:-"}, PCX, false, "PCX"},
        {"ImageMagick PCX monochrome", &F::sMono, {"convert", "pbm:-", "PCX:-"}, PCX, true, "PCX"},
        {"ImageMagick Sun raster RGB", &F::sColour, {"convert", "ppm:-", "SUN:-"}, RAS, true, "SUN"},
        {"ImageMagick Sun raster colour map", &F::sPalette, {"convert", "ppm:-", "-type", "Palette", "SUN:-"}, RAS, false, "SUN"},
        {"ImageMagick WBMP", &F::sMono, {"convert", "pbm:-", "WBMP:-"}, WBMP, true, "WBMP"},
        {"ppmtobmp 24-bit", &F::sColour, {"ppmtobmp"}, BMP, true, nullptr},
        {"ppmtobmp 8-bit", &F::sPalette, {"ppmtobmp"}, BMP, true, nullptr},
        {"ppmtobmp 4-bit", &F::sFewColours, {"ppmtobmp"}, BMP, true, nullptr},
        {"ppmtobmp 1-bit", &F::sMono, {"ppmtobmp"}, BMP, true, nullptr},
        {"ppmtobmp OS/2 8-bit", &F::sPalette, {"ppmtobmp", "-os2"}, BMP, true, nullptr},
        {"ppmtobmp OS/2 24-bit", &F::sColour, {"ppmtobmp", "-os2"}, BMP, true, nullptr},
        {"ppmtopcx 24-bit", &F::sColour, {"ppmtopcx", "-24bit"}, PCX, true, nullptr},
        {"ppmtopcx 8-bit", &F::sPalette, {"ppmtopcx", "-8bit"}, PCX, true, nullptr},
        {"ppmtopcx monochrome", &F::sMono, {"ppmtopcx"}, PCX, true, nullptr},
        {"pamtotga RLE", &F::sColour, {"pamtotga"}, TGA, true, nullptr, 2, {10}},
        {"pamtotga plain", &F::sColour, {"pamtotga", "-norle"}, TGA, true, nullptr},
        {"pamtotga colour map", &F::sPalette, {"pamtotga", "-cmap"}, TGA, true, nullptr},
        {"pamtotga grey", &F::sGrey, {"pamtotga", "-mono"}, TGA, true, nullptr},
        {"pbmtowbmp", &F::sMono, {"pbmtowbmp"}, WBMP, true, nullptr},
        // Sun raster type (offset 20): 1 standard, 2 byte-encoded; map type (24): 1 RGB map.
        {"pnmtorast 24-bit", &F::sColour, {"pnmtorast", "-standard"}, RAS, true, nullptr, 20, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"pnmtorast byte-encoded", &F::sPalette, {"pnmtorast", "-rle"}, RAS, true, nullptr, 20, {0, 0, 0, 2, 0, 0, 0, 1}},
        {"pnmtorast colour map", &F::sPalette, {"pnmtorast", "-standard"}, RAS, true, nullptr, 20, {0, 0, 0, 1, 0, 0, 0, 1}},
        // pnmtorast's byte-encoded 1-bit rows differ from its input in a few
        // pixels; every reader agrees on what the file holds.
        {"pnmtorast 1-bit", &F::sMono, {"pnmtorast"}, RAS, false, nullptr, 20, {0, 0, 0, 2, 0, 0, 0, 0}},
    };
    return files;
}

void ImageFilePeers::ExpectPeerFilesDecodePixelExact(int32_t encoding)
{
    for (const PeerFile& f : PeerFiles()) {
        if (f.encoding != encoding)
            continue;
        const std::string& source = this->*f.source;
        std::string file;
        if (!f.imageMagickFormat)
            file = Run(f.writer, source);
        else if (!RunImageMagick(f.writer, source, file))
            continue;
        ASSERT_FALSE(file.empty()) << f.what;
        if (!f.header.empty()) {
            ASSERT_GE(file.size(), f.headerOffset + f.header.size()) << f.what;
            EXPECT_EQ(std::vector<uint8_t>(file.begin() + std::ptrdiff_t(f.headerOffset),
                                           file.begin() + std::ptrdiff_t(f.headerOffset + f.header.size())),
                      f.header)
                << f.what << ": the writer did not make the variant named";
        }
        const ARGBPixels ours = Decode(file, f.encoding);
        ASSERT_FALSE(ours.empty()) << f.what << " was refused";
        if (f.netpbmReads) {
            EXPECT_EQ(ours, PNMPixels(Run(NetpbmReader(f.encoding), file))) << f.what;
        }
        if (f.sameAsSource) {
            EXPECT_EQ(ours, PNMPixels(source)) << f.what;
        }
    }
}

TEST_F(ImageFilePeers, BMPFilesThePeersWriteDecodePixelExact)
{
    ExpectPeerFilesDecodePixelExact(LImage::kEncodingBMP);
}

TEST_F(ImageFilePeers, TGAFilesThePeersWriteDecodePixelExact)
{
    ExpectPeerFilesDecodePixelExact(LImage::kEncodingTGA);
}

TEST_F(ImageFilePeers, PCXFilesThePeersWriteDecodePixelExact)
{
    ExpectPeerFilesDecodePixelExact(LImage::kEncodingPCX);
}

TEST_F(ImageFilePeers, SunRasterFilesThePeersWriteDecodePixelExact)
{
    ExpectPeerFilesDecodePixelExact(LImage::kEncodingRAS);
}

TEST_F(ImageFilePeers, WBMPFilesThePeersWriteDecodePixelExact)
{
    ExpectPeerFilesDecodePixelExact(LImage::kEncodingWBMP);
}

// Whether two pixel lists differ by at most 1 in every component.
bool WithinOne(const ARGBPixels& a, const ARGBPixels& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int x = int(a[i] >> shift & 0xFF), y = int(b[i] >> shift & 0xFF);
            if (x - y > 1 || y - x > 1)
                return false;
        }
    }
    return true;
}

// Widening 5- and 6-bit fields is a matter of rounding: here exact rounding,
// in ImageMagick bit replication, in netpbm truncation; all lie within one.
TEST_F(ImageFilePeers, BitFieldFilesDecodeWithinRoundingOfThePeers)
{
    std::string file;
    if (!RunImageMagick({"convert", "ppm:-", "-define", "bmp:subtype=RGB565", "BMP:-"}, sColour, file))
        GTEST_SKIP() << "ImageMagick does not write BMP here";
    int32_t depth = 0;
    const ARGBPixels ours = Decode(file, LImage::kEncodingBMP, depth);
    EXPECT_EQ(depth, 16);
    ARGBPixels imageMagick = ImageMagickRGBA(file, "BMP");
    for (uint32_t& p : imageMagick)
        p &= 0xFFFFFF;
    EXPECT_TRUE(WithinOne(ours, imageMagick));
    EXPECT_TRUE(WithinOne(ours, PNMPixels(Run({"bmptopnm"}, file))));

    // ImageMagick's BMP3 bit-field files leave out the masks the header
    // promises; they are refused rather than guessed at.
    const std::string noMasks = Run({"convert", "ppm:-", "-define", "bmp:subtype=RGB565", "BMP3:-"}, sColour);
    EXPECT_EQ(Decode(noMasks, LImage::kEncodingBMP), ARGBPixels());
}

TEST_F(ImageFilePeers, AlphaFromImageMagickSurvives)
{
    const ARGBPixels pixels = PatternPixels(kWidth, kHeight, true);
    const std::string pam = PAMWithAlpha(kWidth, kHeight, pixels);
    struct Case {
        const char* format;
        int32_t encoding;
    };
    for (const Case& c : {Case{"BMP", LImage::kEncodingBMP}, Case{"TGA", LImage::kEncodingTGA}}) {
        std::string file;
        if (!RunImageMagick({"convert", "pam:-", "-orient", "TopLeft", std::string(c.format) + ":-"}, pam, file))
            continue;
        LImageBuffer buffer;
        ASSERT_EQ(LoadBytes(buffer, file, c.encoding), 32) << c.format;
        EXPECT_EQ(PixelsOf(buffer), pixels) << c.format;
    }
}

// A buffer of the pixels of a netpbm file.
void BufferOf(const std::string& pnm, LImageBuffer& buffer)
{
    ASSERT_NE(LoadBytes(buffer, pnm, LImage::kEncodingPNM), 0);
}

TEST_F(ImageFilePeers, PeersReadOurFilesAsWritten)
{
    struct Written {
        const char* what;
        std::string ImageFilePeers::*source;
        int32_t encoding;
        std::vector<std::string> netpbmReader;
        const char* imageMagickFormat;
    };
    using F = ImageFilePeers;
    const std::vector<Written> cases = {
        {"BMP", &F::sColour, LImage::kEncodingBMP, {"bmptopnm"}, "BMP"},
        {"TGA true colour", &F::sColour, LImage::kEncodingTGA, {"tgatoppm"}, "TGA"},
        {"TGA colour map", &F::sPalette, LImage::kEncodingTGA, {"tgatoppm"}, "TGA"},
        {"TGA grey", &F::sGrey, LImage::kEncodingTGA, {"tgatoppm"}, "TGA"},
        {"PCX", &F::sColour, LImage::kEncodingPCX, {"pcxtoppm"}, "PCX"},
        {"Sun raster", &F::sColour, LImage::kEncodingRAS, {"rasttopnm"}, "SUN"},
        {"WBMP", &F::sMono, LImage::kEncodingWBMP, {"wbmptopbm"}, "WBMP"},
    };
    for (const Written& c : cases) {
        LImageBuffer image;
        BufferOf(this->*c.source, image);
        const ARGBPixels expected = RGBOf(image);
        const std::string file = SaveBytes(image, c.encoding);
        ASSERT_FALSE(file.empty()) << c.what;
        EXPECT_EQ(PNMPixels(Run(c.netpbmReader, file)), expected) << c.what << " read by " << c.netpbmReader[0];
        std::string read;
        if (ImageMagickReads(file, c.imageMagickFormat, "ppm", read)) {
            EXPECT_EQ(PNMPixels(read), expected) << c.what << " read by ImageMagick";
        }
    }
}

TEST_F(ImageFilePeers, ImageMagickReadsOurAlpha)
{
    const ARGBPixels pixels = PatternPixels(kWidth, kHeight, true);
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, kWidth, kHeight, pixels);
    LImageEncodeSettings settings;
    settings.bmp.SetPixelFormat(1); // 32 bits
    for (const char* format : {"TGA", "BMP"}) {
        const int32_t encoding = std::string(format) == "TGA" ? LImage::kEncodingTGA : LImage::kEncodingBMP;
        const std::string file = SaveBytes(image, encoding, settings);
        const ARGBPixels read = ImageMagickRGBA(file, format);
        if (!read.empty()) {
            EXPECT_EQ(read, pixels) << format;
        }
    }
}

} // namespace
