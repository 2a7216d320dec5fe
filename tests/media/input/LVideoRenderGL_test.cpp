// The OpenGL video render control on the real GTK with Mesa's OpenGL under
// Xvfb: the frame ring, the fitted picture with its bars, the texture upload,
// the proxy that has the control made on the main thread, and the control
// where OpenGL is missing.
#include "FreshTestProcess.h"
#include "LApplication.h"
#include "LGLContext.h"
#include "LGLTexture.h"
#include "LImageBufferStoreHeap.h"
#include "LInterWinMessageHandler.h"
#include "LThreadRunOnMainThread.h"
#include "LVideoRenderGLControl.h"
#include "LVideoRenderOpenGLControlHandler.h"
#include "support/ControlTestWindow.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The id under which the placeholder area is added to the window; a control opened with the same
// id takes that place.
constexpr int kPane = 1752;
// The pixel positions in the tests below are worked out for a view of 800 x 600 and have to be
// changed together with these sizes.
constexpr int kPaneX = 10, kPaneY = 10, kPaneWidth = 800, kPaneHeight = 600;

// The members follow the byte order of a BGRA pixel in memory.
struct Bgra {
    uint8_t b, g, r;
};
constexpr Bgra kRed { 0, 0, 255 }, kGreen { 0, 255, 0 }, kBlue { 255, 0, 0 }, kWhite { 255, 255, 255 };

LVideoFormat MakeFormat(int width, int height, LAspectRatio aspect = {})
{
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, width, height);
    format.aspect = aspect;
    return format;
}

void FillRect(LVideoFrame& frame, int x0, int y0, int x1, int y1, Bgra colour)
{
    // The right and bottom edges are exclusive. Rows are addressed as seen on screen, so the
    // rectangle lands in the right place in a bottom-up image too. Nothing is clipped: the caller
    // keeps the rectangle inside the picture.
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = frame.image.GetScreenRow(y);
        for (int x = x0; x < x1; ++x) {
            row[x * 4 + 0] = colour.b;
            row[x * 4 + 1] = colour.g;
            row[x * 4 + 2] = colour.r;
            row[x * 4 + 3] = 255;
        }
    }
}

// Red, green above blue, white.
void MakeQuadrants(LVideoFrame& frame, int width, int height, int32_t timeMs = 0)
{
    frame.image.Create(kPixelFormatB8G8R8A8, width, height);
    frame.timeMs = timeMs;
    // Four different colours, so a picture that is flipped, mirrored or has red and blue swapped
    // puts a wrong colour in at least one quarter.
    FillRect(frame, 0, 0, width / 2, height / 2, kRed);
    FillRect(frame, width / 2, 0, width, height / 2, kGreen);
    FillRect(frame, 0, height / 2, width / 2, height, kBlue);
    FillRect(frame, width / 2, height / 2, width, height, kWhite);
}

void MakeSolid(LVideoFrame& frame, int width, int height, Bgra colour, int32_t timeMs)
{
    frame.image.Create(kPixelFormatB8G8R8A8, width, height);
    frame.timeMs = timeMs;
    FillRect(frame, 0, 0, width, height, colour);
}

// A pixel of an RGB24 snapshot as B, G, R.
Bgra Probe(cairo_surface_t* surface, int x, int y)
{
    // An RGB24 surface keeps each pixel in a 32-bit word, whose lowest byte is blue; on a
    // little-endian machine that byte comes first. The point has to lie inside the surface.
    const uint8_t* p = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4;
    return { p[0], p[1], p[2] };
}

bool Near(Bgra a, Bgra b)
{
    // Each channel may be off by 8, so 247 still counts as 255. Scaling and blending on the way to
    // the screen may cost a few steps.
    auto close = [](int x, int y) { return std::abs(x - y) <= 8; };
    return close(a.b, b.b) && close(a.g, b.g) && close(a.r, b.r);
}

std::string Describe(Bgra c)
{
    return "B" + std::to_string(c.b) + " G" + std::to_string(c.g) + " R" + std::to_string(c.r);
}

// ---- Without a display ----

struct FitCase {
    const char* name;
    int formatWidth, formatHeight;
    LAspectRatio aspect;
    float controlWidth, controlHeight;
    float x, y, width, height;
};

