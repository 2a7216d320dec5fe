/*
 * Sets the mouse pointer of one GDK window to a theme cursor, a picture or nothing, and remembers
 * what was set. The calls that change the shape end in ApplyTheme, in ApplySurface or in Hide's
 * own blank cursor; these record the shape first and then pass a new GdkCursor to Apply. With no
 * target window the shape is recorded but shown nowhere. A custom cursor that cannot be loaded
 * ends as the arrow. SetTargetWindow does not apply the recorded shape, so one of those calls has
 * to follow it.
 */
#include "LGuiCursor.h"

#include "LPlatformImageReader.h"
#include "LFlockTimed.h"
#include "LGuiImage.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int LGuiCursor::iMouseHandlerCursorType = 0;
int LGuiCursor::iMouseHandlerIconId = 0;
const LImageBuffer* LGuiCursor::pMouseHandlerImageBuffer = nullptr;

namespace {

// Windows cursor file: reserved, type (2 = cursor), count; then per entry
// width, height, colours, reserved, hot spot x, hot spot y (all little-endian).
constexpr int kCursorFileType = 2;
constexpr size_t kTypeOffset = 2, kCountOffset = 4, kHotSpotOffset = 10;
// Reaches just past the second hot spot word: offset 10 plus two words of 2 bytes is 14.
constexpr size_t kHeaderAndFirstEntryBytes = 14;

struct CursorState {
    bool hidden = false;
    GdkWindow* target = nullptr;
    LGuiCursor::AppliedCursor applied;
};

CursorState& State()
{
    static CursorState state;
    return state;
}

// Returns string literals, so AppliedCursor can keep the bare pointer. Types without a case, such
// as the arrow and the gap from 11 to 16, give "default".
const char* ThemeCursorName(int type)
{
    switch (type) {
    case kThemeCopyArrowCursor: return "copy";
    case kThemeAliasArrowCursor: return "alias";
    case kThemeContextualMenuArrowCursor: return "context-menu";
    case kThemeIBeamCursor: return "text";
    case kThemeCrossCursor: return "crosshair";
    case kThemePlusCursor: return "cell";
    case kThemeWatchCursor: return "wait";
    case kThemeClosedHandCursor: return "grabbing";
    case kThemeOpenHandCursor: return "grab";
    case kThemePointingHandCursor: return "pointer";
    case kThemeResizeRightCursor: return "e-resize";
    case kThemeResizeLeftCursor: // the waveform's cue markers use it for left-right
    case kThemeResizeLeftRightCursor: return "ew-resize";
    case kThemeNotAllowedCursor: return "not-allowed";
    case kThemeResizeUpCursor: return "n-resize";
    case kThemeResizeDownCursor: return "s-resize";
    case kThemeResizeUpDownCursor: return "ns-resize";
    default: return "default";
    }
}

// Takes over the caller's reference and drops it even without a target. A null cursor makes GDK
// show the parent window's cursor.
void Apply(GdkCursor* cursor)
{
    if (State().target)
        gdk_window_set_cursor(State().target, cursor);
    if (cursor)
        g_object_unref(cursor);
}

// The target's own display comes first because a GdkCursor belongs to one display. The result can
// be null, and the callers then pass a null cursor on.
GdkDisplay* TargetDisplay()
{
    return State().target ? gdk_window_get_display(State().target) : gdk_display_get_default();
}

void ApplyTheme(int type)
{
    State().hidden = false;
    State().applied = {LGuiCursor::Applied::Theme, ThemeCursorName(type), 0, 0, 0};
    GdkDisplay* display = TargetDisplay();
    Apply(display ? gdk_cursor_new_from_name(display, ThemeCursorName(type)) : nullptr);
}

void ApplySurface(cairo_surface_t* picture, int id, int hotX, int hotY)
{
    // cairo reports 0 for a surface that is not an image, so that ends as the arrow too. Past the
    // test, width - 1 is at least 0, which std::clamp needs as its upper bound.
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    if (width < 1 || height < 1) {
        ApplyTheme(kThemeArrowCursor); // an empty picture would be an invisible pointer
        return;
    }
    State().hidden = false;
    // Pulls the hot spot into the picture: x = 40 on a picture 32 wide becomes 31. GDK gets these
    // clamped values, so GetApplied reports the ones in use.
    State().applied = {LGuiCursor::Applied::Custom, "", id, std::clamp(hotX, 0, width - 1),
                       std::clamp(hotY, 0, height - 1)};
    GdkDisplay* display = TargetDisplay();
    Apply(display ? gdk_cursor_new_from_surface(display, picture, State().applied.hotX, State().applied.hotY)
                  : nullptr);
}

uint16_t LittleEndian16(const uint8_t* p)
{
    // The bytes 0x10, 0x02 give 0x0210, which is 528.
    return uint16_t(p[0] | (p[1] << 8));
}

} // namespace

