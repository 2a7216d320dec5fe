// Video nodes: handles that never hold nothing, error nodes that are
// harmless to use, processing sources that report their own code before the
// inner one and follow its position, chains torn down from the outside in,
// frame validity, and subtitle lists that free what they own.
#include "LVideoProcessSourceBase.h"
#include "LVideoSinkBase.h"
#include "LVideoSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A source of numbered frames 40 ms apart, in any format; logs its
// destruction.
class CountingSource : public LVideoSourceBase {
public:
    // Without a format the source delivers 4 x 2 BGRA. A format given by the caller is kept as it
    // is, even with a broken stride, which the chroma stride test relies on. The log may be null.
    CountingSource(std::vector<std::string>* log, std::string name, int frames, LImageFormat image = {})
        : pLog(log), mName(std::move(name)), iFrames(frames)
    {
        if (image.code == kPixelFormatNone) {
            image.code = kPixelFormatB8G8R8A8;
            image.width = 4;
            image.height = 2;
            image.SetDefaultAlignment();
        }
        mFormat.image = image;
    }
    ~CountingSource() override
    {
        if (pLog)
            pLog->push_back(mName);
    }
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        // At the end the frame and the position are left alone, so the position goes on naming the
        // last frame delivered.
        if (iNext >= iFrames)
            return false;
        const LImageFormat& f = mFormat.image;
        frame.image.Create(f.code, f.width, f.height);
        // Create works out strides of its own and would repair the broken format, so the format is
        // put in again together with a store.
        if (LPixelFormatIsPlanar(f.code) && f.strideV == 0) // a format that breaks the rules
            frame.image.AdoptStore(std::make_unique<LImageBufferStore>(), kImageStoreModeBlock, f);
        frame.timeMs = iPosition = iNext * 40;
        ++iNext;
        return true;
    }
    bool Seek(int ms) override
    {
        // Only the next frame changes: 40 gives frame 1, and 79 is rounded down to frame 1 too.
        // The position keeps its old value until that frame is read.
        iNext = ms / 40;
        return true;
    }
    bool IsEnd() override { return iNext >= iFrames; }

private:
    std::vector<std::string>* pLog;
    std::string mName;
    int iFrames;
    int iNext = 0;
};

// Changes nothing in the frames, so whatever the tests see beyond the inner source comes from the
// base class.
class PassThrough : public LVideoProcessSourceBase {
public:
    PassThrough(const LVideoSource& inner, std::vector<std::string>* log = nullptr, std::string name = {})
        : LVideoProcessSourceBase(inner), pLog(log), mName(std::move(name))
    {
    }
    ~PassThrough() override
    {
        if (pLog)
            pLog->push_back(mName);
    }
    void SetOwnCode(uint8_t code) { iErrorCode = code; }

private:
    std::vector<std::string>* pLog;
    std::string mName;
};

// Tells of its destruction through a flag owned by the test, which has to outlive the node.
struct Probe : LVideoSinkError {
    explicit Probe(bool* destroyed) : pDestroyed(destroyed) { }
    ~Probe() override { *pDestroyed = true; }
    bool* pDestroyed;
};

// An empty handle can always be used through its arrow: it owns an error node, with code 1 for a
// source and 2 for a sink. The count of 1 shows that the node is not shared with other handles.
// Closing an empty sink leaves such a node in place.
TEST(VideoHandles, EmptyHandlesHoldErrorNodesWithTheirCodes)
{
    LVideoSource source;
    EXPECT_TRUE(source.Error());
    EXPECT_EQ(source.GetErrorCode(), 1);
    EXPECT_EQ(source->GetRefCount(), 1);

    LVideoSink sink;
    EXPECT_TRUE(sink.Error());
    EXPECT_EQ(sink.GetErrorCode(), 2);
    LVideoFrame frame;
    EXPECT_FALSE(sink->WriteFrame(frame));
    sink.Close();
    EXPECT_EQ(sink.GetErrorCode(), 2);
}