TEST(VideoRenderFit, PicturesAreFittedWithBarsAndTheDisplayAspect)
{
    // Worked numbers: 1920 x 1080 in 800 x 600 is limited by the width, which gives a height of
    // 450 and bars of (600 - 450) / 2 = 75. PAL at 4:3 counts as 768 x 576, so a width of 600
    // again gives 450. 640 x 480 in 1000 x 480 keeps its size, with bars of (1000 - 640) / 2 =
    // 180.
    const FitCase cases[] = {
        { "1080p, no aspect, letterboxed", 1920, 1080, { 0, 0 }, 800, 600, 0, 75, 800, 450 },
        { "PAL 4:3 shown 768 wide", 720, 576, { 4, 3 }, 600, 600, 0, 75, 600, 450 },
        { "16:0 counts as unset", 1920, 1080, { 16, 0 }, 800, 600, 0, 75, 800, 450 },
        { "pillarboxed", 640, 480, { 0, 0 }, 1000, 480, 180, 0, 640, 480 },
        { "PAL 16:9 into 16:9", 720, 576, { 16, 9 }, 1024, 576, 0, 0, 1024, 576 },
        { "same ratio fills", 640, 480, { 0, 0 }, 320, 240, 0, 0, 320, 240 },
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so an output that is never written shows up.
        float x = -1, y = -1, width = -1, height = -1;
        LVideoRenderFrame::FitTextureToControl(c.controlWidth, c.controlHeight,
                                               MakeFormat(c.formatWidth, c.formatHeight, c.aspect), x, y, width,
                                               height);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

// The slot keeps the size it was set up with. A smaller frame is accepted, and the area to its
// right and below it is cleared, so that no pixels of an earlier frame remain.
TEST(VideoRenderSlot, ASmallerFrameFillsTheTopLeftAndZeroesTheRest)
{
    LVideoRenderFrame slot;
    ASSERT_TRUE(slot.InitFrame(MakeFormat(720, 576)));
    // A time of -1 marks a slot that has not been filled yet.
    EXPECT_EQ(slot.GetTimeMs(), -1);
    // Old pixels everywhere, so zeroing is seen.
    LVideoFrame old;
    MakeSolid(old, 720, 576, kGreen, 1);
    ASSERT_TRUE(slot.CopyFrom(old));

    LVideoFrame small;
    MakeSolid(small, 640, 480, kRed, 40);
    ASSERT_TRUE(slot.CopyFrom(small));
    EXPECT_EQ(slot.GetTimeMs(), 40);
    const LImageBuffer& image = slot.GetFrame().image;
    // All four bytes are compared: cleared pixels have an alpha of 0 as well, which tells them
    // from opaque black.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = image.GetScreenRow(y) + x * 4;
        return std::vector<int> { p[0], p[1], p[2], p[3] };
    };
    const std::vector<int> red { 0, 0, 255, 255 }, zero { 0, 0, 0, 0 };
    EXPECT_EQ(pixel(0, 0), red);
    EXPECT_EQ(pixel(639, 479), red);
    // The points lie on both sides of the frame's edges: column 639 is the last one copied and 640
    // the first one cleared, and likewise rows 479 and 480.
    EXPECT_EQ(pixel(640, 0), zero);
    EXPECT_EQ(pixel(719, 479), zero);
    EXPECT_EQ(pixel(0, 480), zero);
    EXPECT_EQ(pixel(719, 575), zero);
}

TEST(VideoRenderSlot, ABottomUpFrameIsCopiedUpright)
{
    LVideoRenderFrame slot;
    ASSERT_TRUE(slot.InitFrame(MakeFormat(8, 4)));
    LVideoFrame frame;
    MakeSolid(frame, 8, 4, kBlue, 5);
    // The flag only changes how the rows are counted. That does no harm here, since all rows still
    // have one colour; the red row has to be painted after it.
    frame.image.SetBottomUp(true);
    FillRect(frame, 0, 0, 8, 1, kRed); // the top row on screen, the last in memory
    ASSERT_TRUE(slot.CopyFrom(frame));
    // Byte 2 is red and byte 0 is blue. A copy in memory order would leave the blue row at the
    // top, where byte 2 is 0.
    EXPECT_EQ(slot.GetFrame().image.GetScreenRow(0)[2], 255);
    EXPECT_EQ(slot.GetFrame().image.GetScreenRow(3)[0], 255);
}

TEST(VideoRenderSlot, FramesOfAnotherPixelFormatAreRefusedAndTheSlotKept)
{
    LVideoRenderFrame slot;
    ASSERT_TRUE(slot.InitFrame(MakeFormat(16, 16)));
    LVideoFrame kept;
    MakeSolid(kept, 16, 16, kGreen, 7);
    ASSERT_TRUE(slot.CopyFrom(kept));
    // The last code has the same depth as the slot and differs only in byte order. The slot
    // refuses it all the same, whereas the texture upload further down takes both orders.
    for (pixelformat_t code : { kPixelFormatB8G8R8, kPixelFormatB5G6R5, kPixelFormatYUV420P, kPixelFormatR8G8B8A8 }) {
        SCOPED_TRACE(code);
        LVideoFrame other;
        other.image.Create(code, 16, 16);
        other.timeMs = 99;
        // The frame is valid in itself, so the refusal can only be due to its pixel format.
        ASSERT_TRUE(other.IsValid());
        EXPECT_FALSE(slot.CopyFrom(other));
        // A refused frame changes neither the time nor the pixels; the last row is looked at
        // because a partial copy from the top might not have reached the first check.
        EXPECT_EQ(slot.GetTimeMs(), 7);
        EXPECT_EQ(slot.GetFrame().image.GetScreenRow(15)[1], 255);
    }
    LVideoFrame empty;
    EXPECT_FALSE(slot.CopyFrom(empty));
}

// The side is the smallest power of two that holds the larger edge, so 513 x 2 needs 1024 while
// 512 x 512 stays at 512. An empty picture gives 0.
TEST(VideoRenderTexture, PowerOfTwoSidesHoldTheLargerEdge)
{
    const struct {
        int width, height;
        uint32_t side;
    } cases[] = { { 640, 480, 1024 }, { 512, 512, 512 }, { 1920, 1080, 2048 }, { 1, 1, 1 }, { 0, 0, 0 }, { 513, 2, 1024 } };
    for (const auto& c : cases)
        EXPECT_EQ(LGLTexturePowerOfTwoSide(c.width, c.height), c.side) << c.width << "x" << c.height;
}

// The version is taken from the first number in the text, behind an OpenGL ES prefix if there is
// one. The major number decides first: 1.9 is below 2.0 although 9 is more than 0. An empty or
// null text counts as too old.
TEST(VideoRenderTexture, VersionTextsAreComparedByMajorThenMinor)
{
    const struct {
        const char* text;
        bool atLeast20;
    } cases[] = { { "2.0", true },
                  { "3.1 Mesa 22.3.6", true },
                  { "1.9", false },
                  { "4.5 (Core Profile) Mesa 22.3.6", true },
                  { "OpenGL ES 3.2 Mesa 22.3.6", true },
                  { "OpenGL ES 1.1", false },
                  { "", false },
                  { nullptr, false } };
    for (const auto& c : cases)
        EXPECT_EQ(LOpenGLVersionTextIsAtLeast(c.text, 2, 0), c.atLeast20) << (c.text ? c.text : "(null)");
}

// The six mouse events map to the first six ids; -1 sends nothing.
struct FakeControl {
    // Provides what the template needs from its base, the virtual mouse handlers and the way to
    // send a message, so the mapping can be tested without a window.
    virtual ~FakeControl() = default;
    virtual void EvLButtonDown(int, int) { }
    virtual void EvLButtonUp(int, int) { }
    virtual void EvRButtonDown(int, int) { }
    virtual void EvRButtonUp(int, int) { }
    virtual void EvDoubleClick(int, int) { }
    virtual void EvMouseMove(int, int) { }
    void SendParentInterWinMessage(int id, long a, long b) { sent.push_back({ id, int(a), int(b) }); }
    std::vector<std::vector<int>> sent;
};

struct FakeRender : LVideoRenderTemplate<FakeControl> {
    explicit FakeRender(const LVideoDisplaySinkCallbackInterWins& ids) { mMessageIds = ids; }
    bool WriteFrame(const LVideoFrame&) override { return true; }
};

TEST(VideoRenderMouse, EachMouseEventSendsItsIdWithZeroArguments)
{
    LVideoDisplaySinkCallbackInterWins ids;
    // Five real ids and -1 for the move. The ids are all different, so two events that were mixed
    // up would show in the order of the messages.
    const int mine[] = { 5, 6, 7, 8, 9, -1 };
    std::copy(std::begin(mine), std::end(mine), ids.ids);
    ids.ids[6] = 77; // carried, never sent
    FakeRender render(ids);
    render.EvLButtonDown(12, 34);
    render.EvLButtonUp(1, 1);
    render.EvRButtonDown(1, 1);
    render.EvRButtonUp(1, 1);
    render.EvDoubleClick(1, 1);
    render.EvMouseMove(3, 3);
    using Sent = std::vector<std::vector<int>>;
    // The coordinates given to the handlers are not passed on: each message carries two zeros. The
    // move leaves no entry because its id is -1.
    EXPECT_EQ(render.sent, (Sent { { 5, 0, 0 }, { 6, 0, 0 }, { 7, 0, 0 }, { 8, 0, 0 }, { 9, 0, 0 } }));
}

// ---- On the display ----

class MessageRecorder : public LInterWinMessageHandler {
public:
    std::vector<std::vector<long>> messages;
    void EvInterWinMessage(int id, long a, long b) override { messages.push_back({ id, a, b }); }
};

// The area takes the pointer through an input window of its own.
GdkWindow* InputWindowOf(GtkWidget* view)
{
    // GDK stores the owning widget as the user data of a window, which is how the area's own input
    // window is told from those of its neighbours. The peeked list belongs to the parent and is
    // not freed. If no child matches, the parent itself is used.
    GdkWindow* parent = gtk_widget_get_window(view);
    for (GList* child = gdk_window_peek_children(parent); child != nullptr; child = child->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
        if (owner == view)
            return GDK_WINDOW(child->data);
    }
    return parent;
}

void SendPointer(GtkWidget* view, GdkEventType type, double x, double y)
{
    GdkEvent* event = gdk_event_new(type);
    // The event owns a reference to its window and drops it when it is freed, so one is added
    // here.
    GdkWindow* window = GDK_WINDOW(g_object_ref(InputWindowOf(view)));
    if (type == GDK_MOTION_NOTIFY) {
        event->motion.window = window;
        event->motion.x = x;
        event->motion.y = y;
    } else if (type == GDK_ENTER_NOTIFY) {
        event->crossing.window = window;
        event->crossing.x = x;
        event->crossing.y = y;
        // Crossing events carry a detail and a mode as well; these values describe a pointer that
        // simply came in from an unrelated window, not one caused by a grab.
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
        event->crossing.mode = GDK_CROSSING_NORMAL;
    } else {
        // Press and release share this layout; both are sent for button 1, the left one.
        event->button.window = window;
        event->button.button = 1;
        event->button.x = x;
        event->button.y = y;
        event->button.time = GDK_CURRENT_TIME;
    }
    Deliver(event);
}

// Enter, move, press and release at one point of the view.
void ClickAfterMove(GtkWidget* view, std::vector<std::vector<long>>& messages, size_t& afterMove)
{
    SendPointer(view, GDK_ENTER_NOTIFY, 20, 20);
    SendPointer(view, GDK_MOTION_NOTIFY, 30, 30);
    // The count is taken between the move and the click, so the caller can tell which of them sent
    // a message.
    afterMove = messages.size();
    SendPointer(view, GDK_BUTTON_PRESS, 30, 30);
    SendPointer(view, GDK_BUTTON_RELEASE, 30, 30);
}

LVideoDisplaySinkCallbackInterWins MouseIds(int leftDown, int move)
{
    LVideoDisplaySinkCallbackInterWins ids;
    // Only these two ids are set; the others keep the values their constructor gives them.
    ids.ids[LVideoDisplaySinkCallbackInterWins::kLeftDown] = leftDown;
    ids.ids[LVideoDisplaySinkCallbackInterWins::kMouseMove] = move;
    return ids;
}

struct RenderFixture : ::testing::Test {
    ControlTestWindow window;
    // Declared after the window, so it is destroyed before it: the control goes while its window
    // still exists.
    LVideoSink sink;
    // Borrowed from the sink, which owns the control. It must not be used once the sink has been
    // closed.
    LVideoRenderGLControl* control = nullptr;

    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        ASSERT_TRUE(window.CreateResizableModelessWindow(kPaneWidth + 2 * kPaneX, kPaneHeight + 2 * kPaneY));
        AddArea(window, kPane, kPaneX, kPaneY, kPaneWidth, kPaneHeight);
    }

    void Open(const LVideoFormat& format, const LVideoDisplaySinkCallbackInterWins& ids = {})
    {
        // The raw pointer is kept before the handle takes ownership, since the tests need calls
        // that the sink interface does not offer.
        control = new LVideoRenderGLControl(window, kPane, ids, format);
        sink = LVideoSink(control);
    }

    void Show()
    {
        ASSERT_TRUE(ShowAndWait(window, control->GetView()));
        // Being shown is not enough: the scene gets its size in a later turn of the main loop, and
        // the expected positions hold only for the full width.
        ASSERT_TRUE(RunLoopUntil([&] { return control->GetSceneWidth() == kPaneWidth; }));
    }

    // Writes and waits until the main loop has drawn after it.
    void WriteAndPaint(const LVideoFrame& frame)
    {
        // Read before the write, so that an earlier paint cannot be taken for the one this frame
        // causes.
        const uint64_t before = control->GetRenderCount();
        ASSERT_TRUE(control->WriteFrame(frame));
        ASSERT_TRUE(RunLoopUntil([&] { return control->GetRenderCount() > before; }));
    }
};

