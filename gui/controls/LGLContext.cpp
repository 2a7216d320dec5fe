/*
 * Gives a control of a window an OpenGL context through a GtkGLArea and draws textures on it as
 * plain quads. InitIfNeeded puts the area in the control's place, connects its signals, realizes
 * it and builds the shader program. After that GTK drives the work: OnRender calls the renderer,
 * OnMapChanged reports visibility, and OnUnrealize releases the GL objects while the context can
 * still be used. bReady guards the GL calls, and the drawing methods other than Begin expect the
 * context to be current already.
 */
#include "LGLContext.h"

#include "LControlLookup.h"
#include "LFixedView.h"
#include "LGLTexture.h"
#include "LWindow.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// A plain tally that orders no other memory, so relaxed access is enough.
std::atomic<uint64_t> gCalls { 0 };

// One quad as a four-vertex strip made from the vertex index, so no vertex
// data is needed; positions in view pixels, y down.
constexpr const char* kVertexShader = R"(
uniform vec4 uRect;
uniform vec2 uView;
uniform vec2 uExtent;
uniform float uFlip;
out vec2 vTexel;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 point = uRect.xy + corner * uRect.zw;
    vTexel = vec2(corner.x, mix(corner.y, 1.0 - corner.y, uFlip)) * uExtent;
    gl_Position = vec4(point.x / uView.x * 2.0 - 1.0, 1.0 - point.y / uView.y * 2.0, 0.0, 1.0);
}
)";

// Alpha is fixed at 1, so the texture's own alpha has no effect on the result.
constexpr const char* kFragmentShader = R"(
uniform sampler2D uTexture;
in vec2 vTexel;
out vec4 outColour;
void main()
{
    outColour = vec4(texture(uTexture, vTexel).rgb, 1.0);
}
)";

// Needs a current context. Returns 0 when compiling fails, which BuildProgram tests for; otherwise
// the caller has to delete the shader.
GLuint CompileShader(GLenum kind, const std::string& source)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        g_warning("OpenGL shader not compiled: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

gboolean OnAreaRender(GtkGLArea*, GdkGLContext*, gpointer self)
{
    static_cast<LGLContext*>(self)->OnRender();
    // TRUE tells GTK that the rendering is done and stops further render handlers.
    return TRUE;
}

void OnAreaUnrealize(GtkWidget*, gpointer self)
{
    static_cast<LGLContext*>(self)->OnUnrealize();
}

void OnAreaMap(GtkWidget*, gpointer self)
{
    static_cast<LGLContext*>(self)->OnMapChanged(true);
}

void OnAreaUnmap(GtkWidget*, gpointer self)
{
    static_cast<LGLContext*>(self)->OnMapChanged(false);
}

// An area without a context would show the toolkit's error text: the pane
// shows black instead, drawn without OpenGL.
gboolean OnAreaDraw(GtkWidget* area, cairo_t* cr, gpointer)
{
    // This handler runs before the area's own drawing. FALSE lets the area go on to render, and
    // TRUE stops it after the black fill.
    if (gtk_gl_area_get_error(GTK_GL_AREA(area)) == nullptr && gtk_gl_area_get_context(GTK_GL_AREA(area)) != nullptr)
        return FALSE;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return TRUE;
}

// The GL area that stands at view's place: view itself, or a new area that
// replaces it in its fixed-position parent.
GtkWidget* AreaFor(GtkWidget* view, int controlId)
{
    if (GTK_IS_GL_AREA(view))
        return view;
    GtkWidget* parent = gtk_widget_get_parent(view);
    GdkRectangle rect {};
    // The rectangle has to be read while view is still in the parent. When any of these tests
    // fails, view is left as it was.
    if (parent == nullptr || !LFixedViewIsFixedView(parent) || !LFixedViewGetRect(parent, view, rect))
        return nullptr;
    GtkWidget* area = gtk_gl_area_new();
    gtk_gl_area_set_has_alpha(GTK_GL_AREA(area), FALSE);
    gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(area), FALSE);
    LSetControlId(area, controlId);
    // Visibility is also saved before view is destroyed, then given to the area. The area carries
    // the same control id, so later lookups by id find it.
    const bool visible = gtk_widget_get_visible(view);
    gtk_widget_destroy(view);
    LFixedViewPut(parent, area, rect.x, rect.y, rect.width, rect.height);
    gtk_widget_set_visible(area, visible);
    return area;
}

} // namespace

