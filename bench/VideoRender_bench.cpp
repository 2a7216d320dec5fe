// The video render control at 1080p under the test display (Mesa llvmpipe):
// a slot copy beside a plain memcpy of the same bytes, one upload and paint
// of the control beside a bare GtkGLArea that uploads the frame with one
// glTexSubImage2D and draws one quad, and the rate at which frames written
// by a worker through a proxy reach the screen.
#include "BenchEventLoop.h"
#include "BenchPairs.h"
#include "LControlLookup.h"
#include "LFixedView.h"
#include "LGuiInit.h"
#include "LThreadRunOnMainThread.h"
#include "LVideoRenderGLControl.h"
#include "LVideoRenderOpenGLControlHandler.h"
#include "LWindow.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Two groups of benchmarks live here: slot copies that touch memory alone, and paints that need a
// display. The paint runs share one window from TheBench, built on first use, with three panes
// side by side: our control, the bare GL area and a pane for the proxy's control. A paint
// benchmark first checks the ready flag and skips itself if it is false. The two upload runs force
// each paint with DrawNow on the calling thread, while the worker run has the main thread serve
// its event loop until the worker has finished.
constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
// Half the frame size each way, so a paint also scales the picture: 1920 / 960 = 2.
constexpr int kViewWidth = 960, kViewHeight = 540;
constexpr int kOursId = 11, kPeerId = 12, kProxyId = 13;

LVideoFormat FullHd()
{
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, kFrameWidth, kFrameHeight);
    return format;
}

// Fills all 1920 * 4 = 7680 bytes of each row with a diagonal ramp that wraps at 256: with seed 0,
// byte 255 of row 1 is 256, stored as 0.
void MakeFrame(LVideoFrame& frame, int seed)
{
    frame.image.Create(kPixelFormatB8G8R8A8, kFrameWidth, kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
        uint8_t* row = frame.image.GetScreenRow(y);
        for (int x = 0; x < kFrameWidth * 4; ++x)
            row[x] = uint8_t(x + y + seed);
    }
}

// The peer: what a program showing frames with GtkGLArea needs at least.
struct BarePeer {
    // Not owned. While it is null, Render only clears the area, so the upload cost starts once a
    // benchmark sets it.
    const LVideoFrame* frame = nullptr;
    GLuint texture = 0, program = 0, vertexArray = 0;
    int renders = 0;

    static GLuint Shader(GLenum kind, const char* text)
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    }

    void Setup()
    {
        // Needs a current GL context, which GtkGLArea provides while it emits "render"; that is
        // why Render calls this on its first run instead of a constructor doing it.
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps. Only level 0 exists here, so without this
        // line the texture would be incomplete and would not sample the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Null data reserves the store without filling it; Render later replaces the contents in
        // place and never reallocates.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kFrameWidth, kFrameHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        // The quad's corners come from gl_VertexID, with no vertex buffer: ids 0 to 3 give c =
        // (0,0), (1,0), (0,1), (1,1), which map to -1 or 1 on each axis. The texture's y is
        // flipped, so id 0 at the bottom left samples y = 1, the end of the uploaded picture, and
        // the first row lands on top.
        const GLuint vs = Shader(GL_VERTEX_SHADER, "#version 150\nout vec2 t;\nvoid main(){\n"
                                                   "vec2 c=vec2(gl_VertexID&1,gl_VertexID>>1);t=vec2(c.x,1.0-c.y);\n"
                                                   "gl_Position=vec4(c*2.0-1.0,0.0,1.0);}\n");
        const GLuint fs = Shader(GL_FRAGMENT_SHADER, "#version 150\nuniform sampler2D s;in vec2 t;out vec4 o;\n"
                                                     "void main(){o=vec4(texture(s,t).rgb,1.0);}\n");
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // A shader still attached to a program is only marked here and goes away with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        // Holds no attributes, but a core profile context refuses to draw without a bound vertex
        // array.
        glGenVertexArrays(1, &vertexArray);
    }

    static gboolean Render(GtkGLArea*, GdkGLContext*, gpointer self)
    {
        auto* peer = static_cast<BarePeer*>(self);
        // Zero means not set up yet, since glGenTextures never hands out the name 0.
        if (peer->texture == 0)
            peer->Setup();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (peer->frame != nullptr) {
            glBindTexture(GL_TEXTURE_2D, peer->texture);
            // With the default unpack settings GL reads 7680 bytes per row with no gap between
            // rows, so the frame's stride has to be exactly that.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            peer->frame->image.GetPlaneData(0));
            glUseProgram(peer->program);
            glBindVertexArray(peer->vertexArray);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        ++peer->renders;
        return TRUE;
    }
};