TEST_F(RenderFixture, AFullHdFrameIsShownFittedWithBlackBarsAndItsTopRowAtTheTop)
{
    Open(MakeFormat(1920, 1080));
    ASSERT_EQ(sink.GetErrorCode(), kVideoErrorNone);
    ASSERT_TRUE(control->IsOpenGLReady());
    Show();
    LVideoFrame frame;
    MakeQuadrants(frame, 1920, 1080, 40);
    WriteAndPaint(frame);
    EXPECT_EQ(sink->GetPosition(), 40);

    cairo_surface_t* shot = RenderWidget(control->GetView());
    WriteScreenshot("video-render-quadrants-1080p-in-800x600", shot);
    ASSERT_EQ(cairo_image_surface_get_width(shot), kPaneWidth);
    ASSERT_EQ(cairo_image_surface_get_height(shot), kPaneHeight);
    // The picture takes rows 75 to 524, so rows 0 to 74 and 525 to 599 have to be black: 150 rows
    // of 800 pixels. They are counted, which gives one message in place of thousands.
    int wrongBar = 0;
    for (int y = 0; y < kPaneHeight; ++y) {
        if (y >= 75 && y < 525)
            continue;
        for (int x = 0; x < kPaneWidth; ++x)
            wrongBar += Near(Probe(shot, x, y), { 0, 0, 0 }) ? 0 : 1;
    }
    EXPECT_EQ(wrongBar, 0) << "pixels of the bars that are not black";
    // The first four points are the centres of the quarters: half the picture is 225 rows, so the
    // upper centre is 75 + 112 = 187 and the lower one 75 + 225 + 112 = 412. The last two lie just
    // inside opposite corners and show that the picture reaches its edges.
    const struct {
        int x, y;
        Bgra colour;
    } centres[] = { { 200, 187, kRed }, { 600, 187, kGreen }, { 200, 412, kBlue }, { 600, 412, kWhite },
                    { 2, 76, kRed }, { 797, 523, kWhite } };
    for (const auto& c : centres)
        EXPECT_PRED2(Near, Probe(shot, c.x, c.y), c.colour)
            << c.x << "," << c.y << " is " << Describe(Probe(shot, c.x, c.y));
    // The screenshot belongs to the test and has to be released here.
    cairo_surface_destroy(shot);
}