void LGLCountCall()
{
    gCalls.fetch_add(1, std::memory_order_relaxed);
}

uint64_t LGLCallCount()
{
    return gCalls.load(std::memory_order_relaxed);
}

bool LOpenGLVersionTextIsAtLeast(const char* version, int major, int minor)
{
    if (version == nullptr)
        return false;
    // Skips leading words, so "OpenGL ES 3.2" is read from the 3. That gives major 3 and minor 2,
    // which satisfies 2.0 and 3.2 but not 3.3; a text without a minor part counts as minor 0.
    while (*version != '\0' && !isdigit(static_cast<unsigned char>(*version)))
        ++version;
    if (*version == '\0')
        return false;
    char* end = nullptr;
    const long haveMajor = strtol(version, &end, 10);
    long haveMinor = 0;
    if (end != nullptr && *end == '.' && isdigit(static_cast<unsigned char>(end[1])))
        haveMinor = strtol(end + 1, nullptr, 10);
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

bool LIsOpenGLVersionAtLeast(int major, int minor)
{
    // glGetString needs a current context, so without one the answer is false.
    if (gdk_gl_context_get_current() == nullptr)
        return false;
    LGLCountCall();
    return LOpenGLVersionTextIsAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor);
}

LGLContext::~LGLContext()
{
    Destroy();
}

bool LGLContext::InitIfNeeded(LWindow& window, int controlId)
{
    // Once ready, a further call changes nothing, even when it names another window or control.
    if (pArea != nullptr && bReady)
        return true;
    // Clears what an earlier failed attempt left behind, so that its signals are not connected
    // twice.
    Destroy();
    pWindow = &window;
    GtkWidget* view = LFindControlById(window.GetRootView(), controlId);
    GtkWidget* area = view == nullptr ? nullptr : AreaFor(view, controlId);
    if (area == nullptr)
        return false;
    pArea = area;
    // GTK may destroy the area before this object goes; the weak pointer then sets pArea to null,
    // which the other methods test for.
    g_object_add_weak_pointer(G_OBJECT(pArea), reinterpret_cast<gpointer*>(&pArea));
    signalIds[0] = g_signal_connect(pArea, "render", G_CALLBACK(OnAreaRender), this);
    signalIds[1] = g_signal_connect(pArea, "unrealize", G_CALLBACK(OnAreaUnrealize), this);
    signalIds[2] = g_signal_connect(pArea, "draw", G_CALLBACK(OnAreaDraw), this);
    signalIds[3] = g_signal_connect(pArea, "map", G_CALLBACK(OnAreaMap), this);
    signalIds[4] = g_signal_connect(pArea, "unmap", G_CALLBACK(OnAreaUnmap), this);
    gtk_widget_realize(pArea);
    GtkGLArea* gl = GTK_GL_AREA(pArea);
    gtk_gl_area_make_current(gl);
    // The area and its handlers stay in place on failure, so OnAreaDraw can paint the pane black.
    // The next call starts over through Destroy.
    if (gtk_gl_area_get_error(gl) != nullptr || gtk_gl_area_get_context(gl) == nullptr)
        return false;
    // Has to be set before SetClearColour, which does nothing while bReady is false.
    bReady = true;
    // Textures of any size are part of OpenGL from 2.0 on; older contexts need the extension.
    bNonPowerOfTwo = LIsOpenGLVersionAtLeast(2, 0) || epoxy_has_gl_extension("GL_ARB_texture_non_power_of_two");
    SetClearColour(0, 0, 0, 0);
    if (!BuildProgram()) {
        bReady = false;
        return false;
    }
    return true;
}

