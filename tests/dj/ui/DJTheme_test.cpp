/*
 * Drives the DJ theme through its public calls and reads the result back, as colour values, as
 * object properties or as pixels on an in-memory canvas. The theme is one shared instance, so the
 * fixtures destroy it before and after a test, and they set up the resources folder before
 * anything is loaded from it. Most painter checks run through a table: a case holds a paint
 * function and a list of probe points, which one routine paints and compares. The same table
 * serves a folder full of generated pictures and an empty one, where the face colour is expected
 * in place of the picture. The last tests switch to the shipped artwork, check that it is complete
 * and fits, and write two sheets to look at.
 */
#include "DJTheme.h"
#include "LImage.h"
#include "LGuiArtwork.h"
#include "PinnedFonts.h"
#include "Screenshot.h"
#include "TempResources.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

// Components are plain ints holding 8-bit values from 0 to 255. Being signed, they can be
// subtracted from one another without wrapping, which FindColour relies on.
struct RGB {
    int r, g, b;
};

// EXPECT_EQ needs operator== to compare and uses this one to print both colours when they differ.
// Both operators sit in the same namespace as RGB, which is how googletest's templates find them.
std::ostream& operator<<(std::ostream& out, const RGB& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool operator==(const RGB& a, const RGB& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

RGB Of(const LGuiColor& c)
{
    // A theme colour keeps its 8-bit value in the high byte of a wider component, so 191 is stored
    // as 191 * 256 = 48896 and comes back as 48896 >> 8 = 191. The shift drops the low byte, so a
    // test that cares about that byte has to look at the component itself.
    return {c.red >> 8, c.green >> 8, c.blue >> 8};
}

// Alpha is left out of the result. A place where nothing may be painted therefore has to be
// checked through canvas.Alpha, since a colour alone does not say whether a pixel was painted.
RGB At(TestCanvas& canvas, int x, int y)
{
    return {canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y)};
}

// Every test starts from no theme and leaves none behind.
class ThemeTest : public ::testing::Test {
protected:
    // Destroying first makes the next GetInstance build a new theme against whatever resources
    // folder the test has set up, instead of reusing one that has already loaded its pictures.
    void SetUp() override { DJTheme::DestroyInstance(); }
    void TearDown() override { DJTheme::DestroyInstance(); }
};

TEST_F(ThemeTest, ColoursThatPanelsReadHoldTheirValuesWithTheLowByteZero)
{
    struct Row {
        int label;
        RGB rgb;
    };
    // A row pairs a colour's index in the theme with its 8-bit value. Only the listed indexes are
    // compared, so a colour missing here can change without failing this test.
    const Row rows[] = {
        {0, {60, 60, 60}},     {8, {60, 60, 60}},     {9, {90, 90, 90}},     {11, {190, 205, 198}},
        {17, {191, 191, 191}}, {18, {113, 112, 113}}, {22, {81, 77, 63}},    {25, {50, 50, 50}},
        {26, {245, 184, 0}},   {27, {90, 90, 90}},    {28, {191, 191, 191}}, {32, {31, 42, 42}},
        {35, {58, 81, 88}},    {39, {90, 90, 90}},    {41, {177, 55, 55}},   {49, {0, 191, 255}},
        {51, {148, 210, 255}}, {52, {243, 250, 36}},  {54, {41, 46, 47}},    {70, {104, 28, 28}},
        {75, {165, 129, 118}}, {79, {255, 255, 255}}, {80, {0, 0, 0}},       {81, {156, 179, 168}},
    };
    const DJTheme* theme = DJTheme::GetInstance();
    for (const Row& row : rows) {
        EXPECT_EQ(Of(theme->GetColour(row.label)), row.rgb) << "C" << row.label;
        const LGuiColor& c = theme->GetColour(row.label);
        // Of has discarded the low bytes, so they are checked here. OR-ing the three components
        // first lets one mask find a stray low bit in any of them: red 0x3C01 with clean green and
        // blue gives 1, not 0.
        EXPECT_EQ((c.red | c.green | c.blue) & 0xFF, 0) << "C" << row.label;
    }
}

TEST_F(ThemeTest, BrushesAreOpaqueSolidsOfTheirTableColours)
{
    struct Row {
        int label;
        RGB rgb;
    };
    const Row rows[] = {
        {0, {191, 191, 191}}, {1, {113, 112, 113}}, {2, {150, 203, 182}}, {3, {210, 210, 210}},
        {4, {217, 201, 136}}, {5, {150, 40, 40}},   {6, {191, 191, 191}}, {7, {60, 60, 60}},
        {16, {186, 186, 186}}, {17, {100, 100, 100}}, {19, {134, 162, 149}}, {21, {154, 71, 71}},
        {26, {0, 191, 255}},  {31, {0, 255, 64}},   {35, {130, 125, 144}}, {36, {131, 131, 131}},
    };
    const DJTheme* theme = DJTheme::GetInstance();
    for (const Row& row : rows) {
        const LGuiSolidBrush& brush = theme->GetBrush(row.label);
        EXPECT_EQ(brush.iKind, kBrushSolid) << "B" << row.label;
        EXPECT_EQ(brush.mColour.alpha, 255) << "B" << row.label;
        // A brush colour is compared by hand in the same way as Of does it. The alpha check above
        // uses the plain value 255, so alpha is not scaled to the high byte as red, green and blue
        // are.
        EXPECT_EQ((RGB{brush.mColour.red >> 8, brush.mColour.green >> 8, brush.mColour.blue >> 8}), row.rgb)
            << "B" << row.label;
    }
}

TEST_F(ThemeTest, PensAreSolidWithTheirColoursAndWidths)
{
    struct Row {
        int label;
        RGB rgb;
        int width;
    };
    const Row rows[] = {
        {0, {0, 0, 0}, 1},     {2, {66, 66, 66}, 1},     {3, {0, 128, 0}, 1},     {4, {93, 76, 9}, 1},
        {5, {240, 240, 240}, 1}, {6, {245, 184, 0}, 1},  {13, {0, 191, 255}, 1},  {14, {148, 210, 255}, 2},
        {16, {81, 77, 63}, 1}, {19, {0, 255, 64}, 1},    {20, {200, 200, 200}, 1},
    };
    const DJTheme* theme = DJTheme::GetInstance();
    // Dashing is checked for the whole pen range, while colours and widths are checked only for
    // the rows listed above. A new dashed pen in the theme would fail here even without a row of
    // its own.
    for (int label = 0; label < DJTheme::kPenCount; ++label)
        EXPECT_FALSE(theme->GetPen(label).bDashed) << "P" << label;
    for (const Row& row : rows) {
        EXPECT_EQ(Of(theme->GetPen(row.label).mColour), row.rgb) << "P" << row.label;
        EXPECT_EQ(theme->GetPen(row.label).iWidth, row.width) << "P" << row.label;
    }
}

TEST_F(ThemeTest, FontsHaveTheirSizesAndStyles)
{
    struct Row {
        int label;
        int size;
        bool bold;
        bool underlined;
    };
    const Row rows[] = {
        {0, 10, false, false}, {1, 12, false, false}, {4, 11, true, false},  {5, 34, true, false},
        {6, 30, false, false}, {8, 11, false, false}, {11, 8, false, false}, {12, 14, true, true},
    };
    const DJTheme* theme = DJTheme::GetInstance();
    for (const Row& row : rows) {
        const LGuiFont& font = theme->GetFont(row.label);
        EXPECT_FLOAT_EQ(font.GetSize(), float(row.size)) << "F" << row.label;
        EXPECT_EQ(font.IsBold(), row.bold) << "F" << row.label;
        EXPECT_EQ(font.IsUnderlined(), row.underlined) << "F" << row.label;
        EXPECT_FALSE(font.IsItalic()) << "F" << row.label;
    }
}

TEST_F(ThemeTest, DeckColourIsLightBlueForAYellowForBAndBlackOtherwise)
{
    const DJTheme* theme = DJTheme::GetInstance();
    // These are the same values that colours 51, 52 and 80 have in the table of the first test, so
    // changing one of those in the theme probably means changing both places.
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckA)), (RGB{148, 210, 255}));
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckB)), (RGB{243, 250, 36}));
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckNone)), (RGB{0, 0, 0}));
}

