#pragma once
// The creation flags of the text controls, and the input filter type.

#include "LAlignment.h"

#include <cstdint>

class LWindow;

// A single-line input.
struct LInputFlags {
    bool bPassword = false;
    bool bLowerCaseOnly = false;
    bool bUpperCaseOnly = false;
    bool bNumbersOnly = false;
    bool bReadOnly = false;
};

// A multi-line edit (a text view, in a scroll view with either scroll bar).
struct LEditFlags {
    bool bLowerCaseOnly = false;
    bool bUpperCaseOnly = false;
    bool bNumbersOnly = false;
    bool bReadOnly = false;
    bool bHScroll = false;
    bool bVScroll = false;
    bool bSingleLine = false;
    bool bRich = false;
    int32_t iAlignment = 0; // 0 left, 1 centre, any other value right
};

// Judges the whole text a control would hold after an edit (UTF-8); true
// lets the edit happen.
using LEditFilter = bool (*)(LWindow& window, const char* candidate);