// The main loop does not run between these writes, so the slots are seen as the writes leave them.
// The display slot moves to the newest frame at once, without waiting for a paint.
TEST_F(RenderFixture, TheFifthWriteReusesTheFirstSlotAndTheNewestIsShown)
{
    Open(MakeFormat(64, 48));
    Show();
    EXPECT_EQ(control->GetDisplaySlot(), LVideoRenderGLControl::kNoSlot);
    // The slots' stores are made once: writing reuses them.
    const uint8_t* stores[LVideoRenderGLControl::kSlots];
    for (int i = 0; i < LVideoRenderGLControl::kSlots; ++i)
        stores[i] = control->GetSlot(i).GetFrame().image.GetPlaneData(0);
    // Four slots in a ring: the fifth write comes back to slot 0 and the sixth goes to slot 1.
    const int expected[] = { 0, 1, 2, 3, 0, 1 };
    for (int i = 0; i < 6; ++i) {
        LVideoFrame frame;
        MakeSolid(frame, 64, 48, i == 4 ? kGreen : kBlue, 100 * (i + 1));
        ASSERT_TRUE(control->WriteFrame(frame));
        EXPECT_EQ(control->GetWriteSlot(), expected[i]) << "write " << i + 1;
        EXPECT_EQ(control->GetDisplaySlot(), expected[i]) << "write " << i + 1;
        EXPECT_EQ(control->GetPosition(), 100 * (i + 1));
    }
    // Slot 0 holds the fifth frame, at 500, in place of the first. Slot 3 was written once and
    // keeps the fourth, at 400.
    EXPECT_EQ(control->GetSlot(0).GetTimeMs(), 500);
    EXPECT_EQ(control->GetSlot(3).GetTimeMs(), 400);
    for (int i = 0; i < LVideoRenderGLControl::kSlots; ++i)
        EXPECT_EQ(control->GetSlot(i).GetFrame().image.GetPlaneData(0), stores[i]) << "slot " << i;
}

TEST_F(RenderFixture, TheNewestFrameReachesTheScreenAfterOlderOnes)
{
    Open(MakeFormat(320, 240));
    Show();
    const Bgra colours[] = { kRed, kGreen, kBlue, kWhite, kGreen };
    int32_t time = 0;
    for (Bgra colour : colours) {
        LVideoFrame frame;
        MakeSolid(frame, 320, 240, colour, time += 40);
        // Each colour is painted before the next one is written, so the texture is loaded again
        // and again; pixels left from an earlier load would show in the final picture.
        WriteAndPaint(frame);
    }
    cairo_surface_t* shot = RenderWidget(control->GetView());
    EXPECT_PRED2(Near, Probe(shot, 400, 300), kGreen) << Describe(Probe(shot, 400, 300));
    cairo_surface_destroy(shot);
}

// Dropping a frame is not an error: the write still answers true, so a player can go on while its
// window is hidden. The position, the display slot and the stored frames stay as they were.
TEST_F(RenderFixture, AHiddenWindowDropsFramesAndKeepsThePosition)
{
    Open(MakeFormat(64, 48));
    ASSERT_TRUE(control->IsOpenGLReady());
    LVideoFrame frame;
    MakeSolid(frame, 64, 48, kRed, 120);
    EXPECT_TRUE(control->WriteFrame(frame));
    // The frame carries the time 120, so a position of 0 proves that it was not taken.
    EXPECT_EQ(control->GetPosition(), 0);
    EXPECT_EQ(control->GetDisplaySlot(), LVideoRenderGLControl::kNoSlot);
    EXPECT_EQ(control->GetSlot(0).GetTimeMs(), -1);

    Show();
    EXPECT_TRUE(control->WriteFrame(frame));
    EXPECT_EQ(control->GetPosition(), 120);

    window.ShowWindow(false);
    // Hiding takes effect through the main loop; a write before the view is unmapped could still
    // be accepted.
    ASSERT_TRUE(RunLoopUntil([&] { return !gtk_widget_get_mapped(control->GetView()); }));
    frame.timeMs = 160;
    EXPECT_TRUE(control->WriteFrame(frame));
    EXPECT_EQ(control->GetPosition(), 120);
    // Slot 0 is still the one from the single accepted write; the frame at 160 did not move the
    // ring on.
    EXPECT_EQ(control->GetDisplaySlot(), 0);
}