TEST_F(ThemeTest, OneInstanceSharedByUsersUntilDestroyed)
{
    // Holds because SetUp has just destroyed any theme. Without that, an instance left by an
    // earlier test would hide whether the first DJThemeUser creates one.
    ASSERT_EQ(DJTheme::pTheme, nullptr);
    DJThemeUser first;
    ASSERT_NE(first.pTheme, nullptr);
    EXPECT_EQ(DJTheme::pTheme, first.pTheme);
    DJThemeUser second;
    EXPECT_EQ(second.pTheme, first.pTheme);
    EXPECT_EQ(DJTheme::GetInstance(), first.pTheme);

    // Both users are still in scope here, yet the shared pointer becomes null: a DJThemeUser does
    // not keep the theme alive. The pointers they hold are not looked at again after this line.
    DJTheme::DestroyInstance();
    EXPECT_EQ(DJTheme::pTheme, nullptr);
    DJTheme::DestroyInstance(); // nothing to destroy: harmless
    EXPECT_NE(DJTheme::GetInstance(), nullptr);
}

// Painters

// The table colours the painters use, as the theme's tables give them.
constexpr RGB kB0{191, 191, 191}, kB1{113, 112, 113}, kB2{150, 203, 182}, kB3{210, 210, 210}, kB4{217, 201, 136},
    kB5{150, 40, 40}, kB6{191, 191, 191}, kB7{60, 60, 60}, kB16{186, 186, 186}, kB17{100, 100, 100};
// In the cases below pen 2 is the ordinary border, pen 3 the border while playing, pen 4 while
// shown paused and pen 5 when a deck is loaded and ready. Pen 6 is the frame drawn when the
// pointer is over a button.
constexpr RGB kP2{66, 66, 66}, kP3{0, 128, 0}, kP4{93, 76, 9}, kP5{240, 240, 240}, kP6{245, 184, 0};
// Colour 25 is the rim of the bottom buttons, 27 the text of a button that is up and 28 the text
// of one that is down.
constexpr RGB kC25{50, 50, 50}, kC27{90, 90, 90}, kC28{191, 191, 191};

// Each picture, image and icon of the test resources is 4 x 4 pixels of a
// colour that names its resource number.
constexpr int kPictureSide = 4;
// Red carries the number, so a wrong picture shows up as a wrong colour: 383 gives (83, 17, 230)
// and 384 gives (84, 17, 230). Numbers must lie between 300 and 555 for red to fit a byte. The low
// green and high blue keep the colour apart from the faces, borders and text colours used here.
constexpr RGB Resource(int number)
{
    return {number - 300, 17, 230};
}

// A 24-bit bottom-up BMP of one colour.
bool WriteBMP(const std::string& path, int side, RGB colour)
{
    // BMP rows are padded to a multiple of four bytes. With side 4 a row is 12 bytes and stays 12;
    // with side 5 it would be 15, and (15 + 3) & ~3 rounds that up to 16.
    const int rowBytes = (side * 3 + 3) & ~3;
    // The 54 bytes before the pixels are a 14-byte file header and a 40-byte info header. For side
    // 4 the data is 12 * 4 = 48 bytes and the file 102.
    const uint32_t dataBytes = uint32_t(rowBytes * side), fileBytes = 54 + dataBytes;
    std::vector<uint8_t> file(fileBytes, 0);
    // Writes the low byte first, as BMP requires, whatever the byte order of the machine. The file
    // size 102 becomes 66 00 00 00 in hexadecimal.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    // Fields that are not written stay zero from the vector's initial fill, and zero in the
    // compression field means plain uncompressed pixels. The positive height at offset 22 is what
    // declares the rows to be stored bottom-up.
    put32(2, fileBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(side));
    put32(22, uint32_t(side));
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    put32(34, dataBytes);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The three bytes of a pixel are stored blue, green, red. The offset uses rowBytes,
            // not side * 3, so that any row padding is skipped.
            uint8_t* p = &file[54 + size_t(y * rowBytes + x * 3)];
            p[0] = uint8_t(colour.b), p[1] = uint8_t(colour.g), p[2] = uint8_t(colour.r);
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first in the condition so that the file is closed even when the write came up
    // short. Its own result counts too, because buffered bytes may reach the disk only at that
    // point.
    return std::fclose(out) == 0 && ok;
}

