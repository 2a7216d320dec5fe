#pragma once

#include <cstdint>

class LImageBuffer;
typedef struct _GdkWindow GdkWindow;

// Theme cursor types (the numbers controls pass to SetCursor).
enum LThemeCursor : int32_t {
    kThemeArrowCursor = 0,
    kThemeCopyArrowCursor = 1,
    kThemeAliasArrowCursor = 2,
    kThemeContextualMenuArrowCursor = 3,
    kThemeIBeamCursor = 4,
    kThemeCrossCursor = 5,
    kThemePlusCursor = 6,
    kThemeWatchCursor = 7,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemePointingHandCursor = 10,
    kThemeResizeLeftCursor = 17, // shown as the left-right resize cursor
    kThemeResizeRightCursor = 18,
    kThemeResizeLeftRightCursor = 19,
    kThemeNotAllowedCursor = 20,
    kThemeResizeUpCursor = 21,
    kThemeResizeDownCursor = 22,
    kThemeResizeUpDownCursor = 23,
};

// The pointer shape of the painted controls: theme cursors by name, custom
// cursors from our own pictures with the hot spot of the matching ".cur"
// file, and a hidden pointer. The wanted shape is kept process-wide so that
// a control holding the mouse can apply it again. Main thread only.
class LGuiCursor {
public:
    // How the pointer was last set, for the controls that re-apply it.
    enum class Applied { None, Theme, Custom, Hidden };
    struct AppliedCursor {
        Applied kind = Applied::None;
        const char* name = "";  // theme cursor name
        int customId = 0;       // custom cursor picture number
        int hotX = 0, hotY = 0; // custom cursor hot spot
    };

    static void SetCursor(int type);
    // The arrow; forgets the wanted custom cursor and shows a hidden pointer.
    static void Restore();
    static void SetResource(int id);
    // The picture named id from the resources, hot spot from "cur/<id>.cur"
    // when that is a cursor file, else (hotX, hotY); the arrow when there is
    // no picture.
    static void SetCustomCursor(int id, int hotX, int hotY);
    static void SetCustomCursor(const LImageBuffer* picture, int hotX, int hotY);
    // Hides the pointer until the next SetCursor or Restore.
    static void Hide();
    // Nothing to load on this platform; kept for the mouse handler's call.
    static void InitCustomCursor() {}

    // The hot spot of the first cursor of a Windows cursor file; false for a
    // missing, short or non-cursor file.
    static bool GetCursorFileHotspot(const char* path, int& x, int& y);

    // The window cursors are applied to (the one under the pointer); none
    // records the wanted shape only.
    static void SetTargetWindow(GdkWindow* window);
    static const AppliedCursor& GetApplied();

    // The wanted cursor the mouse handlers read.
    static int iMouseHandlerCursorType;
    static int iMouseHandlerIconId;
    static const LImageBuffer* pMouseHandlerImageBuffer;
};