TEST_F(RenderFixture, TheSceneSizeTakesAZeroHeightAsOneAndIgnoresAnEmptySize)
{
    Open(MakeFormat(64, 48));
    ASSERT_TRUE(control->IsOpenGLReady());
    // Gives the cases a known size to start from.
    ASSERT_TRUE(control->ResizeGLScene(640, 360));
    // The cases build on each other: each one finds the size the previous one left. An empty size
    // keeps 640 x 360, a height of 0 becomes 1, and negative values leave 200 x 100 in place.
    const struct {
        int width, height;
        bool changed;
        int sceneWidth, sceneHeight;
    } cases[] = { { 0, 0, false, 640, 360 }, { 320, 0, true, 320, 1 }, { 200, 100, true, 200, 100 }, { -5, -5, false, 200, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(control->ResizeGLScene(c.width, c.height), c.changed);
        EXPECT_EQ(control->GetSceneWidth(), c.sceneWidth);
        EXPECT_EQ(control->GetSceneHeight(), c.sceneHeight);
    }
}

TEST_F(RenderFixture, ALeftClickSendsItsMessageAndAMoveWithoutAnIdSendsNothing)
{
    Open(MakeFormat(64, 48), MouseIds(5, -1));
    Show();
    MessageRecorder recorder;
    recorder.HandleInterWinMessage(window, 5);
    // Neither 0 nor 1, so the check also shows that the helper has set it.
    size_t afterMove = 99;
    ClickAfterMove(control->GetView(), recorder.messages, afterMove);
    EXPECT_EQ(afterMove, 0u);
    using Messages = std::vector<std::vector<long>>;
    EXPECT_EQ(recorder.messages, (Messages { { 5, 0, 0 } }));
    // The recorder is a local and ends before the fixture's window does, so it is taken off the
    // window first.
    recorder.InterWinMessageHandlerDestroy();
}

// Uploads a buffer in the area's render step and reads back what was drawn.
class UploadProbe : public LGLRenderer {
public:
    LGLContext context;
    LGLTexture texture;
    // Borrowed from the test for the time of a render.
    const LImageBuffer* buffer = nullptr;
    bool loaded = false;
    bool powerOfTwo = false; // as on a renderer without textures of any size
    int renders = 0;
    std::vector<uint8_t> rgba;

    void RenderGL() override
    {
        context.SetViewport(kPaneWidth, kPaneHeight);
        context.SetClearColour(0, 0, 0, 1);
        context.Begin();
        // A render without a buffer only clears the view and is not counted, so
        // UploadFixture::Render cannot mistake it for the one it asked for.
        if (buffer == nullptr)
            return;
        // The texture is made inside the render step, where the context is current, and kept for
        // later renders. The powerOfTwo switch therefore works only if it is set before the first
        // render with a buffer.
        if (texture.GetName() == 0)
            texture.Create(context.HasNonPowerOfTwoTextures() && !powerOfTwo);
        loaded = texture.LoadFromImageBuffer(*buffer);
        if (loaded)
            context.DrawTexture(texture, 0, 0, kPaneWidth, kPaneHeight, float(texture.GetImageWidth()),
                                float(texture.GetImageHeight()), kPaneWidth, kPaneHeight);
        // The pixels are read back even when the load was refused. A refusal then shows as the
        // black of the cleared view, and no pixels of an earlier render are left over.
        rgba.assign(size_t(kPaneWidth) * kPaneHeight * 4, 0);
        context.ReadPixels(0, 0, kPaneWidth, kPaneHeight, rgba.data());
        ++renders;
    }
    // The texture's name belongs to the context. Once it is dropped here, the next render finds
    // the name 0 and makes a new texture.
    void GLContextLost() override { texture.Destroy(); }
    // Bytes R, G, B at x, y counted from the top.
    std::vector<int> At(int x, int y) const
    {
        if (rgba.empty())
            return {};
        // OpenGL delivers the bottom row first, so the row is turned round: y = 0 reads row 599.
        const uint8_t* p = rgba.data() + (size_t(kPaneHeight - 1 - y) * kPaneWidth + x) * 4;
        return { p[0], p[1], p[2] };
    }
};

// A buffer of width x height over a store with stride bytes per row: the
// picture's pixels one colour, the padding after them another.
struct PaddedBuffer {
    LImageBuffer buffer;
    PaddedBuffer(pixelformat_t code, int width, int height, uint32_t stride, const uint8_t pixel[4],
                 const uint8_t padding[4])
    {
        LImageFormat format = LImageFormat::WithDefaultAlignment(code, width, height);
        // Replaces the tight stride by the wider one. It has to be a multiple of four and at least
        // width * 4, because the fill below goes by whole pixels.
        format.stride = stride;
        auto store = std::make_unique<LImageBufferStoreHeap>(stride * uint32_t(height));
        // With 100 pixels in a stride of 512, bytes 0 to 399 of a row get the picture's colour and
        // bytes 400 to 511, or 28 pixels, the padding's.
        for (int y = 0; y < height; ++y)
            for (uint32_t x = 0; x + 4 <= stride; x += 4)
                memcpy(store->GetData() + y * stride + x, x < uint32_t(width) * 4 ? pixel : padding, 4);
        buffer.AdoptStore(std::move(store), kImageStoreModeBlock, format);
    }
};

struct UploadFixture : ::testing::Test {
    ControlTestWindow window;
    UploadProbe probe;
    GtkWidget* view = nullptr;

    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.CreateResizableModelessWindow(kPaneWidth + 2 * kPaneX, kPaneHeight + 2 * kPaneY));
        AddArea(window, kPane, kPaneX, kPaneY, kPaneWidth, kPaneHeight);
        // The renderer is set before the context is made, so it is already in place for the first
        // draw.
        probe.context.SetRenderer(&probe);
        ASSERT_TRUE(probe.context.InitIfNeeded(window, kPane));
        view = probe.context.GetView();
        ASSERT_TRUE(ShowAndWait(window, view));
    }
    void TearDown() override
    {
        // A texture can only be deleted while its context is current, so it goes before the
        // context does.
        if (probe.context.MakeCurrent())
            probe.texture.Destroy();
        probe.context.Destroy();
    }
    void Render(const LImageBuffer& buffer)
    {
        probe.buffer = &buffer;
        const int before = probe.renders;
        // The widget is drawn only to make the render step run. The surface is thrown away, since
        // the tests look at the pixels the probe has read back itself.
        cairo_surface_destroy(RenderWidget(view, kPaneWidth, kPaneHeight));
        // Without this check a draw that never reached the render step would leave the results of
        // the previous buffer to be tested.
        ASSERT_GT(probe.renders, before);
    }
};