// Packs an opaque colour for WritePNG: Resource(386), which is (86, 17, 230), becomes 0xFF5611E6.
// A component outside 0 to 255 would spill into its neighbours.
uint32_t ARGB(RGB c)
{
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// A theme over a resources folder that holds every picture it loads.
class PainterTest : public ThemeTest {
protected:
    void SetUp() override
    {
        // The base step has to be called explicitly, since this override replaces it. A failed
        // ASSERT further down ends SetUp, and googletest then skips the test body, so no test runs
        // over a half-filled folder.
        ThemeTest::SetUp();
        // WriteBMP opens its file with fopen, which does not create folders, so the bmp folder
        // must exist before the loop reaches the BMP picture.
        mkdir(resources.Path("bmp").c_str(), 0755);
        for (int n : DJTheme::kImageResources)
            ASSERT_TRUE(resources.WritePNG("png/" + std::to_string(n) + ".png", kPictureSide, kPictureSide,
                                           ARGB(Resource(n))));
        for (int label = 0; label < DJTheme::kPictureCount; ++label) {
            // The label is the picture's index in the theme, the number names its file. Just one
            // label, kBMPPicture, is written as a BMP; the others become PNG files.
            const int n = DJTheme::kPictureResources[label];
            const std::string name = std::to_string(n);
            ASSERT_TRUE(label == DJTheme::kBMPPicture
                            ? WriteBMP(resources.Path("bmp/" + name + ".bmp"), kPictureSide, Resource(n))
                            : resources.WritePNG("png/" + name + ".png", kPictureSide, kPictureSide,
                                                 ARGB(Resource(n))));
        }
        for (int n : DJTheme::kIconResources)
            ASSERT_TRUE(resources.WritePNG("icns/" + std::to_string(n) + "-16.png", 16, 16, ARGB(Resource(n))));
        // Fetched last, when all the files exist, so that the theme finds them no matter when it
        // reads them.
        theme = DJTheme::GetInstance();
    }

    // As a member, the folder is created before SetUp and removed after TearDown. The theme is
    // therefore destroyed while its files are still there.
    TempResources resources;
    const DJTheme* theme = nullptr;
};

TEST_F(PainterTest, EveryPictureImageAndIconLoadsFromItsResourceNumber)
{
    // Goes through both views of a picture: the pixel buffer must be valid and 4 wide, and the
    // drawable image must paint the colour of the number in the theme's own table. Two swapped
    // entries would pass the size check and fail the colour check.
    for (int label = 0; label < DJTheme::kPictureCount; ++label) {
        ASSERT_TRUE(theme->GetPicture(label).IsValid()) << "G" << label;
        EXPECT_EQ(theme->GetPicture(label).GetWidth(), kPictureSide) << "G" << label;
        TestCanvas canvas(kPictureSide, kPictureSide);
        theme->GetPictureImage(label).Draw(canvas.Context(), 0, 0, kPictureSide, kPictureSide);
        EXPECT_EQ(At(canvas, 1, 1), Resource(DJTheme::kPictureResources[label])) << "G" << label;
    }
    for (int label = 0; label < DJTheme::kImageCount; ++label)
        EXPECT_EQ(theme->GetImage(label).GetWidth(), kPictureSide) << "I" << label;
    // SetUp writes icons in the 16-pixel size only, so 16 is the largest size an icon can report
    // here. An icon that failed to load would not reach it.
    for (int label = 0; label < DJTheme::kIconCount; ++label)
        EXPECT_EQ(theme->GetIcon(label).GetLargestSize(), 16) << "K" << label;
}

TEST_F(ThemeTest, CorruptPicturesStayEmptyAndTheOthersStillLoad)
{
    TempResources resources;
    mkdir(resources.Path("bmp").c_str(), 0755);
    ASSERT_TRUE(resources.WritePNG("png/386.png", 6, 6, ARGB(Resource(386)))); // G3, sound
    ASSERT_TRUE(resources.WritePNG("png/383.png", 6, 6, ARGB(Resource(383)))); // G0, cut below
    // The first 33 bytes of a PNG are its signature and header chunk. Cutting at 40 leaves those
    // whole and stops before any pixel data, so the size can still be read although the picture
    // cannot be decoded.
    ASSERT_EQ(truncate(resources.Path("png/383.png").c_str(), 40), 0);
    FILE* text = std::fopen(resources.Path("bmp/387.bmp").c_str(), "wb");    // G4: not a BMP
    ASSERT_NE(text, nullptr);
    // The text begins with the two letters of a BMP signature, so a check of those alone would
    // accept it. At 35 characters it is shorter than the 54 bytes of headers, and loading has to
    // fail after the signature.
    std::fputs("BM but nothing of a bitmap after it", text);
    std::fclose(text);
    FILE* empty = std::fopen(resources.Path("png/355.png").c_str(), "wb");   // I2: no bytes
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);

    const DJTheme* theme = DJTheme::GetInstance();
    // The sound picture is asked for first and the damaged ones after it. Width 6 instead of
    // kPictureSide shows that it is the file written above.
    EXPECT_EQ(theme->GetPictureImage(3).GetWidth(), 6);
    EXPECT_TRUE(theme->GetPictureImage(0).IsEmpty());
    EXPECT_FALSE(theme->GetPicture(0).IsValid());
    EXPECT_TRUE(theme->GetPictureImage(DJTheme::kBMPPicture).IsEmpty());
    EXPECT_TRUE(theme->GetImage(2).IsEmpty());
    // The files are read, never rewritten.
    struct stat info {};
    ASSERT_EQ(stat(resources.Path("png/383.png").c_str(), &info), 0);
    // Still the 40 bytes left by truncate: failing to decode a file must not make the theme repair
    // or replace it.
    EXPECT_EQ(info.st_size, 40);

    TestCanvas canvas(40, 30);
    // The playing state uses picture 0, the one cut short above. The button must still paint its
    // face, which then shows at the centre where the picture would be, and its green border.
    theme->DrawDeckPlayButton(canvas.Context(), true, true, false);
    EXPECT_EQ(At(canvas, 20, 15), kB2);
    EXPECT_EQ(At(canvas, 1, 1), kP3);
}

// The width tells which version of a file was read: 6 was there when the theme was made, 8 at the
// first use, 10 afterwards. Seeing 8 twice proves both that loading waits for the first use and
// that the result is kept from then on.
TEST_F(ThemeTest, PicturesAreReadWhenFirstUsedNotWhenTheThemeIsMade)
{
    TempResources resources;
    ASSERT_TRUE(resources.WritePNG("png/386.png", 6, 6, ARGB(Resource(386)))); // G3
    ASSERT_TRUE(resources.WritePNG("png/366.png", 6, 6, ARGB(Resource(366)))); // I12
    const DJTheme* theme = DJTheme::GetInstance();
    // Replaced after the theme was made: what is drawn is what is there at
    // the first use, and it stays.
    ASSERT_TRUE(resources.WritePNG("png/386.png", 8, 8, ARGB(Resource(386))));
    ASSERT_TRUE(resources.WritePNG("png/366.png", 8, 8, ARGB(Resource(366))));
    EXPECT_EQ(theme->GetPictureImage(3).GetWidth(), 8);
    EXPECT_EQ(theme->GetPicture(3).GetWidth(), 8);
    EXPECT_EQ(theme->GetImage(12).GetWidth(), 8);
    ASSERT_TRUE(resources.WritePNG("png/386.png", 10, 10, ARGB(Resource(386))));
    EXPECT_EQ(theme->GetPictureImage(3).GetWidth(), 8);
}

// The centre is (20, 15) and the face point (35, 25). A centred 4 x 4 picture covers x 18 to 21
// and y 13 to 16, so the centre lies on it and the face point well clear of it.
constexpr int kW = 40, kH = 30;

// A pixel and what must be there; no colour: nothing painted.
struct Probe {
    int x, y;
    std::optional<RGB> colour;
};

