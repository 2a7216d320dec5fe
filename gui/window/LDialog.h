#pragma once
// A dialog: a window opened over a parent and run modally until it closes.
// This is its thin first form; generated layouts come with the dialog layer.

#include "LWindow.h"

class LDialog : public LWindow {
public:
    LDialog() = default;

    // Creates a non-resizable modal window of the client size over parent
    // (null: none), runs it and returns whether it closed with OK. False at
    // once when the window cannot be made.
    bool OpenModal(LWindow* parent, int width, int height);
};
