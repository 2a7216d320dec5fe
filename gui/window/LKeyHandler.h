#pragma once
// The keyboard of one window as packed keys: the mix-in receives the window's
// key presses, repeats and releases (modifier keys included, as lone
// modifiers), calls EvKeyDown/EvKeyRepeat/EvKeyUp/EvChar, keeps the key held
// now for polling, and maps keys to commands through key tables. Keys a
// handler does not use go on to the focused control. Main thread only.

#include "LKey.h"

class LWindow;

class LKeyHandler {
public:
    LKeyHandler() = default;
    virtual ~LKeyHandler();
    LKeyHandler(const LKeyHandler&) = delete;
    LKeyHandler& operator=(const LKeyHandler&) = delete;

    // Each returns whether the key was used.
    virtual bool EvChar(char) { return false; }
    virtual bool EvKeyDown(LKey) { return false; }
    virtual bool EvKeyRepeat(LKey) { return false; }
    virtual bool EvKeyUp(LKey) { return false; }

    void InitKeyHandler(LWindow& window);
    void DestroyKeyHandler();
    LWindow* GetKeyHandlerWindow() const { return keyWindow; }

    // The first entry of table whose key equals key (Caps Lock aside) runs
    // its command on window; otherwise the standard keys: Ctrl+? opens the
    // help, Ctrl+W cancels, Escape cancels a modal window. Inert while a menu
    // is open.
    static bool MapKeyToCommand(LWindow& window, LKey key, const LKeyToCommandMap* table, unsigned long count);
    // Whether key is held now (exactly these modifiers), or, for a lone
    // modifier flag, whether that modifier is down.
    static bool IsKeyPressed(LKey key);

    // The key held now, all windows together.
    static LKey KeyDown;

    // The event handler (public for the signal trampolines).
    bool OnKeyEvent(const _GdkEventKey* event);

private:
    bool OnModifierKey(const _GdkEventKey* event, uint32_t flag);

    LWindow* keyWindow = nullptr;
    unsigned long signalIds[2] = { 0, 0 };
    unsigned heldHardwareKey = 0;
};

// A dialog with the standard keys (Ctrl+? help, Ctrl+W cancels, Escape
// cancels a modal one). The owner calls InitKeyHandler once its window exists.
template <class Base>
class LKeyDialog : public Base, public LKeyHandler {
public:
    ~LKeyDialog() override { DestroyKeyHandler(); }
    bool EvKeyDown(LKey key) override { return MapKeyToCommand(*this, key, nullptr, 0); }
};