// Points that every picture button uses: the face clear of pictures and
// text, the border's corners, the centre, and the fixed image offsets.
constexpr int kFaceX = kW - 5, kFaceY = kH - 5;
constexpr int kCentreX = kW / 2, kCentreY = kH / 2;

// Builds the probes for a bordered button: one for the face, three for the border, one for the
// picture. The border is looked for one pixel in from the edge, at (1, 1), (38, 28) and (20, 1).
// When no picture is expected, the same picture point must show the face colour, so a picture
// painted by mistake is noticed.
std::vector<Probe> Button(RGB face, std::optional<RGB> picture, Probe pictureAt, RGB border)
{
    std::vector<Probe> probes = {{kFaceX, kFaceY, face}, {1, 1, border}, {kW - 2, kH - 2, border},
                                 {kW / 2, 1, border}};
    if (picture)
        probes.push_back({pictureAt.x, pictureAt.y, picture});
    else
        probes.push_back({pictureAt.x, pictureAt.y, face});
    return probes;
}

// These three give a position and no colour; Button reads x and y and supplies the colour itself.
// The other two points lie inside a 4 x 4 picture placed at (2, 1) or (2, 2), and below the
// border's row at y = 1.
const Probe kCentred{kCentreX, kCentreY, {}};
const Probe kAtTwoOne{3, 2, {}};
const Probe kAtTwoTwo{3, 3, {}};

struct PainterCase {
    const char* name;
    // The theme is passed in when the case is painted, not captured, so a table can be built
    // without holding on to a theme that a later test destroys.
    std::function<void(const DJTheme&, LPaintContext&)> paint;
    std::vector<Probe> probes;
};

// Paints one case on a new canvas and compares its probes. A probe without a colour demands alpha
// 0, meaning that the painter left the pixel alone. With hotFrame set, the pointer frame is then
// drawn over the same canvas, so it can be seen whether it disturbs the border beneath.
void CheckCase(const DJTheme& theme, const PainterCase& c, bool hotFrame)
{
    TestCanvas canvas(kW, kH);
    c.paint(theme, canvas.Context());
    for (const Probe& p : c.probes) {
        if (p.colour)
            EXPECT_EQ(At(canvas, p.x, p.y), *p.colour) << c.name << " at " << p.x << ", " << p.y;
        else
            EXPECT_EQ(canvas.Alpha(p.x, p.y), 0) << c.name << " at " << p.x << ", " << p.y;
    }
    // Bottom buttons paint their own rim on the outermost pixels, where the frame would go, so
    // their test passes false.
    if (!hotFrame)
        return;
    // The hot frame lies one pixel outside the border and leaves it alone.
    const RGB inside = At(canvas, 1, kH / 2);
    // The outer corners (0, 0) and (39, 29) must take the frame's colour, while the pixel at (1,
    // 15) must still be what it was before the call.
    theme.DrawButtonBorderHot(canvas.Context());
    EXPECT_EQ(At(canvas, 0, 0), kP6) << c.name;
    EXPECT_EQ(At(canvas, kW - 1, kH - 1), kP6) << c.name;
    EXPECT_EQ(At(canvas, 1, kH / 2), inside) << c.name;
}

// Every picture button in every state; without its pictures loaded a button
// shows its face where the picture would be, and nothing else changes.
std::vector<PainterCase> PictureButtonCases(bool loaded)
{
    // An empty result is read in two ways. Button turns it into a demand for the face colour, but
    // the case of recording being on lists its probes directly, and there it means that nothing at
    // all is painted, since that state has neither face nor border.
    const auto shown = [loaded](int resource) {
        return loaded ? std::optional<RGB>(Resource(resource)) : std::nullopt;
    };
    return {
        {"up/down, down", [](const DJTheme& t, LPaintContext& c) {
             // The picture for the up state is passed before the one for the down state. Labels 8
             // and 9 are resources 391 and 392, so down must show 392 here, and the next case
             // expects 391 for up.
             t.DrawPNGButtonUpDown(c, true, t.GetPictureImage(8), t.GetPictureImage(9));
         }, Button(kB1, shown(392), kCentred, kP2)},
        {"up/down, up", [](const DJTheme& t, LPaintContext& c) {
             t.DrawPNGButtonUpDown(c, false, t.GetPictureImage(8), t.GetPictureImage(9));
         }, Button(kB6, shown(391), kCentred, kP2)},
        {"play, playing", [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, true, true, false); },
         Button(kB2, shown(383), kCentred, kP3)},
        {"play, playing while shown paused",
         [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, true, true, true); },
         Button(kB2, shown(383), kCentred, kP3)},
        {"play, loaded", [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, false, true, false); },
         Button(kB3, shown(384), kCentred, kP5)},
        {"play, loaded and shown paused is idle",
         [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, false, true, true); },
         Button(kB6, shown(386), kCentred, kP2)},
        {"play, empty deck", [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, false, false, false); },
         Button(kB6, shown(386), kCentred, kP2)},
        {"pause, shown paused", [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPauseButton(c, true); },
         Button(kB4, shown(385), kCentred, kP4)},
        {"pause, idle", [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPauseButton(c, false); },
         Button(kB6, shown(389), kCentred, kP2)},
        {"microphone, on", [](const DJTheme& t, LPaintContext& c) { t.DrawMicrophoneButton(c, true); },
         Button(kB1, shown(361), kAtTwoOne, kP2)},
        {"microphone, off", [](const DJTheme& t, LPaintContext& c) { t.DrawMicrophoneButton(c, false); },
         Button(kB6, shown(360), kAtTwoOne, kP2)},
        {"autoplay, on", [](const DJTheme& t, LPaintContext& c) { t.DrawAutoplayButton(c, true); },
         Button(kB1, shown(363), kAtTwoTwo, kP2)},
        {"autoplay, off", [](const DJTheme& t, LPaintContext& c) { t.DrawAutoplayButton(c, false); },
         Button(kB6, shown(362), kAtTwoTwo, kP2)},
        {"shuffle, on", [](const DJTheme& t, LPaintContext& c) { t.DrawShuffleButton(c, true); },
         Button(kB1, shown(355), kAtTwoTwo, kP2)},
        {"shuffle, off", [](const DJTheme& t, LPaintContext& c) { t.DrawShuffleButton(c, false); },
         Button(kB6, shown(354), kAtTwoTwo, kP2)},
        {"recording, off", [](const DJTheme& t, LPaintContext& c) { t.DrawRecordingButton(c, false); },
         Button(kB6, shown(356), kAtTwoOne, kP2)},
        {"recording, on: the image alone at the origin",
         [](const DJTheme& t, LPaintContext& c) { t.DrawRecordingButton(c, true); },
         {{0, 0, shown(357)}, {1, 1, shown(357)}, {kFaceX, kFaceY, {}}, {kW - 2, kH - 2, {}},
          {kW / 2, 1, {}}, {kCentreX, kCentreY, {}}}},
        {"safe mode, alert flash", [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, false, true); },
         Button(kB5, shown(371), kAtTwoOne, kP2)},
        {"safe mode, on", [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, true, false); },
         Button(kB1, shown(370), kAtTwoOne, kP2)},
        {"safe mode, off", [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, false, false); },
         Button(kB6, shown(369), kAtTwoOne, kP2)},
        {"headphones, on", [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, true, true); },
         Button(kB1, shown(415), kCentred, kP2)},
        {"headphones, off", [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, true, false); },
         Button(kB0, shown(414), kCentred, kP2)},
        {"headphones, disabled", [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, false, true); },
         Button(kB7, shown(413), kCentred, kP2)},
        {"beat state, on", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatStateButton(c, true); },
         Button(kB1, shown(382), kCentred, kP2)},
        {"beat state, off", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatStateButton(c, false); },
         Button(kB6, shown(381), kCentred, kP2)},
        {"beat loop, small, down", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, true, true); },
         Button(kB1, shown(416), kCentred, kP2)},
        {"beat loop, small, up", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, false, true); },
         Button(kB6, shown(417), kCentred, kP2)},
        {"beat loop, down", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, true, false); },
         Button(kB1, shown(400), kCentred, kP2)},
        {"beat loop, up", [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, false, false); },
         Button(kB6, shown(399), kCentred, kP2)},
        {"cue point, set", [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, true, false); },
         Button(kB6, shown(387), kCentred, kP2)},
        {"cue point, not set", [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, false, false); },
         Button(kB6, {}, {kFaceX, kFaceY, {}}, kP2)},
        {"cue clear", [](const DJTheme& t, LPaintContext& c) { t.DrawCueClearButton(c); },
         Button(kB6, {}, {kFaceX, kFaceY, {}}, kP2)},
        {"text button, down",
         [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, true, "Sync", false); },
         Button(kB1, {}, {kFaceX, kFaceY, {}}, kP2)},
        {"text button, up",
         [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, false, "Sync", true); },
         Button(kB0, {}, {kFaceX, kFaceY, {}}, kP2)},
        {"loop button, down", [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, true, "", ""); },
         Button(kB1, shown(400), kCentred, kP2)},
        {"loop button, up", [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, false, "", ""); },
         Button(kB6, shown(399), kCentred, kP2)},
    };
}

