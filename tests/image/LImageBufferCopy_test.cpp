/*
 * Checks that a copy between two image buffers happens just when format and size agree, and that
 * the result looks the same on screen even if one buffer stores its rows bottom-up. The copy tests
 * fill the source through FillPattern, run LImageBufferCopy and compare raw bytes, so a row taken
 * from the wrong place shows up as a mismatch. A parameterised test then feeds sizes to
 * LInscribeRect and compares the fitted width and height.
 */
#include "LImageBuffer.h"
#include "LImageBufferCopy.h"
#include "LInscribeRect.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills every byte of the buffer's block with a pattern that differs per byte.
void FillPattern(LImageBuffer& b, uint8_t seed)
{
    // Writing through plane 0 for the full buffer size also covers row padding and, in planar
    // formats, the chroma planes behind the luma.
    uint8_t* p = b.GetPlaneData(0);
    const uint32_t size = b.GetFormat().CalculateBufferSize();
    for (uint32_t i = 0; i < size; ++i)
        p[i] = uint8_t(seed + i * 7);
}

TEST(ImageBufferCopy, LeavesTheDestinationAloneWhenFormatOrSizeDiffer)
{
    LImageBuffer source;
    source.Create(kPixelFormatB8G8R8, 4, 4);
    FillPattern(source, 1);
    struct Case {
        pixelformat_t code;
        int32_t width, height;
    };
    // Each case breaks one condition: the format, then the width, then the height. No byte of the
    // source pattern is 0, so even a partial copy would show in the zeroed destination.
    for (const Case& c : {Case{kPixelFormatB8G8R8A8, 4, 4}, Case{kPixelFormatB8G8R8, 5, 4}, Case{kPixelFormatB8G8R8, 4, 3}}) {
        LImageBuffer destination;
        destination.Create(c.code, c.width, c.height);
        std::memset(destination.GetPlaneData(0), 0, destination.GetFormat().CalculateBufferSize());
        LImageBufferCopy(destination, source);
        const uint8_t* p = destination.GetPlaneData(0);
        for (uint32_t i = 0; i < destination.GetFormat().CalculateBufferSize(); ++i)
            ASSERT_EQ(p[i], 0);
    }
}

TEST(ImageBufferCopy, CopiesTheWholeBlockWhenLayoutsMatch)
{
    LImageBuffer source, destination;
    source.Create(kPixelFormatB8G8R8, 5, 3);
    destination.Create(kPixelFormatB8G8R8, 5, 3);
    FillPattern(source, 3);
    LImageBufferCopy(destination, source);
    // Five 3-byte pixels take 15 bytes, padded to a stride of 16, and 3 rows make 48.
    EXPECT_EQ(std::memcmp(destination.GetPlaneData(0), source.GetPlaneData(0), 48), 0); // padding included
}

TEST(ImageBufferCopy, FlipsBottomUpRowsSoBothLookAlikeOnScreen)
{
    LImageBuffer source, destination;
    source.Create(kPixelFormatB8G8R8, 5, 3);
    // The flag must be set after Create, which resets the orientation to top-down.
    source.SetBottomUp(true);
    FillPattern(source, 5);
    destination.Create(kPixelFormatB8G8R8, 5, 3);
    LImageBufferCopy(destination, source);
    for (int32_t row = 0; row < 3; ++row) {
        // Compares 15 bytes, not 16, because the padding byte is not part of the picture.
        EXPECT_EQ(std::memcmp(destination.GetScreenRow(row), source.GetScreenRow(row), 15), 0) << row;
        // Memory row 0 of the top-down copy is the source's last memory row.
        EXPECT_EQ(std::memcmp(destination.GetPlaneData(0) + row * 16, source.GetPlaneData(0) + (2 - row) * 16, 15), 0);
    }
}

TEST(ImageBufferCopy, CopiesPlanarLumaByScreenRowsAndChromaAsStored)
{
    LImageBuffer source, destination;
    source.Create(kPixelFormatYUV420P, 5, 3);
    FillPattern(source, 9);
    source.SetBottomUp(true);
    destination.Create(kPixelFormatYUV420P, 5, 3);
    LImageBufferCopy(destination, source);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(std::memcmp(destination.GetScreenRow(row), source.GetScreenRow(row), 5), 0) << row;
    // Each chroma plane is 3 by 2 bytes. These are compared in memory order although the two
    // buffers differ in orientation, so only the luma rows are flipped.
    for (int plane : {1, 2})
        EXPECT_EQ(std::memcmp(destination.GetPlaneData(plane), source.GetPlaneData(plane), 6), 0) << plane;
}

TEST(ImageBufferCopy, IgnoresItselfAndBuffersWithoutPixels)
{
    LImageBuffer b, empty;
    b.Create(kPixelFormatB8G8R8A8, 2, 2);
    FillPattern(b, 1);
    LImageBufferCopy(b, b);
    LImageBufferCopy(b, empty);
    LImageBufferCopy(empty, b);
    // Byte 1 of the pattern with seed 1 is 1 + 1 * 7 = 8, so neither the self-copy nor the empty
    // source changed it.
    EXPECT_EQ(b.GetPlaneData(0)[1], 8);
    EXPECT_FALSE(empty.IsValid());
}

struct InscribeCase {
    int32_t sourceWidth, sourceHeight, boxWidth, boxHeight, width, height;
};

class InscribeRect : public testing::TestWithParam<InscribeCase> {};

TEST_P(InscribeRect, FitsTheSourceAspectIntoTheBox)
{
    const InscribeCase& c = GetParam();
    // Starting from -1 proves that both outputs are written, also when the answer is 0.
    int32_t width = -1, height = -1;
    LInscribeRect(c.sourceWidth, c.sourceHeight, c.boxWidth, c.boxHeight, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
}

// The tighter side fills the box and the other is scaled: 1080 * 400 / 1920 = 225. A side that
// would round down to 0 becomes 1, but an empty source or box gives 0 by 0.
INSTANTIATE_TEST_SUITE_P(Sizes, InscribeRect,
                         testing::Values(InscribeCase{1920, 1080, 400, 400, 400, 225},
                                         InscribeCase{100, 400, 300, 300, 75, 300},
                                         InscribeCase{1, 1000, 10, 10, 1, 10}, // width raised from 0
                                         InscribeCase{1000, 1, 10, 10, 10, 1},
                                         InscribeCase{400, 400, 400, 400, 400, 400},
                                         InscribeCase{0, 100, 10, 10, 0, 0}, InscribeCase{100, 100, 10, 0, 0, 0}));

} // namespace