TEST_F(UploadFixture, PaddedRowsAreSkippedAndBothByteOrdersShowTheirColours)
{
    // The same red in the two byte orders; an upload that mixed up the orders would show blue for
    // one of them.
    const uint8_t bgraRed[4] = { 0, 0, 255, 255 }, rgbaRed[4] = { 255, 0, 0, 255 };
    // Differs from red only in its blue byte, so padding that gets into the picture is seen in
    // both formats.
    const uint8_t magenta[4] = { 255, 0, 255, 255 };
    const struct {
        const char* name;
        pixelformat_t code;
        const uint8_t* pixel;
    } cases[] = { { "B8G8R8A8", kPixelFormatB8G8R8A8, bgraRed }, { "R8G8B8A8", kPixelFormatR8G8B8A8, rgbaRed } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 100 pixels in rows of 128: read as 100 x 4 bytes per row the
        // padding would slant into the picture.
        PaddedBuffer padded(c.code, 100, 60, 128 * 4, c.pixel, magenta);
        Render(padded.buffer);
        EXPECT_TRUE(probe.loaded);
        const std::vector<int> red { 255, 0, 0 };
        int wrong = 0;
        // A grid of 16 x 12 points over the whole view. Rows read with the wrong length drift
        // further with each line, so a single point could miss the fault. The colours are compared
        // exactly, because the picture is of one colour throughout.
        for (int y = 5; y < kPaneHeight; y += 50)
            for (int x = 4; x < kPaneWidth; x += 50)
                wrong += probe.At(x, y) == red ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(UploadFixture, OnAPowerOfTwoTextureThePictureTakesItsTopLeftTexelsAndFillsTheView)
{
    // Has to be set before the first render, which is when the probe makes its texture.
    probe.powerOfTwo = true;
    LVideoFrame frame;
    MakeQuadrants(frame, 640, 480);
    Render(frame.image);
    ASSERT_TRUE(probe.loaded);
    // The larger edge of 640 x 480 asks for a side of 1024. The picture then covers 640 / 1024 =
    // 0.625 of the width and 480 / 1024 = 0.46875 of the height, and only that part may be
    // stretched over the view.
    EXPECT_EQ(probe.texture.GetWidth(), 1024u);
    EXPECT_EQ(probe.texture.GetHeight(), 1024u);
    // Red, green, blue and white at the view's corners: texels beyond the
    // picture would show black there.
    EXPECT_EQ(probe.At(3, 3), (std::vector<int> { 255, 0, 0 }));
    EXPECT_EQ(probe.At(kPaneWidth - 4, 3), (std::vector<int> { 0, 255, 0 }));
    EXPECT_EQ(probe.At(3, kPaneHeight - 4), (std::vector<int> { 0, 0, 255 }));
    EXPECT_EQ(probe.At(kPaneWidth - 4, kPaneHeight - 4), (std::vector<int> { 255, 255, 255 }));
}

// Each buffer is valid by its own rule, so the refusal is due to its depth. The view is black, as
// nothing is drawn from a texture that was not loaded.
TEST_F(UploadFixture, BuffersOfOtherDepthsAreRefused)
{
    for (pixelformat_t code : { kPixelFormatB8G8R8, kPixelFormatB5G6R5, kPixelFormatYUV420P, kPixelFormatI8 }) {
        SCOPED_TRACE(code);
        LImageBuffer buffer;
        buffer.Create(code, 64, 64);
        ASSERT_TRUE(buffer.IsValid());
        Render(buffer);
        EXPECT_FALSE(probe.loaded);
        EXPECT_EQ(probe.At(32, 32), (std::vector<int> { 0, 0, 0 }));
    }
}

// ---- Through a proxy ----

class HostWindow : public ControlTestWindow, public LVideoRenderOpenGLControlHandler {
public:
    std::atomic<int> creates { 0 };
    // When false, the window answers the request without making a control, which the proxy has to
    // cope with.
    bool makeControl = true;
    void EvControlCreate(const LVideoDisplaySinkCallbackInterWins& ids, const LVideoFormat& format) override
    {
        ++creates;
        if (makeControl)
            ControlCreate(*this, kPane, ids, format);
    }
};

struct ProxyFixture : ::testing::Test {
    // Held by pointer, so that a test can destroy the window while a worker still holds its proxy.
    std::unique_ptr<HostWindow> host;

    void SetUp() override
    {
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init();
        host = std::make_unique<HostWindow>();
        ASSERT_TRUE(host->CreateResizableModelessWindow(kPaneWidth + 2 * kPaneX, kPaneHeight + 2 * kPaneY));
        GtkWidget* area = AddArea(*host, kPane, kPaneX, kPaneY, kPaneWidth, kPaneHeight);
        ASSERT_TRUE(ShowAndWait(*host, area));
    }
};

// The worker opens, writes and closes, while the test's own thread runs the main loop that makes
// and destroys the control. Joining at once would leave the worker's requests unserved.
TEST_F(ProxyFixture, AWorkerGetsAProxyWhoseControlIsMadeAndDestroyedOnTheMainThread)
{
    std::atomic<bool> finished { false };
    bool wasProxy = false, hadControl = false, writesTaken = true;
    int position = -1;
    std::thread worker([&] {
        LVideoSink sink = LVideoOpenRenderSink(*host, *host, kPane, MakeFormat(320, 240), MouseIds(-1, -1),
                                               LGuiColor::FromRGB(0, 0, 0));
        auto* proxy = dynamic_cast<LVideoRenderGLControlProxy*>(sink.Get());
        wasProxy = proxy != nullptr;
        hadControl = proxy != nullptr && proxy->HasControl();
        for (int i = 1; i <= 3; ++i) {
            LVideoFrame frame;
            MakeQuadrants(frame, 320, 240, 40 * i);
            // The write stands on the left of the condition, so every frame is written even after
            // one was refused.
            writesTaken = sink->WriteFrame(frame) && writesTaken;
        }
        position = sink->GetPosition();
        sink.Close();
        finished = true;
    });
    // The watchdog: every wait of the proxy is bounded, so the worker ends
    // either way and a deadlock shows as this failing.
    const bool ended = RunLoopUntil([&] { return finished.load(); }, 30000);
    // The plain variables set by the worker are read only after the join, which makes its writes
    // visible here. The checks come later as well, since a failed ASSERT would leave a thread that
    // was never joined.
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(wasProxy);
    EXPECT_TRUE(hadControl);
    EXPECT_TRUE(writesTaken);
    // The third frame carries 3 * 40 = 120.
    EXPECT_EQ(position, 120);
    EXPECT_EQ(host->creates.load(), 1);
    // The proxy waits for the destroy a bounded time only; on a very busy
    // host the main thread may serve it after the worker has gone on.
    EXPECT_TRUE(RunLoopUntil([&] { return host->GetDestroyedSignal().IsSignaled(); }, 20000));
    EXPECT_EQ(host->GetControl(), nullptr);
    // With the control gone, the created signal is no longer set, so the handler does not claim a
    // control it has lost.
    EXPECT_FALSE(host->GetCreatedSignal().IsSignaled());
}

TEST_F(ProxyFixture, AWindowThatMakesNoControlDoesNotHoldTheWriterForEachFrame)
{
    host->makeControl = false;
    std::atomic<bool> finished { false };
    // The first two values start as the opposite of what is expected, so a worker that never got
    // that far fails the test.
    bool answered = false, hadControl = true, writesTaken = true;
    std::thread worker([&] {
        LVideoSink sink = LVideoOpenRenderSink(*host, *host, kPane, MakeFormat(64, 48), MouseIds(-1, -1),
                                               LGuiColor::FromRGB(0, 0, 0));
        auto* proxy = dynamic_cast<LVideoRenderGLControlProxy*>(sink.Get());
        // The proxy tells an answer from a control: this window has answered, but there is nothing
        // to draw with. Knowing that, the writes need not wait for a control that will not come.
        answered = proxy != nullptr && proxy->IsAnswered();
        hadControl = proxy == nullptr || proxy->HasControl();
        for (int i = 0; i < 4; ++i) {
            LVideoFrame frame;
            MakeSolid(frame, 64, 48, kRed, i);
            writesTaken = sink->WriteFrame(frame) && writesTaken;
        }
        sink.Close();
        finished = true;
    });
    // Well inside the bound one waiting write alone would take.
    const bool ended = RunLoopUntil([&] { return finished.load(); }, int(LVideoRenderGLControlProxy::kWaitMs) - 1000);
    // If the first wait ran out, the loop is served for longer, so that the worker can still end
    // and be joined. The two results tell a slow worker from one that is stuck.
    const bool endedLate = ended || RunLoopUntil([&] { return finished.load(); }, 30000);
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(endedLate);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(hadControl);
    EXPECT_TRUE(writesTaken);
    EXPECT_EQ(host->creates.load(), 1);
}

// On the main thread no proxy is needed: the sink is the control itself, and the window's handler
// is not asked to make one.
TEST_F(ProxyFixture, OnTheMainThreadTheControlItselfIsTheSinkAndGoesWithItsLastHandle)
{
    LVideoSink sink = LVideoOpenRenderSink(*host, *host, kPane, MakeFormat(64, 48), MouseIds(-1, -1),
                                           LGuiColor::FromRGB(0, 0, 0));
    auto* control = dynamic_cast<LVideoRenderGLControl*>(sink.Get());
    ASSERT_NE(control, nullptr);
    GtkWidget* view = control->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LPaintControl::GetThisProperty(view), control);
    sink.Close();
    // The widget outlives the control. The link from the widget back to the control has to be
    // gone, or a later event would reach a destroyed object.
    EXPECT_EQ(LPaintControl::GetThisProperty(view), nullptr);
    EXPECT_EQ(host->creates.load(), 0);
}

// The order is fixed by two flags: the window is destroyed only after the worker has opened its
// sink, and the worker writes only after the window is gone. The write then finds neither a
// control nor a handler and still answers true.
TEST_F(ProxyFixture, AHandlerDestroyedWhileAWorkerWritesReleasesItAndItsControl)
{
    std::atomic<bool> opened { false }, release { false }, finished { false };
    bool writeAfter = false;
    std::thread worker([&] {
        LVideoSink sink = LVideoOpenRenderSink(*host, *host, kPane, MakeFormat(64, 48), MouseIds(-1, -1),
                                               LGuiColor::FromRGB(0, 0, 0));
        opened = true;
        while (!release.load())
            std::this_thread::yield();
        LVideoFrame frame;
        MakeSolid(frame, 64, 48, kRed, 10);
        writeAfter = sink->WriteFrame(frame); // no control, no handler: dropped at once
        sink.Close();
        finished = true;
    });
    // The loop has to run here, because the opening needs the main thread to make the control.
    const bool wasOpened = RunLoopUntil([&] { return opened.load(); }, 30000);
    // Takes the handler away on the main thread, while the worker's proxy still refers to it.
    host.reset();
    release = true;
    worker.join();
    ASSERT_TRUE(wasOpened);
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(writeAfter);
}

// Run in a fresh process: the end of the application loop cannot be undone.
TEST(VideoRenderProxyFresh, DISABLED_DestroyingAProxyAfterTheLoopEndedDoesNotWait)
{
    REQUIRE_GUI();
    LThreadRunOnMainThread::Init();
    HostWindow host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(kPaneWidth + 2 * kPaneX, kPaneHeight + 2 * kPaneY));
    GtkWidget* area = AddArea(host, kPane, kPaneX, kPaneY, kPaneWidth, kPaneHeight);
    ASSERT_TRUE(ShowAndWait(host, area));
    std::atomic<bool> opened { false }, close { false }, closed { false };
    std::thread worker([&] {
        // Held by pointer, so that the sink is destroyed at a chosen moment on the worker, once
        // the loop has been declared finished.
        auto sink = std::make_unique<LVideoSink>(LVideoOpenRenderSink(host, host, kPane,
                                                                       MakeFormat(64, 48), MouseIds(-1, -1),
                                                                       LGuiColor::FromRGB(0, 0, 0)));
        opened = true;
        while (!close.load())
            std::this_thread::yield();
        sink.reset();
        closed = true;
    });
    const bool wasOpened = RunLoopUntil([&] { return opened.load(); }, 30000);
    // Has to come before the release of the worker, so that the proxy already finds the loop ended
    // when it is destroyed.
    LApplication::SetApplicationEventLoopFinished();
    close = true;
    // The main loop is not served from here on: a proxy that waited for its
    // destroy request would hold the worker for the whole bound.
    const auto start = std::chrono::steady_clock::now();
    worker.join();
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(wasOpened);
    EXPECT_TRUE(closed.load());
    // A proxy that waited would take the full bound, so half of it separates the two cases clearly
    // and still leaves time for a busy host.
    EXPECT_LT(waited, std::chrono::milliseconds(LVideoRenderGLControlProxy::kWaitMs / 2));
    EXPECT_NE(host.GetControl(), nullptr); // the request was never served
}