// Runs against the generated 4 x 4 pictures, so the probes see the picture's own colour where
// there is one. The test after it runs the same table without pictures.
TEST_F(PainterTest, PictureButtonsPaintFacePictureAndBorderOfEachState)
{
    for (const PainterCase& c : PictureButtonCases(true))
        CheckCase(*theme, c, true);
}

TEST_F(ThemeTest, MissingResourcesLeaveEmptyPicturesButFacesAndBordersStillDraw)
{
    // Must stay alive to the end of the test, because the theme looks for a picture when it is
    // first used and the painters below are among those uses.
    TempResources empty; // no pictures, images or icons at all
    const DJTheme* theme = DJTheme::GetInstance();
    for (int label = 0; label < DJTheme::kPictureCount; ++label) {
        EXPECT_FALSE(theme->GetPicture(label).IsValid()) << "G" << label;
        EXPECT_EQ(theme->GetPictureImage(label).GetWidth(), 0) << "G" << label;
    }
    for (int label = 0; label < DJTheme::kImageCount; ++label)
        EXPECT_EQ(theme->GetImage(label).GetWidth(), 0) << "I" << label;
    for (int label = 0; label < DJTheme::kIconCount; ++label)
        EXPECT_TRUE(theme->GetIcon(label).IsEmpty()) << "K" << label;

    for (const PainterCase& c : PictureButtonCases(false))
        CheckCase(*theme, c, true);
}

// The captions are empty so that the centre shows the bare face. The rim is one pixel wide: (0, 0)
// has its colour and (1, 1) already has the face's, which is darker when the button is down.
TEST_F(PainterTest, BottomButtonsHaveADarkRimAnInnerFaceAndNoBorder)
{
    const PainterCase cases[] = {
        {"down", [](const DJTheme& t, LPaintContext& c) { t.DrawBottomButton(c, "", true); },
         {{0, 0, kC25}, {kW - 1, kH - 1, kC25}, {1, 1, kB17}, {kW - 2, kH - 2, kB17}, {kCentreX, kCentreY, kB17}}},
        {"up", [](const DJTheme& t, LPaintContext& c) { t.DrawBottomButton(c, "", false); },
         {{0, 0, kC25}, {kW - 1, kH - 1, kC25}, {1, 1, kB16}, {kW - 2, kH - 2, kB16}, {kCentreX, kCentreY, kB16}}},
    };
    for (const PainterCase& c : cases)
        CheckCase(*theme, c, false);
}

// The box around the pixels within `tolerance` of colour, or an empty box.
struct Box {
    // The start values lie outside any canvas, so the first matching pixel replaces all four
    // through min and max. A match at (7, 3) alone gives left and right 7, top and bottom 3. All
    // four edges are inclusive, and right stays -1 when nothing matched.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

Box FindColour(TestCanvas& canvas, int width, int height, RGB colour, int tolerance)
{
    Box box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGB c = At(canvas, x, y);
            // The tolerance holds for each component separately, not for the sum. With 16, text
            // colour 90 accepts 74 to 106 in all three, which leaves out the border's 66; a
            // tolerance of 24 or more would take the border for text.
            if (std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
                std::abs(c.b - colour.b) <= tolerance) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}

// Glyph cores come out in (or very near) the text colour.
constexpr int kGlyphTolerance = 16;

// The text is located by its colour alone, so the check depends on no other part of the button
// coming close to it. Up, text of 90 stands on a face of 191 with a border of 66; down, text of
// 191 stands on a face of 113.
TEST_F(PainterTest, TextButtonsWriteDarkTextWhenUpAndLightTextWhenDown)
{
    struct Row {
        const char* name;
        std::function<void(const DJTheme&, LPaintContext&)> paint;
        RGB text;
    };
    const Row rows[] = {
        {"text button up", [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, false, "Sync", false); },
         kC27},
        {"text button down", [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, true, "Sync", true); },
         kC28},
        {"loop button up", [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, false, "Loop", ""); }, kC27},
        {"loop button down", [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, true, "Loop", ""); }, kC28},
        {"cue clear", [](const DJTheme& t, LPaintContext& c) { t.DrawCueClearButton(c); }, kC27},
        {"cue point not set", [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, false, false); },
         kC27},
        {"small cue point set", [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, true, true); }, kC27},
        {"small cue point not set", [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, false, true); },
         kC27},
    };
    for (const Row& row : rows) {
        TestCanvas canvas(60, kH);
        row.paint(*theme, canvas.Context());
        // Only inside the border, and about the centre.
        const Box box = FindColour(canvas, 60, kH, row.text, kGlyphTolerance);
        ASSERT_FALSE(box.Empty()) << row.name;
        // On a canvas 60 wide the border's columns are 1 and 58, so the text has to lie strictly
        // between them. Its middle may be off by 2.5 pixels sideways and 4 vertically, since the
        // outline of a word is rarely centred exactly.
        EXPECT_GT(box.left, 1) << row.name;
        EXPECT_LT(box.right, 58) << row.name;
        EXPECT_NEAR((box.left + box.right) / 2.0, 30, 2.5) << row.name;
        EXPECT_NEAR((box.top + box.bottom) / 2.0, kH / 2.0, 4) << row.name;
    }
}

