// Real key events become packed keys whose stored form never changes, and the
// texts the user sees for them.
#include "LKeyHandler.h"
#include "LWindow.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sends made key events to a window and checks the packed code each one becomes and the text
// GetDescription writes for it. The fixture opens a new window with its key handler for each test,
// and Press waits for both the press and the release before it returns the recorded key. A code
// has the character in its low 16 bits or a special key's number in its top byte, with the
// modifier bits between. So 0x0003002F is the slash, 0x2F, with Ctrl 0x00010000 and Shift
// 0x00020000. The last test builds its keys by hand and needs no window.
struct RecordingWindow : public LWindow, public KeyRecorder {
};

class KeyPacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        setenv("LC_ALL", "C.UTF-8", 1);
        ASSERT_TRUE(window.CreateResizableModelessWindow(200, 120));
        window.InitKeyHandler(window);
        // The held key is shared by all windows, and a case may end with a
        // modifier its made events claimed but never released.
        LKeyHandler::KeyDown = LKey();
        ASSERT_TRUE(ShowAndMap(window));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there may be no window to draw or
        // destroy.
        if (window.HasWindow()) {
            cairo_surface_t* shot = RenderRootView(window);
            SaveScreenshot(shot, "KeyPacking_window");
            cairo_surface_destroy(shot);
            window.DestroyKeyHandler();
            window.DestroyCommon();
        }
    }
    // Press and release; the key the press gave.
    LKey Press(unsigned keyval, unsigned modifiers)
    {
        const size_t before = window.downs.size();
        // EXPECT and not ASSERT, because a fatal check can only return from a function without a
        // result.
        EXPECT_TRUE(SendKey(window, keyval, modifiers, true, [&] { return window.downs.size() > before; }));
        const size_t ups = window.ups.size();
        EXPECT_TRUE(SendKey(window, keyval, modifiers, false, [&] { return window.ups.size() > ups; }));
        // When no press arrived this is an empty key, so a case cannot pass on the key of the case
        // before.
        return window.downs.size() > before ? window.downs.back() : LKey();
    }
    static std::string Describe(LKey key)
    {
        char text[LKey::kDescriptionBytes];
        key.GetDescription(text);
        return text;
    }
    RecordingWindow window;
};

struct PackingCase {
    const char* name;
    unsigned keyval;
    unsigned modifiers;
    uint32_t code;
    const char* description;
};

// The code keeps the unshifted key and only the text shows what Shift makes of it: Shift-1 is
// stored as 0x31 with 0x00020000 and reads "!". A letter is stored as its capital and keeps the
// word Shift in its text.
TEST_F(KeyPacking, RealKeyEventsGiveTheStoredCodesAndTheirTexts)
{
    // Special keys put their number in the top byte and leave the character empty: Ctrl+Left is
    // 123 shifted by 24 bits, with 0x00010000 added, which is 0x7B010000.
    const PackingCase cases[] = {
        { "Shift-1 is 1 with Shift, read as !", GDK_KEY_1, GDK_SHIFT_MASK, 0x00020031, "!" },
        { "a is A", GDK_KEY_a, 0, 0x00000041, "A" },
        { "Shift-A is A with Shift", GDK_KEY_A, GDK_SHIFT_MASK, 0x00020041, "Shift+A" },
        { "space", GDK_KEY_space, 0, 0x00000020, "Space" },
        { "Ctrl+Shift+/ reads Ctrl+?", GDK_KEY_slash, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 0x0003002F, "Ctrl+?" },
        { "Ctrl+W", GDK_KEY_w, GDK_CONTROL_MASK, 0x00010057, "Ctrl+W" },
        { "Super+Alt+X in the stored order", GDK_KEY_x, GDK_MOD1_MASK | GDK_SUPER_MASK, 0x00180058, "Super+Alt+X" },
        { "Return", GDK_KEY_Return, 0, 36u << 24, "↩" },
        { "Escape", GDK_KEY_Escape, 0, 53u << 24, "⎋" },
        { "Tab", GDK_KEY_Tab, 0, 48u << 24, "⇥" },
        { "BackSpace", GDK_KEY_BackSpace, 0, 51u << 24, "⌫" },
        { "F5", GDK_KEY_F5, 0, 96u << 24, "F5" },
        { "F1", GDK_KEY_F1, 0, 122u << 24, "F1" },
        { "Ctrl+Left", GDK_KEY_Left, GDK_CONTROL_MASK, (123u << 24) | 0x00010000, "Ctrl+←" },
        { "Up", GDK_KEY_Up, 0, 126u << 24, "↑" },
        { "Page Down", GDK_KEY_Page_Down, 0, 121u << 24, "⇟" },
        { "Delete", GDK_KEY_Delete, 0, 117u << 24, "⌦" },
        { "Home", GDK_KEY_Home, 0, 115u << 24, "↖" },
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LKey key = Press(c.keyval, c.modifiers);
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(Describe(key), c.description);
    }
}