bool LGLContext::MakeCurrent()
{
    if (pArea == nullptr || !bReady)
        return false;
    GtkGLArea* gl = GTK_GL_AREA(pArea);
    gtk_gl_area_make_current(gl);
    return gtk_gl_area_get_error(gl) == nullptr && gtk_gl_area_get_context(gl) != nullptr;
}

bool LGLContext::SetEnabled(bool enabled)
{
    bEnabled = enabled;
    // Tells whether the context is usable, not whether drawing was enabled before. While disabled,
    // OnRender clears the area to black instead of calling the renderer.
    return bReady && pArea != nullptr;
}

// Releases the thread's current context and leaves bEnabled alone; MakeCurrent takes the context
// back.
void LGLContext::SetDisabled()
{
    if (bReady)
        gdk_gl_context_clear_current();
}

bool LGLContext::Begin()
{
    if (!MakeCurrent())
        return false;
    LGLCountCall();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void LGLContext::End()
{
    // The area composes its frame buffer into the window after the render
    // step; there is no buffer of our own to swap.
}

void LGLContext::SetClearColour(float red, float green, float blue, float alpha)
{
    if (!bReady)
        return;
    LGLCountCall();
    glClearColor(red, green, blue, alpha);
}

void LGLContext::SetViewport(int width, int height)
{
    if (!bReady)
        return;
    LGLCountCall();
    glViewport(0, 0, width, height);
}

int LGLContext::GetScaleFactor() const
{
    // Without an area the factor is 1, so a caller can multiply by it in any case.
    return pArea == nullptr ? 1 : gtk_widget_get_scale_factor(pArea);
}

bool LGLContext::BuildProgram()
{
    // DrawTexture calls this for every quad, so a program that exists has to cost nothing.
    if (iProgram != 0)
        return true;
    LGLCountCall();
    GdkGLContext* context = gtk_gl_area_get_context(GTK_GL_AREA(pArea));
    // The version directive has to come first in the source, so it is put in front of the shared
    // shader text. OpenGL ES also needs a default float precision in the fragment shader.
    const std::string header = context != nullptr && gdk_gl_context_get_use_es(context)
                                   ? "#version 300 es\nprecision mediump float;\n"
                                   : "#version 150\n";
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, header + kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, header + kFragmentShader);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps what it needs, so the shaders can go whether or not linking worked.
    if (vertex != 0)
        glDeleteShader(vertex);
    if (fragment != 0)
        glDeleteShader(fragment);
    if (program == 0)
        return false;
    iProgram = program;
    iRectLocation = glGetUniformLocation(program, "uRect");
    iViewLocation = glGetUniformLocation(program, "uView");
    iExtentLocation = glGetUniformLocation(program, "uExtent");
    iFlipLocation = glGetUniformLocation(program, "uFlip");
    iSamplerLocation = glGetUniformLocation(program, "uTexture");
    GLuint vertexArray = 0;
    // A core profile context draws nothing without a bound vertex array, even though these shaders
    // read no vertex attributes.
    glGenVertexArrays(1, &vertexArray);
    iVertexArray = vertexArray;
    return true;
}

// Without a live context the names are only forgotten, since a delete call would reach no context
// or the wrong one. The zeros make BuildProgram start afresh next time.
void LGLContext::FreeProgram(bool contextAlive)
{
    if (contextAlive && iProgram != 0) {
        LGLCountCall();
        glDeleteProgram(iProgram);
        GLuint vertexArray = iVertexArray;
        if (vertexArray != 0)
            glDeleteVertexArrays(1, &vertexArray);
    }
    iProgram = 0;
    iVertexArray = 0;
}