TEST_F(PainterTest, SetCuePointShowsItsPictureAndNoText)
{
    TestCanvas canvas(60, kH);
    theme->DrawCuePointButton(canvas.Context(), true, false);
    // The counterpart of the small set cue point above, which does write text. Here the picture
    // stands in its place, and no pixel may come near the text colour.
    EXPECT_TRUE(FindColour(canvas, 60, kH, kC27, kGlyphTolerance).Empty());
    EXPECT_EQ(At(canvas, 30, 15), Resource(387));
}

// The main label is empty, so the only text is the small one. The picture in the middle is not
// mistaken for it: resource 399 is (99, 17, 230), whose red is close to 90 but whose green and
// blue are far off.
TEST_F(PainterTest, LoopButtonPutsItsSmallLabelInTheBottomRightCorner)
{
    TestCanvas canvas(60, kH);
    theme->DrawLoopButton(canvas.Context(), false, "", "8");
    const Box box = FindColour(canvas, 60, kH, kC27, kGlyphTolerance);
    ASSERT_FALSE(box.Empty());
    // Its box ends 4 pixels from the right and 2 from the bottom; the glyph
    // itself sits a little inside its box.
    EXPECT_LE(box.right, 60 - 1 - 4);
    // The rightmost glyph pixel must fall in columns 52 to 55 and the lowest in rows 21 to 27. The
    // slack is for the space a font leaves around a digit inside its box.
    EXPECT_GE(box.right, 60 - 1 - 4 - 3);
    EXPECT_LE(box.bottom, kH - 1 - 2);
    EXPECT_GE(box.bottom, kH - 1 - 2 - 6);
    EXPECT_GT(box.left, 40);
}

TEST_F(ThemeTest, ButtonBorderOfNarrowButtonsNeverTurnsNegative)
{
    // Lit columns of one row through the middle and of the top row.
    struct Row {
        int width;
        const char* middle;
        const char* top;
    };
    // The frame runs from x = 1 to width - 2. For 6 that is 1 to 4, for 3 it shrinks to the single
    // column 1, and for 2 it would be 1 to 0, which has to come out as the two columns in order.
    const Row rows[] = {
        {6, ".#..#.", ".####."},
        {3, ".#.", ".#."}, // a frame of width 0
        {2, "##", "##"},   // runs from x = 0 to x = 1
    };
    const DJTheme* theme = DJTheme::GetInstance();
    for (const Row& row : rows) {
        TestCanvas canvas(row.width, 10);
        theme->DrawButtonBorder(canvas.Context());
        EXPECT_EQ(canvas.Row(5, 0, row.width - 1), row.middle) << "width " << row.width;
        EXPECT_EQ(canvas.Row(1, 0, row.width - 1), row.top) << "width " << row.width;
        // The outermost row must stay unpainted at any width, since that is where the pointer
        // frame goes.
        EXPECT_EQ(canvas.Row(0, 0, row.width - 1), std::string(size_t(row.width), '.')) << "width " << row.width;
        EXPECT_EQ(At(canvas, row.width / 2, 1), kP2) << "width " << row.width;
    }
}

TEST_F(ThemeTest, ButtonBorderTakesThePensColourWidthAndDash)
{
    const DJTheme* theme = DJTheme::GetInstance();
    TestCanvas plain(20, 10);
    theme->DrawButtonBorder(plain.Context(), theme->GetPen(14)); // 2 pixels wide
    EXPECT_EQ(At(plain, 10, 1), (RGB{148, 210, 255}));
    // A stroke of 2 pixels lights columns 0 and 1, so the extra width goes outwards from the usual
    // column 1 and the inside keeps its size.
    EXPECT_EQ(plain.Row(5, 0, 3), "##..");
    EXPECT_TRUE(plain.Context().bAntiAlias); // restored after the stroke

    TestCanvas dashed(20, 10);
    // A copy of the theme's pen, so that setting the dash does not alter the pen the theme hands
    // out to others.
    LGuiPen pen = theme->GetPen(2);
    pen.bDashed = true;
    theme->DrawButtonBorder(dashed.Context(), pen);
    // The dash starts at the frame's corner, x = 1, with three pixels on and two off: 1 to 3 are
    // lit, 4 and 5 are not, 6 to 8 are lit again.
    EXPECT_EQ(dashed.Row(1, 0, 12), ".###..###..##");
}

TEST_F(ThemeTest, BevelClampsEachComponentOnItsOwn)
{
    struct Row {
        bool pressed;
        RGB topLeft, bottomRight;
    };
    // Chosen so that a step of 10 runs over at both ends. Green 250 + 10 = 260 stops at 255 and
    // blue 5 - 10 stops at 0, while red moves freely to 110 or 90. Clamping the colour as a whole
    // would give other values.
    const RGB base{100, 250, 5};
    const RGB light{110, 255, 15}, dark{90, 240, 0};
    // Being pressed swaps the two shades and changes nothing else, which makes the button look
    // sunk instead of raised.
    const Row rows[] = {{false, light, dark}, {true, dark, light}};
    const DJTheme* theme = DJTheme::GetInstance();
    for (const Row& row : rows) {
        TestCanvas canvas(20, 12);
        // The four numbers are edges, not a size: 12 and 9 are exclusive, so the last column drawn
        // is 11 and the last row is 8. Column 13 would be part of the border if 12 were taken for
        // a width.
        theme->DrawBevelButtonBorder(canvas.Context(), 2, 2, 12, 9, LGuiColor::FromRGB(base.r, base.g, base.b),
                                     row.pressed, 10);
        EXPECT_EQ(At(canvas, 6, 2), row.topLeft) << "top, pressed " << row.pressed;
        EXPECT_EQ(At(canvas, 2, 5), row.topLeft) << "left, pressed " << row.pressed;
        EXPECT_EQ(At(canvas, 11, 5), row.bottomRight) << "right, pressed " << row.pressed;
        EXPECT_EQ(At(canvas, 6, 8), row.bottomRight) << "bottom, pressed " << row.pressed;
        EXPECT_EQ(canvas.Alpha(6, 5), 0) << "inside, pressed " << row.pressed;
        EXPECT_EQ(canvas.Alpha(13, 5), 0) << "outside, pressed " << row.pressed;
    }
}

