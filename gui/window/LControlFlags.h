#pragma once
// The option records the control adders take by reference (all zero unless
// set), and the four-character ids of the standard buttons.

#include <cstdint>

constexpr int32_t LFourChar(const char (&s)[5])
{
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
                   uint32_t(uint8_t(s[3])));
}

constexpr int kIdOk = LFourChar("ok  ");
constexpr int kIdCancel = LFourChar("not!");
constexpr int kIdHelp = LFourChar("ahlp");
// No id: never found, issues no command. 1 is read back as no id.
constexpr int kNoControlId = -1;
constexpr int kReservedControlId = 1;

// A track bar: the live tip shows the value at the thumb while dragging.
struct LTrackBarFlags {
    bool bLiveToolTip = false;
};

struct LStaticFlags {
    int32_t truncation = 0; // 0 wrap, 1 one line cut in the middle, 2 one line cut at the end
    int32_t alignment = 0;  // 0 left, 1 centred, 2 right
};

struct LGroupBoxFlags {
    int32_t unused = 0;
};

// a != 0: the pane gets its own input window, so it receives button presses
// itself (buttons drawn by their owner); otherwise it is a plain pane.
struct LPaintControlFlags {
    uint8_t a = 0, b = 0, c = 0;
};

// A tab control's tab size and side (0, 0: normal tabs on top; direction 1
// left, 2 bottom, 3 right).
struct LTabControlFlags {
    uint16_t iSize = 0, iDirection = 0;
};

struct LListFlags {
    uint8_t sortable = 0, unused = 0, rowIndent = 0, editAll = 0, singleSelection = 0;
};

struct LTreeFlags {
    int32_t bits = 0; // 8, 16 and 32 are passed on to the tree view
};

struct LButtonFlags {
    int32_t style = 0; // 0 text, 1 icon, 2 bitmap (1 and 2 are bevel buttons)
    uint8_t unused1 = 0;
    uint8_t unused2 = 0;
    uint8_t toggle = 0;
    uint8_t rounded = 0;
    uint8_t withText = 0;
    int32_t iconPosition = 0; // 2: graphic above the title
};

// A control's own text style; each member is in force only with its flag.
struct LControlFontStyle {
    enum : uint16_t { kUseFamily = 1, kUseFace = 2, kUseSize = 4, kUseColour = 8, kUseBackground = 16, kUseJustification = 64 };
    enum : uint16_t { kBold = 1, kItalic = 2, kUnderline = 4 };
    uint16_t flags = 0;
    char family[64] = "";
    int16_t size = 0;
    uint16_t face = 0;
    int16_t justification = 0;
    uint16_t red = 0, green = 0, blue = 0;         // text colour, 16-bit channels
    uint16_t backRed = 0, backGreen = 0, backBlue = 0;
};