TEST_F(KeyPacking, KeypadDigitsEqualTheMainDigits)
{
    const LKey keypad = Press(GDK_KEY_KP_5, 0);
    // The test path may add Shift to reach the keypad digit: compare like with like.
    const LKey main = Press(GDK_KEY_5, keypad.HasModifier(LKey::kModShift) ? GDK_SHIFT_MASK : 0);
    EXPECT_EQ(keypad.Character(), u'5');
    EXPECT_EQ(keypad.code, main.code);
}

TEST_F(KeyPacking, LoneShiftIsTheModifierAloneAndReadsAsItsName)
{
    const size_t before = window.downs.size();
    // Press is not used here, because it sends one state for both events, while Shift is not yet
    // held at its press and is held at its release.
    ASSERT_TRUE(SendKey(window, GDK_KEY_Shift_L, 0, true, [&] { return window.downs.size() > before; }));
    EXPECT_EQ(window.downs.back().code, 0x00020000u);
    EXPECT_EQ(Describe(window.downs.back()), "Shift");
    ASSERT_TRUE(SendKey(window, GDK_KEY_Shift_L, GDK_SHIFT_MASK, false, [&] { return !window.ups.empty(); }));
    EXPECT_EQ(window.ups.back().code, 0x00020000u);
}

TEST_F(KeyPacking, CtrlNeverTypesACharacter)
{
    // Ctrl+A goes first, while chars is still empty; the plain key after it shows that characters
    // are recorded at all.
    Press(GDK_KEY_a, GDK_CONTROL_MASK);
    EXPECT_TRUE(window.chars.empty());
    Press(GDK_KEY_a, 0);
    ASSERT_EQ(window.chars.size(), 1u);
    // The typed character keeps its case, unlike the key code, which has the capital A.
    EXPECT_EQ(window.chars.back(), 'a');
}

TEST(KeyDescriptions, StoredKeysReadTheSameWithoutAnEvent)
{
    REQUIRE_GUI();
    struct Case {
        LKey key;
        const char* text;
    };
    // Without an event Shift is spelled out, as in "Shift+Ctrl+A". The special space key and the
    // space character have different texts, an empty key has an empty one, and an unlisted number
    // reads "Unknown".
    const Case cases[] = {
        { LKey(), "" },
        { LKey::Special(LKey::kKeySpace), "␣" },
        { LKey::Char(u' ', LKey::kModCtrl | LKey::kModShift), "Shift+Ctrl+Space" },
        { LKey(0x00030000), "Shift+Ctrl" },
        { LKey::Special(200), "Unknown" },
        { LKey::Char(u'A', LKey::kModShift | LKey::kModCtrl), "Shift+Ctrl+A" },
        { LKey::Char(u'É'), "É" },
    };
    for (const Case& c : cases) {
        char text[LKey::kDescriptionBytes];
        c.key.GetDescription(text);
        EXPECT_STREQ(text, c.text) << std::hex << c.key.code;
    }
    // The single byte 0xC9 gives no key code, although the same number as a 16-bit character is
    // the É that reads well above.
    EXPECT_EQ(LKey::CharToKeyCode(static_cast<char>(0xC9)), 0u);
}

} // namespace