// The shipped artwork

// Points the theme at the program's own resources while it lives.
class ShippedArtworkTest : public ThemeTest {
protected:
    void SetUp() override
    {
        // Set before any theme can be made. The last argument lets it replace a value that is
        // already in the environment.
        setenv("VORN_RESOURCES_DIR", VORN_SOURCE_DIR "/share/vorn", 1);
        ThemeTest::SetUp();
    }
    void TearDown() override
    {
        // The order mirrors SetUp: the theme goes first, while the variable still points at the
        // artwork it was using.
        ThemeTest::TearDown();
        unsetenv("VORN_RESOURCES_DIR");
    }
};

TEST_F(ShippedArtworkTest, EveryPictureImageAndIconOfTheThemeIsShippedAndFitsItsButtons)
{
    const DJTheme* theme = DJTheme::GetInstance();
    for (int label = 0; label < DJTheme::kPictureCount; ++label) {
        const LGuiImage& picture = theme->GetPictureImage(label);
        ASSERT_FALSE(picture.IsEmpty()) << "G" << label;
        // Pictures may be at most 24 pixels each way. The narrowest buttons in the sheets below
        // are 16 wide, so this is a general upper limit and does not prove a fit for a particular
        // button.
        EXPECT_LE(picture.GetWidth(), 24) << "G" << label;
        EXPECT_LE(picture.GetHeight(), 24) << "G" << label;
    }
    for (int label = 0; label < DJTheme::kImageCount; ++label) {
        ASSERT_FALSE(theme->GetImage(label).IsEmpty()) << "I" << label;
        EXPECT_LE(theme->GetImage(label).GetWidth(), 28) << "I" << label;
    }
    for (int label = 0; label < DJTheme::kIconCount; ++label)
        EXPECT_FALSE(theme->GetIcon(label).IsEmpty()) << "K" << label;
    // The bar marks are drawn into a 7 x 7 box.
    EXPECT_EQ(theme->GetImage(0).GetWidth(), 7);
    EXPECT_EQ(theme->GetImage(1).GetHeight(), 7);
    // The set cue point is the one BMP: opaque, in the up face's grey at its edge.
    const LImageBuffer& cue = theme->GetPicture(DJTheme::kBMPPicture);
    // Fatal on failure, because the canvas below takes its size from this buffer.
    ASSERT_TRUE(cue.IsValid());
    TestCanvas canvas(cue.GetWidth(), cue.GetHeight());
    theme->GetPictureImage(DJTheme::kBMPPicture).Draw(canvas.Context(), 0, 0, cue.GetWidth(), cue.GetHeight());
    // A 24-bit BMP has no transparency, so its background must equal the up face, grey 191, that a
    // set cue point is drawn on. Any other value would show as a rectangle around the picture.
    EXPECT_EQ(At(canvas, 0, 0), kB6);
    EXPECT_EQ(canvas.Alpha(cue.GetWidth() / 2, cue.GetHeight() / 2), 255);
}

TEST_F(ShippedArtworkTest, TheArtworkWriterMakesEveryFileThatIsShipped)
{
    TempResources fresh;
    ASSERT_TRUE(LGuiArtwork::Write(fresh.Path("")));
    // The variable set in SetUp names the folder above this one, while the writer is given the
    // folder that holds png, bmp and icns directly. That is why resources appears here and not
    // there.
    const std::string shipped = VORN_SOURCE_DIR "/share/vorn/resources/";
    for (int id : LGuiArtwork::MixingSurfacePictures()) {
        const std::string file =
            id == LGuiArtwork::kBMPPicture ? "bmp/" + std::to_string(id) + ".bmp" : "png/" + std::to_string(id) + ".png";
        // Asks whether the file is there; the contents are not compared. The writer's output and
        // the shipped folder are checked separately, so the message tells which of them lacks the
        // file.
        EXPECT_EQ(access(fresh.Path(file).c_str(), F_OK), 0) << file;
        EXPECT_EQ(access((shipped + file).c_str(), F_OK), 0) << "not shipped: " << file;
    }
    for (int id : LGuiArtwork::MixingSurfaceIcons())
        for (int size : LGuiArtwork::kIconSizes) {
            const std::string file = "icns/" + std::to_string(id) + "-" + std::to_string(size) + ".png";
            EXPECT_EQ(access((shipped + file).c_str(), F_OK), 0) << "not shipped: " << file;
        }
    // Every number the theme and the panels load is in the set.
    std::vector<int> wanted = {348, 349, 350, 351, 374, 375};
    wanted.insert(wanted.end(), std::begin(DJTheme::kImageResources), std::end(DJTheme::kImageResources));
    wanted.insert(wanted.end(), std::begin(DJTheme::kPictureResources), std::end(DJTheme::kPictureResources));
    // The search takes its begin and end from separate calls, which works only while those calls
    // refer to the same stored list. Returning a new vector each time would make the comparison
    // meaningless.
    for (int id : wanted)
        EXPECT_NE(std::find(LGuiArtwork::MixingSurfacePictures().begin(), LGuiArtwork::MixingSurfacePictures().end(),
                            id),
                  LGuiArtwork::MixingSurfacePictures().end())
            << id;
    for (int id : {372, 373, 378, 379, 380})
        EXPECT_NE(std::find(LGuiArtwork::MixingSurfaceIcons().begin(), LGuiArtwork::MixingSurfaceIcons().end(), id),
                  LGuiArtwork::MixingSurfaceIcons().end())
            << id;
}

