/*
 * Pins down how an image buffer allocates, reuses, replaces and drops its pixel store, and how it
 * finds planes and screen rows in it. Creating a buffer sets the format and resets orientation and
 * resolution, so the tests set those two afterwards. Capacity and data addresses tell whether a
 * store was kept or replaced. The last group covers Clear, which fills rows from the top of the
 * screen and can be stopped by a job between rows; its results are read back through a pixel
 * iterator.
 */
#include "LImageBuffer.h"
#include "LImageBufferStoreHeap.h"
#include "LImageConstIterator.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool IsAligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Returns 0 both for a buffer without a store and for a store of another kind, since dynamic_cast
// yields null in either case. A nonzero result therefore also proves that the pixels are on the
// heap.
uint32_t HeapCapacity(const LImageBuffer& buffer)
{
    const auto* heap = dynamic_cast<const LImageBufferStoreHeap*>(buffer.GetStore());
    return heap ? heap->GetCapacity() : 0;
}

// Shared by the test of a new buffer and of a reset one, so both must agree on every property
// listed, including the store mode, which falls back to a single block.
void ExpectEmpty(const LImageBuffer& b)
{
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(b.GetStore(), nullptr);
    EXPECT_EQ(b.GetCode(), kPixelFormatNone);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetStride(), 0u);
    EXPECT_FALSE(b.IsBottomUp());
    EXPECT_EQ(b.GetFormat().resolutionX, 0);
    EXPECT_EQ(b.GetStoreMode(), kImageStoreModeBlock);
}

TEST(ImageBuffer, StartsEmptyAndResetsToEmpty)
{
    LImageBuffer b;
    ExpectEmpty(b);
    b.Create(kPixelFormatB8G8R8, 4, 4);
    // Orientation and resolution are moved off their defaults so that Reset has something to undo.
    b.SetBottomUp(true);
    b.SetResolution(2835, 2835);
    ASSERT_TRUE(b.IsValid());
    b.Reset();
    ExpectEmpty(b);
}

TEST(ImageBuffer, CreateGivesAlignedPixelsForTheNewFormat)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8, 5, 3);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetStride(), 16u);
    EXPECT_TRUE(IsAligned16(b.GetPlaneData(0)));
    // The stride is 15 bytes rounded up to 16, and 3 rows of 16 give exactly 48, with no spare
    // capacity.
    EXPECT_EQ(HeapCapacity(b), 48u);
    EXPECT_EQ(b.GetStore()->GetStoreID(), kImageStoreHeap);
}

TEST(ImageBuffer, CreateResetsOrientationAndResolution)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8, 5, 3);
    b.SetBottomUp(true);
    b.SetResolution(100, 200);
    b.Create(kPixelFormatB8G8R8, 5, 3);
    EXPECT_FALSE(b.IsBottomUp());
    EXPECT_EQ(b.GetFormat().resolutionX, 0);
    EXPECT_EQ(b.GetFormat().resolutionY, 0);
}

TEST(ImageBuffer, ReusesTheStoreFromHalfToFullCapacity)
{
    LImageBuffer b;
    b.Create(kPixelFormatI8, 1000, 1);
    const uint8_t* first = b.GetPlaneData(0);
    ASSERT_EQ(HeapCapacity(b), 1000u);

    b.Create(kPixelFormatI8, 600, 1);
    EXPECT_EQ(b.GetPlaneData(0), first);
    // 500 is exactly half of 1000, the smallest size that still keeps the old store.
    b.Create(kPixelFormatI8, 500, 1);
    EXPECT_EQ(b.GetPlaneData(0), first);
    EXPECT_EQ(HeapCapacity(b), 1000u);

    // Below half the capacity the store is replaced by one that fits. The capacity is checked
    // rather than the address, because a new allocation may land at the old address.
    b.Create(kPixelFormatI8, 400, 1);
    EXPECT_EQ(HeapCapacity(b), 400u);
    EXPECT_TRUE(IsAligned16(b.GetPlaneData(0)));

    b.Create(kPixelFormatI8, 404, 1);
    EXPECT_EQ(HeapCapacity(b), 404u); // larger than the store: replaced
}

TEST(ImageBuffer, CreateIfChangedLeavesAnEqualBufferAlone)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8A8, 8, 2);
    b.SetBottomUp(true);
    b.SetResolution(72, 72);
    const uint8_t* data = b.GetPlaneData(0);

    // The same format and size must change nothing, not even the orientation and resolution that
    // Create would reset.
    b.CreateIfChanged(kPixelFormatB8G8R8A8, 8, 2);
    EXPECT_TRUE(b.IsBottomUp());
    EXPECT_EQ(b.GetFormat().resolutionX, 72);
    EXPECT_EQ(b.GetPlaneData(0), data);

    // One differing dimension is enough for a full Create, which shows in the cleared bottom-up
    // flag.
    b.CreateIfChanged(kPixelFormatB8G8R8A8, 8, 3);
    EXPECT_FALSE(b.IsBottomUp());
    EXPECT_EQ(b.GetHeight(), 3);
}