// Serves both as the window and as the handler passed to LVideoOpenRenderSink; the control it
// creates goes on the proxy's pane.
class HostWindow : public LWindow, public LVideoRenderOpenGLControlHandler {
public:
    void EvControlCreate(const LVideoDisplaySinkCallbackInterWins& ids, const LVideoFormat& format) override
    {
        ControlCreate(*this, kProxyId, ids, format);
    }
};

struct Bench {
    // Declared first and so destroyed last, after the sink that wraps the control on one of its
    // panes.
    HostWindow window;
    LVideoSink ours;
    LVideoRenderGLControl* control = nullptr;
    GtkWidget* peerArea = nullptr;
    BarePeer peer;
    LVideoFrame frame;
    bool ready = false;
};

GtkWidget* AddPane(LWindow& window, GtkWidget* pane, int id, int x)
{
    LSetControlId(pane, id);
    LFixedViewPut(window.GetRootView(), pane, x, 0, kViewWidth, kViewHeight);
    gtk_widget_show(pane);
    return pane;
}

Bench& TheBench()
{
    static std::unique_ptr<Bench> bench = [] {
        // Both variables must be set before LGuiInit, because the toolkit reads them as it starts.
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        auto b = std::make_unique<Bench>();
        // On failure the bench is returned with ready still false and its control null, so callers
        // must test ready before using anything else.
        if (!LGuiInit() || !b->window.CreateResizableModelessWindow(3 * kViewWidth, kViewHeight))
            return b;
        LThreadRunOnMainThread::Init();
        AddPane(b->window, gtk_drawing_area_new(), kOursId, 0);
        b->peerArea = AddPane(b->window, gtk_gl_area_new(), kPeerId, kViewWidth);
        AddPane(b->window, gtk_drawing_area_new(), kProxyId, 2 * kViewWidth);
        g_signal_connect(b->peerArea, "render", G_CALLBACK(BarePeer::Render), &b->peer);
        b->control = new LVideoRenderGLControl(b->window, kOursId, {}, FullHd());
        b->ours = LVideoSink(b->control);
        b->window.ShowWindow(true);
        // Serves the loop until our scene has its 960 pixels and the peer is mapped, for at most
        // five seconds. The wait can end by timeout, which is why ready tests the control again
        // below.
        const int64_t deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (g_get_monotonic_time() < deadline &&
               (b->control->GetSceneWidth() != kViewWidth || !gtk_widget_get_mapped(b->peerArea)))
            BenchServeLoop();
        MakeFrame(b->frame, 0);
        b->ready = b->control->IsOpenGLReady() && b->control->GetSceneWidth() == kViewWidth;
        return b;
    }();
    return *bench;
}