TEST(VideoHandles, CloseDestroysAnUnsharedSinkAndKeepsASharedOne)
{
    bool destroyed = false;
    LVideoSink sink(new Probe(&destroyed));
    {
        LVideoSink other = sink;
        // Close gives up this handle's reference only. The node lives on through the other handle
        // and is destroyed when that one leaves the block.
        sink.Close();
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(other->GetRefCount(), 1);
    }
    EXPECT_TRUE(destroyed);

    destroyed = false;
    LVideoSink single(new Probe(&destroyed));
    single.Close();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(single.GetErrorCode(), 2);
}

TEST(VideoHandles, SelfAssignmentKeepsTheNode)
{
    std::vector<std::string> log;
    LVideoSource source(new CountingSource(&log, "only", 1));
    const LVideoSource& same = source;
    // The node has a single reference. An assignment that released the old node before taking the
    // new one would destroy it here, and the log would show its name.
    source = same;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(source->GetRefCount(), 1);
}

// Refusals are the rule, with two exceptions: IsEnd answers true, so a loop that reads to the end
// stops at once, and StartCapture answers true.
TEST(VideoErrorSource, EveryOperationIsHarmless)
{
    LVideoSource source;
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    EXPECT_FALSE(source->ReadFrame(job, frame, 10));
    EXPECT_FALSE(source->Seek(1000));
    EXPECT_TRUE(source->IsEnd());
    EXPECT_EQ(source->GetPosition(), 0);
    EXPECT_TRUE(source->StartCapture(LSyncClockBase()));
    EXPECT_FALSE(source->ControlMessage(1, nullptr));
    EXPECT_EQ(source->GetFormat().GetCode(), kPixelFormatNone);
    EXPECT_EQ(source->GetFormat().frameRate, 30.0);
}

TEST(VideoProcessSource, ReportsItsOwnCodeBeforeTheInnerOne)
{
    // The raw pointer is kept only to set the code later; the handle owns the node.
    auto* node = new PassThrough(LVideoSource());
    LVideoSource outer(node);
    EXPECT_TRUE(outer.Error());
    EXPECT_EQ(outer.GetErrorCode(), 1);
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    EXPECT_FALSE(outer->ReadFrame(job, frame, 10));
    EXPECT_FALSE(outer->Seek(0));
    EXPECT_TRUE(outer->IsEnd());
    // A bare error source accepts StartCapture, but a processing node around it refuses.
    EXPECT_FALSE(outer->StartCapture(LSyncClockBase()));
    // Until now the code 1 came from the inner source. Once the node has a code of its own, that
    // one hides the inner code.
    node->SetOwnCode(kVideoErrorAllocation);
    EXPECT_EQ(outer.GetErrorCode(), 9);
}

TEST(VideoProcessSource, PositionFollowsTheInnerSourceAndSeekLeavesIt)
{
    LVideoSource inner(new CountingSource(nullptr, "inner", 3));
    LVideoSource outer(new PassThrough(inner));
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(outer->ReadFrame(job, frame, 10));
        EXPECT_EQ(outer->GetPosition(), i * 40);
        EXPECT_EQ(frame.timeMs, i * 40);
    }
    EXPECT_FALSE(outer->ReadFrame(job, frame, 10));
    EXPECT_EQ(outer->GetPosition(), 80);
    EXPECT_TRUE(outer->IsEnd());
    // The seek makes frame 1 the next one and clears the end, but the position stays at 80 until
    // the read below delivers the frame at 40.
    EXPECT_TRUE(outer->Seek(40));
    EXPECT_EQ(outer->GetPosition(), 80);
    EXPECT_FALSE(outer->IsEnd());
    ASSERT_TRUE(outer->ReadFrame(job, frame, 10));
    EXPECT_EQ(outer->GetPosition(), 40);
}

TEST(VideoProcessSource, CopiesTheInnerFormatAndLength)
{
    LImageFormat image;
    image.code = kPixelFormatYUV420P;
    image.width = 64;
    image.height = 48;
    image.SetDefaultAlignment();
    auto* inner = new CountingSource(nullptr, "inner", 1, image);
    LVideoSource outer(new PassThrough(LVideoSource(inner)));
    EXPECT_EQ(outer->GetFormat().GetCode(), kPixelFormatYUV420P);
    // In 4:2:0 the chroma planes have half the width: 64 pixels give a stride of 32.
    EXPECT_EQ(outer->GetFormat().image.strideU, 32u);
}

