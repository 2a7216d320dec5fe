#include "DJTheme.h"
#include "PinnedFonts.h"
#include "TempResources.h"
#include "TestCanvas.h"

#include <gtest/gtest.h>

namespace {

struct RGB {
    int r, g, b;
};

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
    return {c.red >> 8, c.green >> 8, c.blue >> 8};
}

RGB At(TestCanvas& canvas, int x, int y)
{
    return {canvas.Red(x, y), canvas.Green(x, y), canvas.Blue(x, y)};
}

// Every test starts from no theme and leaves none behind.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { DJTheme::DestroyInstance(); }
    void TearDown() override { DJTheme::DestroyInstance(); }
};

TEST_F(ThemeTest, ColoursThatPanelsReadHoldTheirValuesWithTheLowByteZero)
{
    struct Row {
        int label;
        RGB rgb;
    };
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
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckA)), (RGB{148, 210, 255}));
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckB)), (RGB{243, 250, 36}));
    EXPECT_EQ(Of(theme->GetDeckColour(kDeckNone)), (RGB{0, 0, 0}));
}

TEST_F(ThemeTest, OneInstanceSharedByUsersUntilDestroyed)
{
    ASSERT_EQ(DJTheme::pTheme, nullptr);
    DJThemeUser first;
    ASSERT_NE(first.pTheme, nullptr);
    EXPECT_EQ(DJTheme::pTheme, first.pTheme);
    DJThemeUser second;
    EXPECT_EQ(second.pTheme, first.pTheme);
    EXPECT_EQ(DJTheme::GetInstance(), first.pTheme);

    DJTheme::DestroyInstance();
    EXPECT_EQ(DJTheme::pTheme, nullptr);
    DJTheme::DestroyInstance(); // nothing to destroy: harmless
    EXPECT_NE(DJTheme::GetInstance(), nullptr);
}

TEST_F(ThemeTest, MissingResourcesLeaveEmptyPicturesButFacesAndBordersStillDraw)
{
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

    TestCanvas canvas(40, 30);
    theme->DrawDeckPlayButton(canvas.Context(), true, true, false);
    EXPECT_EQ(At(canvas, 20, 15), (RGB{150, 203, 182})); // B2
    EXPECT_EQ(At(canvas, 1, 1), (RGB{0, 128, 0}));       // P3
}

} // namespace