TEST(ImageBuffer, RefusesSizesOfFourGibibytesOrMoreButKeepsTheFormat)
{
    struct Case {
        pixelformat_t code;
        int32_t width;
        int32_t height;
    };
    // The first and last sizes, 2^32 and 2^34 bytes, would wrap to 0 in 32 bits. The planar one
    // has 0x7FFFFFFF luma bytes and two chroma planes of 2^30, together 0xFFFFFFFF, so the largest
    // 32-bit value is refused too.
    const Case cases[] = {
        {kPixelFormatB8G8R8A8, 16384, 65536}, // exactly 2^32 bytes
        {kPixelFormatYUV420P, 1, 0x7FFFFFFF}, // exactly 0xFFFFFFFF bytes
        {kPixelFormatB8G8R8A8, 65536, 65536},
    };
    for (const Case& c : cases) {
        LImageBuffer b;
        // Starts from a valid buffer, so the refusal must also drop the store that was there.
        b.Create(kPixelFormatI8, 16, 16);
        b.Create(c.code, c.width, c.height);
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(b.GetStore(), nullptr);
        EXPECT_EQ(b.GetCode(), c.code);
        EXPECT_EQ(b.GetWidth(), c.width);
    }
}

TEST(ImageBuffer, SizesWithoutPixelsLeaveTheBufferEmpty)
{
    struct Case {
        pixelformat_t code;
        int32_t width;
        int32_t height;
    };
    // Covers zero and negative sides as well as codes that give no pixels. In the last case
    // 0x40000001 * 4 is 2^32 + 4, which would wrap to a stride of 4 and pass for a tiny image.
    const Case cases[] = {
        {kPixelFormatYUV420P, 0, 4}, {kPixelFormatYUVJ420P, 4, 0}, {kPixelFormatB8G8R8, 0, 4},
        {kPixelFormatB8G8R8, -4, 4}, {kPixelFormatB8G8R8, 4, -4}, {11, 4, 4},
        {kPixelFormatNone, 4, 4},    {kPixelFormatB8G8R8A8, 0x40000001, 2}, // stride would wrap
    };
    for (const Case& c : cases) {
        LImageBuffer b;
        b.Create(c.code, c.width, c.height);
        EXPECT_FALSE(b.IsValid()) << c.code << " " << c.width << "x" << c.height;
        EXPECT_EQ(b.GetPlaneData(0), nullptr);
    }
}

TEST(ImageBuffer, PlanesOfOneBlockFollowEachOther)
{
    LImageBuffer b;
    b.Create(kPixelFormatYUV420P, 5, 3);
    ASSERT_TRUE(b.IsValid());
    const uint8_t* y = b.GetPlaneData(0);
    // The luma plane is 5 * 3 = 15 bytes. Chroma sides are halved and rounded up, so each chroma
    // plane is 3 by 2, or 6 bytes.
    EXPECT_EQ(b.GetPlaneData(1), y + 15);
    EXPECT_EQ(b.GetPlaneData(2), y + 15 + 2 * 3);
    EXPECT_EQ(b.GetPlaneData(3), nullptr);

    LImageBuffer empty;
    EXPECT_EQ(empty.GetPlaneData(0), nullptr);
}

// A frame store that hands out plane pointers, as a video decoder's does.
class PlanePointerStore : public LImageBufferStore {
public:
    // The data pointer holds the address of the pointer array, not of pixels, so this store makes
    // sense only in plane-pointer mode. The array and the flag belong to the caller and must
    // outlive the store.
    PlanePointerStore(uint8_t** planes, bool* destroyed)
        : pDestroyed(destroyed)
    {
        pData = reinterpret_cast<uint8_t*>(planes);
    }
    // Reports the destruction through the caller's flag, which is how the test sees when the
    // buffer lets go of the store.
    ~PlanePointerStore() override { *pDestroyed = true; }
    int32_t GetStoreID() const override { return kImageStoreVideoFrame; }

private:
    bool* pDestroyed;
};

TEST(ImageBuffer, PlanePointerStoresAreReadThroughTheirPointersAndReplacedOnCreate)
{
    uint8_t y[16], u[4], v[4];
    uint8_t* planes[3] = {y, u, v};
    // Declared before the buffer, so it still exists whenever the store's destructor writes to it.
    bool destroyed = false;
    LImageFormat format;
    format.code = kPixelFormatYUV420P;
    format.width = 4;
    format.height = 4;
    format.SetDefaultAlignment();

    LImageBuffer b;
    b.AdoptStore(std::make_unique<PlanePointerStore>(planes, &destroyed), kImageStoreModePlanePointers, format);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetPlaneData(0), y);
    EXPECT_EQ(b.GetPlaneData(1), u);
    EXPECT_EQ(b.GetPlaneData(2), v);

    // Format and size equal those of the adopted store, yet it is not reused: Create destroys it
    // and switches to a heap block.
    b.Create(kPixelFormatYUV420P, 4, 4);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(b.GetStoreMode(), kImageStoreModeBlock);
    EXPECT_EQ(b.GetStore()->GetStoreID(), kImageStoreHeap);
}