TEST(VideoProcessSource, AFrameWithoutAChromaStrideIsRefused)
{
    LImageFormat image;
    image.code = kPixelFormatYUV420P;
    image.width = 8;
    image.height = 8;
    image.SetDefaultAlignment();
    // Cleared only after the default alignment has filled it in. The inner source still reports a
    // successful read, so the refusal comes from the outer node.
    image.strideV = 0;
    LVideoSource outer(new PassThrough(LVideoSource(new CountingSource(nullptr, "inner", 2, image))));
    LProcessInterfaceVoid job;
    LVideoFrame frame;
    EXPECT_FALSE(outer->ReadFrame(job, frame, 10));
    EXPECT_EQ(outer->GetPosition(), 0);
}

TEST(VideoFrames, ValidityRule)
{
    struct Row {
        const char* name;
        pixelformat_t code;
        int width, height;
        bool withStore;
        bool valid;
    };
    const Row rows[] = {
        {"packed with a store", kPixelFormatB8G8R8A8, 4, 4, true, true},
        {"no store", kPixelFormatB8G8R8A8, 4, 4, false, false},
        {"planar with both chroma strides", kPixelFormatYUV420P, 4, 4, true, true},
        {"no code", kPixelFormatNone, 4, 4, true, false},
        {"no width", kPixelFormatB8G8R8A8, 0, 4, true, false},
        {"no height", kPixelFormatB8G8R8A8, 4, 0, true, false},
    };
    for (const Row& row : rows) {
        LVideoFrame frame;
        LImageFormat format;
        format.code = row.code;
        format.width = row.width;
        format.height = row.height;
        format.SetDefaultAlignment();
        // A width of zero gives a stride of zero, which could by itself make the frame invalid; 16
        // is the stride of four BGRA pixels.
        if (format.stride == 0)
            format.stride = 16; // the size alone must make it invalid
        std::unique_ptr<LImageBufferStore> store;
        if (row.withStore)
            store = std::make_unique<LImageBufferStore>();
        frame.image.AdoptStore(std::move(store), kImageStoreModeBlock, format);
        EXPECT_EQ(frame.IsValid(), row.valid) << row.name;
    }
}

TEST(VideoChains, TheLastHandleDestroysAChainOutermostFirst)
{
    std::vector<std::string> log;
    {
        LVideoSource inner(new CountingSource(&log, "inner", 1));
        LVideoSource middle(new PassThrough(inner, &log, "middle"));
        LVideoSource outer(new PassThrough(middle, &log, "outer"));
        // Replacing the two handles destroys nothing, because each node holds the one inside it.
        // When the outer handle goes, its destructor logs first, and only then does its base let
        // go of the next node.
        inner = LVideoSource();
        middle = LVideoSource();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string> {"outer", "middle", "inner"}));
}

TEST(SubtitleLists, ClearFreesClipsTextsAndImages)
{
    LList<LSubtitleClip> empty;
    empty.Clear();
    EXPECT_EQ(empty.GetCount(), 0u);

    LSubtitleContainer container;
    container.SetStreamCount(2);
    // Even clips go to stream 0 with a text only, odd ones to stream 1 with a text and an image,
    // so two clips land in each. The clip owns both allocations and the list owns the clip.
    for (int i = 0; i < 4; ++i) {
        auto* clip = new LSubtitleClip;
        clip->text = new char[8];
        std::strcpy(clip->text, "line");
        if (i % 2) {
            clip->hasImage = true;
            clip->image = new LImageBuffer;
            clip->image->Create(kPixelFormatB8G8R8A8, 16, 4);
        }
        container.GetStream(i % 2)->clips.Append(clip);
    }
    EXPECT_EQ(container.GetStream(0)->clips.GetCount(), 2u);
    container.Clear(); // ASan reports any clip, text or image left behind
    EXPECT_EQ(container.GetCount(), 0);
    // Clear removes the streams themselves, not just their clips, so asking for a stream gives
    // null afterwards.
    EXPECT_EQ(container.GetStream(0), nullptr);
}

} // namespace