// One sheet of every theme button in every state, each at a deck-panel size,
// and one of the rest of the set on the console's background.
TEST_F(ShippedArtworkTest, SheetsOfEveryButtonStateAndPicture)
{
    using Paint = std::function<void(const DJTheme&, LPaintContext&)>;
    struct Button {
        int width, height;
        Paint paint;
    };
    // Takes picture labels, not resource numbers. The captures are by value because the returned
    // function is called long after this call has ended.
    const auto upDown = [](int up, int down, bool isDown) {
        return Paint([=](const DJTheme& t, LPaintContext& c) {
            t.DrawPNGButtonUpDown(c, isDown, t.GetPictureImage(up), t.GetPictureImage(down));
        });
    };
    // One inner list is one row of the sheet, and the two numbers are the button's width and
    // height. A height above 34 would overlap the second copy below it, as the row height is built
    // on 34.
    const std::vector<std::vector<Button>> rows = {
        {{54, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, true, true, false); }},
         {54, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, false, true, false); }},
         {54, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPlayButton(c, false, true, true); }},
         {54, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPauseButton(c, true); }},
         {54, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawDeckPauseButton(c, false); }},
         {36, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, true, true); }},
         {36, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, true, false); }},
         {36, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawHeadPhonesButton(c, false, false); }},
         {18, 34, upDown(8, 9, false)},
         {18, 34, upDown(8, 9, true)},
         {18, 34, upDown(22, 23, false)},
         {18, 34, upDown(22, 23, true)},
         {18, 34, upDown(20, 21, false)},
         {18, 34, upDown(20, 21, true)}},
        {{40, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, false, "Sync", false); }},
         {40, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, true, "Sync", false); }},
         {40, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, false, "Pitch", true); }},
         {40, 34, [](const DJTheme& t, LPaintContext& c) { t.DrawPlayControlTextButton(c, true, "Pitch", true); }},
         {31, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, true, false); }},
         {31, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, false, false); }},
         {16, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, true, true); }},
         {16, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawCuePointButton(c, false, true); }},
         {16, 16, [](const DJTheme& t, LPaintContext& c) { t.DrawCueClearButton(c); }},
         {31, 22, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, false, false); }},
         {31, 22, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, true, false); }},
         {16, 16, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, false, true); }},
         {16, 16, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatLoopButton(c, true, true); }},
         {40, 26, [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, false, "1/4", "A"); }},
         {40, 26, [](const DJTheme& t, LPaintContext& c) { t.DrawLoopButton(c, true, "1/4", "A"); }}},
        {{28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawMicrophoneButton(c, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawMicrophoneButton(c, true); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, false, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, true, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawSafemodeButton(c, true, true); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawRecordingButton(c, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawRecordingButton(c, true); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawAutoplayButton(c, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawAutoplayButton(c, true); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawShuffleButton(c, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawShuffleButton(c, true); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatStateButton(c, false); }},
         {28, 21, [](const DJTheme& t, LPaintContext& c) { t.DrawBeatStateButton(c, true); }},
         {24, 20, upDown(27, 28, false)},
         {24, 20, upDown(27, 28, true)},
         {24, 20, upDown(29, 30, false)},
         {24, 20, upDown(29, 30, true)},
         {16, 16, upDown(18, 19, false)},
         {16, 16, upDown(18, 19, true)}},
        {{24, 20, upDown(3, 5, false)},
         {24, 20, upDown(3, 5, true)},
         {24, 20, upDown(31, 32, false)},
         {24, 20, upDown(31, 32, true)},
         {24, 20, upDown(10, 11, false)},
         {24, 20, upDown(10, 11, true)},
         {24, 20, upDown(12, 13, false)},
         {24, 20, upDown(12, 13, true)},
         {24, 20, upDown(14, 15, false)},
         {24, 20, upDown(14, 15, true)},
         {24, 20, upDown(7, 7, false)},
         {90, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawBottomButton(c, "Add", false); }},
         {90, 24, [](const DJTheme& t, LPaintContext& c) { t.DrawBottomButton(c, "Remove", true); }}},
    };
    const DJTheme* theme = DJTheme::GetInstance();
    // Two copies of 34 and three gaps of 6 make 86 pixels, so the four rows need 4 * 86 + 6 = 350.
    constexpr int kGap = 6, kRowHeight = 2 * 34 + 3 * kGap;
    TestCanvas sheet(900, int(rows.size()) * kRowHeight + kGap);
    LPaintSurface::FillRect(sheet.Context(), theme->GetBrush(30), 0, 0, 900, int(rows.size()) * kRowHeight + kGap);
    int y = kGap;
    for (const auto& row : rows) {
        int x = kGap;
        for (const Button& b : row) {
            // Each button twice: as drawn, and with the pointer over it.
            for (int hot = 0; hot < 2; ++hot) {
                // The painters take no position or size and fill the context they get, so a button
                // is painted on a canvas of its own size and then copied to its place on the
                // sheet.
                TestCanvas button(b.width, b.height);
                b.paint(*theme, button.Context());
                if (hot)
                    theme->DrawButtonBorderHot(button.Context());
                // The plain copy goes at y and the one with the pointer frame 34 + 6 = 40 pixels
                // lower, in the same column.
                cairo_set_source_surface(sheet.cr, button.surface, x - 0.5, y + hot * (34 + kGap) - 0.5);
                cairo_paint(sheet.cr);
            }
            x += b.width + kGap;
        }
        // Catches a row that has outgrown the sheet, which would otherwise just be cut off. The
        // widest row today is the third: 19 buttons take 492 pixels and with the gaps x ends at
        // 612.
        ASSERT_LE(x, 900);
        y += kRowHeight;
    }
    // An empty result is treated as a failure to write the sheet.
    EXPECT_FALSE(WriteScreenshot("DJTheme-buttons", sheet.surface).empty());

    // The console's pictures and icons and the waveform's empty states.
    TestCanvas console(520, 230);
    LPaintSurface::FillRect(console.Context(), theme->GetBrush(30), 0, 0, 520, 230);
    int x = kGap;
    // The pictures come as an upper and a lower part: 348 stands over 350 and 349 over 351. The
    // lower part is drawn directly under the upper one with no gap, so a bad seam between them
    // would be visible.
    for (int pair : {0, 1}) {
        LImageBuffer first, second;
        ASSERT_NE(LImage::LoadResource(first, 348 + pair, LImage::kEncodingPNG), 0);
        ASSERT_NE(LImage::LoadResource(second, 350 + pair, LImage::kEncodingPNG), 0);
        LGuiImage a, b;
        ASSERT_TRUE(a.SetFromImageBuffer(first, false));
        ASSERT_TRUE(b.SetFromImageBuffer(second, false));
        a.Draw(console.Context(), x, 10, a.GetWidth(), a.GetHeight());
        b.Draw(console.Context(), x, 10 + a.GetHeight(), b.GetWidth(), b.GetHeight());
        x += a.GetWidth() + 20;
    }
    x = kGap;
    for (int id : {374, 375}) {
        LImageBuffer buffer;
        ASSERT_NE(LImage::LoadResource(buffer, id, LImage::kEncodingPNG), 0) << id;
        LGuiImage picture;
        ASSERT_TRUE(picture.SetFromImageBuffer(buffer, false));
        picture.Draw(console.Context(), x, 110, picture.GetWidth(), picture.GetHeight());
        x += picture.GetWidth() + 20;
    }
    x = kGap;
    for (int id : {372, 373, 378, 379, 380}) {
        const LGuiIcon icon(id);
        ASSERT_FALSE(icon.IsEmpty()) << id;
        icon.Draw(console.Context(), x, 195, 16, 16);
        // The small size at x and the large one at x + 22 end at x + 54, leaving 16 pixels before
        // the next icon. The fifth icon starts at 286 and ends at 340, clear of the bar marks at
        // 400.
        icon.Draw(console.Context(), x + 22, 190, 32, 32);
        x += 70;
    }
    for (int label : {0, 1})
        theme->GetImage(label).Draw(console.Context(), 400 + 12 * label, 195, 7, 7);
    EXPECT_FALSE(WriteScreenshot("DJTheme-console-artwork", console.surface).empty());
}

} // namespace