void LGuiCursor::SetTargetWindow(GdkWindow* window)
{
    // A bare pointer without a reference: replace it or set it to null before the window is
    // destroyed.
    State().target = window;
}

const LGuiCursor::AppliedCursor& LGuiCursor::GetApplied()
{
    return State().applied;
}

void LGuiCursor::SetCursor(int type)
{
    iMouseHandlerCursorType = type;
    ApplyTheme(type);
}

void LGuiCursor::Restore()
{
    iMouseHandlerCursorType = 0;
    iMouseHandlerIconId = 0;
    pMouseHandlerImageBuffer = nullptr;
    ApplyTheme(kThemeArrowCursor);
}

void LGuiCursor::Hide()
{
    State().hidden = true;
    State().applied = {Applied::Hidden, "", 0, 0, 0};
    GdkDisplay* display = TargetDisplay();
    Apply(display ? gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR) : nullptr);
}

void LGuiCursor::SetResource(int id)
{
    // This call leaves the wanted-cursor fields alone, so the id is recorded after it, even when
    // the picture was missing and the arrow is shown.
    SetCustomCursor(id, 0, 0);
    iMouseHandlerIconId = id;
}

void LGuiCursor::SetCustomCursor(int id, int hotX, int hotY)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", id);
    LGuiJPG picture;
    if (!picture.LoadFromResource(name)) {
        ApplyTheme(kThemeArrowCursor);
        return;
    }
    const std::string cursorFile = LGuiJPG::ResourcePath("cur", std::string(name) + ".cur");
    GetCursorFileHotspot(cursorFile.c_str(), hotX, hotY); // keeps the given spot when it fails
    ApplySurface(picture.GetSurface(), id, hotX, hotY);
}

void LGuiCursor::SetCustomCursor(const LImageBuffer* picture, int hotX, int hotY)
{
    cairo_surface_t* surface = picture ? LPlatformImageReader().CreateImageRefFromImageBuffer(*picture, false) : nullptr;
    if (!surface) {
        ApplyTheme(kThemeArrowCursor);
        return;
    }
    // Only the pointer is kept, so the buffer has to stay valid for as long as a mouse handler may
    // follow it.
    pMouseHandlerImageBuffer = picture;
    ApplySurface(surface, 0, hotX, hotY);
    cairo_surface_destroy(surface);
}

bool LGuiCursor::GetCursorFileHotspot(const char* path, int& x, int& y)
{
    if (!path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t header[kHeaderAndFirstEntryBytes];
    struct stat info;
    // The checks stop at the first failure, so header is filled only from a locked, regular file
    // that is long enough. Closing the descriptor also gives up the lock.
    bool ok = flocktimed(fd, LOCK_SH | LOCK_NB, kFlockTimeout3000Ms) == 0 && fstat(fd, &info) == 0 &&
              S_ISREG(info.st_mode) && size_t(info.st_size) >= sizeof header &&
              pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    close(fd);
    // Only the first entry is read, and only when the file holds it: the
    // entry count is checked for zero, never trusted for more.
    ok = ok && LittleEndian16(header + kTypeOffset) == kCursorFileType && LittleEndian16(header + kCountOffset) != 0;
    if (!ok)
        return false;
    // Written on success only; SetCustomCursor relies on this to keep the caller's hot spot.
    x = LittleEndian16(header + kHotSpotOffset);
    y = LittleEndian16(header + kHotSpotOffset + 2);
    return true;
}