TEST(ImageBuffer, ScreenRowsHonourTheBottomUpFlag)
{
    LImageBuffer b;
    b.Create(kPixelFormatI8, 4, 3);
    const uint8_t* data = b.GetPlaneData(0);
    EXPECT_EQ(b.GetScreenRow(0), data);
    b.SetBottomUp(true);
    // With a stride of 4, the top screen row of a bottom-up buffer is memory row 2, at offset 8.
    // Rows outside 0 to 2 give null.
    EXPECT_EQ(b.GetScreenRow(0), data + 8);
    EXPECT_EQ(b.GetScreenRow(2), data);
    EXPECT_EQ(b.GetScreenRow(3), nullptr);
    EXPECT_EQ(b.GetScreenRow(-1), nullptr);
}

// Clear

constexpr LPixelColour kColour = LPixelColour::FromARGB(0x80112233);

// Reads one screen row at a time through an iterator over a rectangle one pixel high. A row counts
// only if every pixel matches, so a partly filled row is not counted.
int CountRowsOfColour(const LImageBuffer& b, uint32_t argb)
{
    int rows = 0;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        bool all = true;
        for (LImageConstIterator it(b, 0, y, b.GetWidth(), 1, kScanRowsTopDown); it.IsOnPixel(); ++it)
            all = all && it.Read().ToARGB() == argb;
        rows += all ? 1 : 0;
    }
    return rows;
}

TEST(ImageBufferClear, FillsEveryPixelOfBothOrientations)
{
    for (bool bottomUp : {false, true}) {
        LImageBuffer b;
        b.Create(kPixelFormatB8G8R8, 5, 3);
        std::memset(b.GetPlaneData(0), 0x5A, b.GetFormat().CalculateBufferSize());
        b.SetBottomUp(bottomUp);
        EXPECT_EQ(b.Clear(kColour), kProcessDone);
        // The 24-bit format stores no alpha, so the colour's 0x80 reads back as 0xFF.
        EXPECT_EQ(CountRowsOfColour(b, 0xFF112233), 3) << bottomUp;
    }
}

TEST(ImageBufferClear, AOneRowBufferGetsTheColourWithoutStopTests)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8A8, 3, 1);
    // The same job setup stops Clear after one row in the next test. Here no stop test is made,
    // because there is no second row to make it before.
    RecordingJob job(1);
    EXPECT_EQ(b.Clear(job, kColour), kProcessDone);
    EXPECT_EQ(job.iStopTests, 0);
    EXPECT_EQ(CountRowsOfColour(b, kColour.ToARGB()), 1);
}

TEST(ImageBufferClear, AStopBeforeTheSecondRowLeavesOnlyTheTopRow)
{
    for (bool bottomUp : {false, true}) {
        LImageBuffer b;
        b.Create(kPixelFormatB8G8R8A8, 3, 3);
        // Zeroed pixels differ from the colour, so only rows that Clear has written are counted.
        std::memset(b.GetPlaneData(0), 0, b.GetFormat().CalculateBufferSize());
        b.SetBottomUp(bottomUp);
        RecordingJob job(1);
        EXPECT_EQ(b.Clear(job, kColour), kProcessStopped);
        EXPECT_EQ(CountRowsOfColour(b, kColour.ToARGB()), 1);
        // The one filled row must be the top one on screen, which in a bottom-up buffer is the
        // last in memory.
        LImageConstIterator top(b, kScanRowsTopDown);
        EXPECT_EQ(top.Read().ToARGB(), kColour.ToARGB()) << bottomUp;
    }
}

TEST(ImageBufferClear, LeavesFormatsWithoutAPixelWriterAlone)
{
    for (pixelformat_t code : {kPixelFormatYUYV422, kPixelFormatYUV420P, kPixelFormatYUVJ420P, kPixelFormat4Bit}) {
        LImageBuffer b;
        b.Create(code, 4, 4);
        // Makes sure that the format, not a missing store, is what keeps Clear from writing.
        ASSERT_TRUE(b.IsValid());
        const uint32_t size = b.GetFormat().CalculateBufferSize();
        std::memset(b.GetPlaneData(0), 0x77, size);
        // A format that cannot be written still counts as done, so the result does not tell a
        // caller whether pixels changed.
        EXPECT_EQ(b.Clear(kColour), kProcessDone);
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(b.GetPlaneData(0)[i], 0x77) << code;
    }
}

TEST(ImageBufferClear, DoesNothingToAnInvalidBuffer)
{
    LImageBuffer b;
    RecordingJob job;
    EXPECT_EQ(b.Clear(job, kColour), kProcessDone);
    EXPECT_EQ(job.iStopTests, 0);
}

} // namespace
