#pragma once
// An OpenGL context inside one control of a window. The control is a
// GtkGLArea: a pane of another kind with that id is replaced by one at the
// same place, with the same id and visibility. The area owns the context and
// composes what is drawn into the window; drawing happens in the area's
// render step on the main thread, through the renderer set here. A hidden
// area is not drawn at all, which is how the picture is parked off screen.

#include <cstdint>

class LWindow;
class LGLTexture;
typedef struct _GtkWidget GtkWidget;

// Called by the area's render step with the context current and the area's
// frame buffer bound.
class LGLRenderer {
public:
    virtual ~LGLRenderer() = default;
    virtual void RenderGL() = 0;
    // The area is being unrealized: names made in its context are freed
    // now, while it is still current.
    virtual void GLContextLost() { }
    // The area was mapped (shown on screen) or unmapped.
    virtual void GLViewShown(bool /*shown*/) { }
};

class LGLContext {
public:
    LGLContext() = default;
    ~LGLContext();
    LGLContext(const LGLContext&) = delete;
    LGLContext& operator=(const LGLContext&) = delete;

    // Makes sure the control controlId of window is an area with a working
    // context. True at once when this context already has one; false when
    // the control is missing, cannot become an area, or OpenGL cannot be set
    // up (then GetView still names the area, which then draws nothing).
    bool InitIfNeeded(LWindow& window, int controlId);
    GtkWidget* GetView() const { return pArea; }
    void SetRenderer(LGLRenderer* renderer) { pRenderer = renderer; }
    bool IsReady() const { return bReady; }
    // Whether the area is on screen now (false without one).
    bool IsViewShown() const;

    bool MakeCurrent();
    // Shown: the area draws again. Hidden: nothing is drawn.
    bool SetEnabled(bool enabled);
    bool IsEnabled() const { return bEnabled; }
    // No context current any more.
    void SetDisabled();
    // Current, then the colour and depth buffers cleared to the clear colour.
    bool Begin();
    // The frame is finished; the area composes it into the window.
    void End();
    void SetClearColour(float red, float green, float blue, float alpha);
    // The drawing rectangle in device pixels, from the origin.
    void SetViewport(int width, int height);
    // The device pixels per layout pixel of the area.
    int GetScaleFactor() const;
    // The renderer takes textures of any size.
    bool HasNonPowerOfTwoTextures() const { return bNonPowerOfTwo; }

    // Draws texture's texels 0..s x 0..t (texel units) over the rectangle x,
    // y, width, height of a view of viewWidth x viewHeight pixels, y growing
    // downwards; the texture's first row lands at the top (its last when the
    // picture was bottom-up). Opaque.
    bool DrawTexture(const LGLTexture& texture, float x, float y, float width, float height, float s, float t,
                     float viewWidth, float viewHeight);

    // Reads width x height pixels of the current frame buffer from x, y (the
    // bottom-left origin of OpenGL) as bytes R, G, B, A.
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba);

    // Frees the drawing program (context current) and lets the area go.
    void Destroy();

    // Called by the area's signals.
    void OnRender();
    void OnUnrealize();
    void OnMapChanged(bool mapped);

private:
    bool BuildProgram();
    void FreeProgram(bool contextAlive);

    GtkWidget* pArea = nullptr;
    LWindow* pWindow = nullptr;
    LGLRenderer* pRenderer = nullptr;
    bool bReady = false;
    bool bEnabled = true;
    bool bNonPowerOfTwo = false;
    uint32_t iProgram = 0, iVertexArray = 0;
    int iRectLocation = -1, iViewLocation = -1, iExtentLocation = -1, iFlipLocation = -1, iSamplerLocation = -1;
    unsigned long signalIds[5] = { 0, 0, 0, 0, 0 };
};

// Whether a GL_VERSION text ("4.5 (Core Profile) Mesa 22.3.6", "OpenGL ES
// 3.2 Mesa ...") names at least major.minor.
bool LOpenGLVersionTextIsAtLeast(const char* version, int major, int minor);
// The same for the context current now; false without one.
bool LIsOpenGLVersionAtLeast(int major, int minor);

// Every step of these classes that calls OpenGL counts here, so a caller can
// tell that a path made no GL call at all.
void LGLCountCall();
uint64_t LGLCallCount();
