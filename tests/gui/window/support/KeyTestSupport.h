#pragma once
// Keys for the window tests: a window shown and mapped, then keys sent to it
// through GDK's test path, waiting until the window's handler saw them.

#include "LKeyHandler.h"
#include "support/WindowTestSupport.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

inline bool ShowAndMap(LWindow& window)
{
    window.ShowWindow(true);
    gtk_window_present(GTK_WINDOW(window.GetGtkWindow()));
    return RunLoopUntil([&] {
        GdkWindow* w = gtk_widget_get_window(window.GetGtkWindow());
        return w != nullptr && gdk_window_is_viewable(w);
    });
}

// Makes one press or release as the keyboard would (the hardware key of the
// first group, Shift added for a second-level key, as GDK's test path does),
// hands it to GTK at the toplevel and serves the loop until seen() holds. A
// key the keymap lacks (a letter of another layout) goes with its keyval
// alone, as an input method would send it, when anyKey is set.
inline bool SendKeyToToplevel(GtkWidget* toplevel, unsigned keyval, unsigned modifiers, bool press,
                              const std::function<bool()>& seen, bool anyKey = false)
{
    GdkWindow* w = gtk_widget_get_window(toplevel);
    if (w == nullptr)
        return false;
    GdkDisplay* display = gdk_window_get_display(w);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && !anyKey)
        return false;
    guint16 hardware = 0;
    for (gint i = 0; i < count; ++i)
        if (keys[i].group == 0 && keys[i].level <= 1) {
            hardware = static_cast<guint16>(keys[i].keycode);
            if (keys[i].level == 1)
                modifiers |= GDK_SHIFT_MASK;
            break;
        }
    g_free(keys);
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(w));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = hardware;
    event->key.group = 0;
    const unsigned modifierKeys[] = { GDK_KEY_Shift_L, GDK_KEY_Shift_R, GDK_KEY_Control_L, GDK_KEY_Control_R,
                                      GDK_KEY_Alt_L,   GDK_KEY_Alt_R,   GDK_KEY_Super_L,   GDK_KEY_Super_R,
                                      GDK_KEY_Caps_Lock };
    for (unsigned m : modifierKeys)
        if (m == keyval)
            event->key.is_modifier = 1;
    gunichar c = gdk_keyval_to_unicode(keyval);
    char text[8] = {};
    if (c != 0 && (modifiers & GDK_CONTROL_MASK) == 0)
        g_unichar_to_utf8(c, text);
    event->key.string = g_strdup(text);
    event->key.length = static_cast<gint>(strlen(text));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (seat != nullptr && gdk_seat_get_keyboard(seat) != nullptr)
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return RunLoopUntil(seen);
}

inline bool SendKey(LWindow& window, unsigned keyval, unsigned modifiers, bool press,
                    const std::function<bool()>& seen)
{
    return SendKeyToToplevel(window.GetGtkWindow(), keyval, modifiers, press, seen);
}

// Counts every key event a window's handler sees.
struct KeyRecorder : public LKeyHandler {
    std::vector<LKey> downs, ups, repeats;
    std::vector<char> chars;
    int events = 0;
    bool EvChar(char c) override { chars.push_back(c); return false; }
    bool EvKeyDown(LKey key) override { downs.push_back(key); ++events; return false; }
    bool EvKeyRepeat(LKey key) override { repeats.push_back(key); ++events; return false; }
    bool EvKeyUp(LKey key) override { ups.push_back(key); ++events; return false; }
};

// A private folder under $TMPDIR that the test environment points at.
struct PrivateTempFolder {
    std::string path;
    PrivateTempFolder()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorn-keys-XXXXXX";
        char* made = mkdtemp(pattern.data());
        path = made != nullptr ? made : "";
    }
    ~PrivateTempFolder()
    {
        if (!path.empty())
            RemoveTree(path);
    }
    static void RemoveTree(const std::string& dir)
    {
        GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
        if (d != nullptr) {
            while (const char* name = g_dir_read_name(d)) {
                const std::string child = dir + "/" + name;
                if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK))
                    RemoveTree(child);
                else
                    unlink(child.c_str());
            }
            g_dir_close(d);
        }
        rmdir(dir.c_str());
    }
};