// Draws one view now: its render step and its composition into the window.
void DrawNow(GtkWidget* view)
{
    // Queueing only marks the view as needing a paint; processing the toplevel's updates then
    // paints it before returning, so the caller's clock covers the work without waiting for a
    // frame tick.
    gtk_widget_queue_draw(view);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gtk_widget_get_window(gtk_widget_get_toplevel(view)), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void BM_CopyFromOurs(benchmark::State& state)
{
    LVideoRenderFrame slot;
    // The slot's store is prepared ahead of the loop, so the timed part is the copy.
    slot.InitFrame(FullHd());
    LVideoFrame frame;
    MakeFrame(frame, 1);
    for (auto _ : state) {
        slot.CopyFrom(frame);
        // Makes the compiler assume the copied bytes are read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameWidth * kFrameHeight * 4);
}

void BM_CopyFromMemcpy(benchmark::State& state)
{
    LVideoRenderFrame slot;
    slot.InitFrame(FullHd());
    LVideoFrame frame;
    MakeFrame(frame, 1);
    // Writes straight into a slot's own buffer, so both copy runs have the same kind of
    // destination.
    LImageBuffer& to = const_cast<LImageBuffer&>(slot.GetFrame().image);
    const size_t bytes = size_t(frame.image.GetStride()) * kFrameHeight;
    for (auto _ : state) {
        memcpy(to.GetPlaneData(0), frame.image.GetPlaneData(0), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameWidth * kFrameHeight * 4);
}

// Each round a new frame is in the slot (written untimed) and the control
// uploads and paints it.
void BM_UploadPaintOurs(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.control->WriteFrame(b.frame);
        // Served with the clock stopped, so the loop's work after the write is not charged to the
        // paint.
        BenchServeLoop();
        state.ResumeTiming();
        DrawNow(b.control->GetView());
    }
}

void BM_UploadPaintBare(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    b.peer.frame = &b.frame;
    for (auto _ : state)
        DrawNow(b.peerArea);
}

// A worker writes 1080p frames through a proxy, each once the previous one
// has been painted; frames per second reaching the screen.
void BM_WorkerFramesPainted(benchmark::State& state)
{
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("no display or no OpenGL");
        return;
    }
    constexpr int kFrames = 60;
    double fps = 0;
    for (auto _ : state) {
        std::atomic<bool> done { false };
        std::atomic<int> painted { 0 };
        std::atomic<const LVideoRenderGLControl*> shown { nullptr };
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            LVideoSink sink = LVideoOpenRenderSink(b.window, b.window, kProxyId, FullHd(), {}, LGuiColor::FromRGB(0, 0, 0));
            const LVideoRenderGLControl* control = b.window.GetControl();
            shown = control;
            for (int i = 0; i < kFrames && control != nullptr; ++i) {
                // Read before the write: a paint landing between the write and a later read would
                // go unnoticed, and the wait below would need yet another paint to end.
                const uint64_t before = control->GetRenderCount();
                b.frame.timeMs = i * 40;
                sink->WriteFrame(b.frame);
                while (control->GetRenderCount() == before)
                    std::this_thread::yield();
                ++painted;
            }
            // Closed before done is set, so the main thread still serves its loop while the sink
            // closes.
            sink.Close();
            done = true;
        });
        platform::EventLoop& loop = platform::EventLoop::Main();
        while (!done.load()) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 1))
                LProcessDispatchTaken(event);
            loop.IterateOnce(false);
        }
        worker.join();
        // Opening and closing the sink are included. With 60 frames painted in 2 s, fps is 30; if
        // no control was created, painted stays 0 and so does fps.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fps = painted.load() / seconds;
    }
    state.counters["fps"] = fps;
}

} // namespace

BENCHMARK(BM_CopyFromOurs)->Name("CopyFrom/Ours/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFromMemcpy)->Name("CopyFrom/memcpy/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadPaintOurs)->Name("UploadPaint/Ours/1080p")->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_UploadPaintBare)->Name("UploadPaint/GtkGLArea/1080p")->Unit(benchmark::kMillisecond)->Iterations(60);
// A single iteration already covers 60 frames.
BENCHMARK(BM_WorkerFramesPainted)->Name("WorkerFramesPainted/1080p")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCH_PAIRS_MAIN()