TEST(VideoRenderProxy, DestroyingAProxyAfterTheLoopEndedDoesNotWait)
{
    // Runs the disabled test above in a process of its own, where ending the loop affects no other
    // test; its exit code 0 stands for success.
    EXPECT_EQ(RunFreshTestProcess("VideoRenderProxyFresh.DISABLED_DestroyingAProxyAfterTheLoopEndedDoesNotWait"), 0);
}

// ---- Without OpenGL ----

TEST(VideoRenderNoGLFresh, DISABLED_WithoutOpenGLTheSinkReportsSixAndStillTakesFrames)
{
    // The body makes sense only with OpenGL switched off in the environment, which its caller
    // below arranges; started in any other way it stops here.
    ASSERT_STREQ(getenv("GDK_GL"), "disable");
    REQUIRE_GUI();
    LThreadRunOnMainThread::Init();
    ControlTestWindow window;
    ASSERT_TRUE(window.CreateResizableModelessWindow(kPaneWidth + 2 * kPaneX, kPaneHeight + 2 * kPaneY));
    AddArea(window, kPane, kPaneX, kPaneY, kPaneWidth, kPaneHeight);
    auto* control = new LVideoRenderGLControl(window, kPane, MouseIds(5, -1), MakeFormat(320, 240));
    LVideoSink sink(control);
    // The code reports the missing OpenGL, but the sink stays usable: the control has a view,
    // takes frames and moves its position, and only the drawing falls away.
    EXPECT_EQ(sink.GetErrorCode(), kVideoErrorOpenGL);
    EXPECT_FALSE(control->IsOpenGLReady());
    ASSERT_NE(control->GetView(), nullptr);
    ASSERT_TRUE(ShowAndWait(window, control->GetView()));
    LVideoFrame frame;
    MakeQuadrants(frame, 320, 240, 80);
    EXPECT_TRUE(sink->WriteFrame(frame));
    EXPECT_EQ(sink->GetPosition(), 80);
    Drain();
    cairo_surface_t* shot = RenderWidget(control->GetView());
    WriteScreenshot("video-render-without-opengl", shot);
    // The middle of the view would show a corner of the white quarter if the frame had been drawn.
    EXPECT_PRED2(Near, Probe(shot, 400, 300), (Bgra { 0, 0, 0 }));
    cairo_surface_destroy(shot);
    EXPECT_EQ(control->GetRenderCount(), 0u);
    // Not a single OpenGL call may be made when there is no context; the count is checked again
    // after the close, which must not try to delete anything either.
    EXPECT_EQ(LGLCallCount(), 0u);
    // The clicks still reach the window.
    MessageRecorder recorder;
    recorder.HandleInterWinMessage(window, 5);
    size_t afterMove = 99;
    ClickAfterMove(control->GetView(), recorder.messages, afterMove);
    EXPECT_EQ(afterMove, 0u);
    EXPECT_EQ(recorder.messages, (std::vector<std::vector<long>> { { 5, 0, 0 } }));
    recorder.InterWinMessageHandlerDestroy();
    sink.Close();
    EXPECT_EQ(LGLCallCount(), 0u);
}

TEST(VideoRenderNoGL, WithoutOpenGLTheSinkReportsSixAndStillTakesFrames)
{
    std::vector<std::string> environment;
    // The environment is copied without any GDK_GL entry, seven characters with the equals sign,
    // before the new one is added. Two entries of one name would leave it open which of them
    // counts.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (strncmp(*entry, "GDK_GL=", 7) != 0)
            environment.push_back(*entry);
    environment.push_back("GDK_GL=disable");
    EXPECT_EQ(RunFreshTestProcess("VideoRenderNoGLFresh.DISABLED_WithoutOpenGLTheSinkReportsSixAndStillTakesFrames",
                                  environment),
              0);
}

} // namespace