bool LGLContext::DrawTexture(const LGLTexture& texture, float x, float y, float width, float height, float s,
                             float t, float viewWidth, float viewHeight)
{
    // BuildProgram is called here because OnUnrealize drops the program while bReady stays true;
    // the first quad after the area is realized again rebuilds it.
    if (!bReady || texture.GetName() == 0 || texture.GetWidth() == 0 || texture.GetHeight() == 0 ||
        viewWidth <= 0 || viewHeight <= 0 || !BuildProgram())
        return false;
    LGLCountCall();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(iProgram);
    glUniform4f(iRectLocation, x, y, width, height);
    // The shader maps view pixels to clip space: in a view 200 wide, x = 50 becomes 50 / 200 * 2 -
    // 1 = -0.5, and y = 0 becomes 1, the top edge. The quad and the view size therefore have to be
    // in the same units. For the extent below, s = 128 on a texture 256 wide gives 0.5, the left
    // half.
    glUniform2f(iViewLocation, viewWidth, viewHeight);
    // Texel units to the texture's 0..1 coordinates.
    glUniform2f(iExtentLocation, s / float(texture.GetWidth()), t / float(texture.GetHeight()));
    // A bottom-up texture has its lowest row first, so the vertical coordinate is reversed to show
    // it upright.
    glUniform1f(iFlipLocation, texture.IsBottomUp() ? 1.0f : 0.0f);
    glUniform1i(iSamplerLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    texture.Bind();
    glBindVertexArray(iVertexArray);
    // Vertex numbers 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1), which a strip joins
    // into two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    texture.UnBind();
    glUseProgram(0);
    return true;
}

// The caller's buffer has to hold width * height * 4 bytes, so 10 by 10 pixels take 400. OpenGL
// counts y from the bottom, so the lowest row comes first.
bool LGLContext::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    if (!bReady || rgba == nullptr || width <= 0 || height <= 0)
        return false;
    LGLCountCall();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glGetError() == GL_NO_ERROR;
}

// GTK makes the area's context current before the render signal, so MakeCurrent is not needed
// here.
void LGLContext::OnRender()
{
    if (pRenderer != nullptr && bEnabled && bReady) {
        pRenderer->RenderGL();
        return;
    }
    if (bReady) {
        LGLCountCall();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

bool LGLContext::IsViewShown() const
{
    return pArea != nullptr && gtk_widget_get_mapped(pArea);
}

void LGLContext::OnMapChanged(bool mapped)
{
    if (pRenderer != nullptr)
        pRenderer->GLViewShown(mapped);
}

void LGLContext::OnUnrealize()
{
    if (!bReady || pArea == nullptr)
        return;
    // This handler runs before the area drops its context, so the renderer can still free its own
    // GL objects in GLContextLost. If the context cannot be made current, the program's names are
    // just forgotten.
    const bool alive = MakeCurrent();
    if (pRenderer != nullptr)
        pRenderer->GLContextLost();
    FreeProgram(alive);
}

// Can be called repeatedly and on an object that was never set up. The area widget is not
// destroyed, as it belongs to its parent, and pRenderer and bEnabled keep their values for a later
// InitIfNeeded.
void LGLContext::Destroy()
{
    if (pArea != nullptr) {
        // The program has to be deleted while the area is still realized and its context can be
        // made current.
        if (bReady && gtk_widget_get_realized(pArea) && MakeCurrent())
            FreeProgram(true);
        for (unsigned long& id : signalIds) {
            if (id != 0)
                g_signal_handler_disconnect(pArea, id);
            id = 0;
        }
        g_object_remove_weak_pointer(G_OBJECT(pArea), reinterpret_cast<gpointer*>(&pArea));
        pArea = nullptr;
    }
    // Covers the cases where the area went first or its context was out of reach: the names are
    // reset without any GL call. The signal ids are then cleared too, since they ended with the
    // area.
    FreeProgram(false);
    for (unsigned long& id : signalIds)
        id = 0;
    bReady = false;
    bNonPowerOfTwo = false;
    pWindow = nullptr;
}
