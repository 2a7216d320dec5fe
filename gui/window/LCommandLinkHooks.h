#pragma once
// The window layer's side of the command-link button: the controls layer
// draws the button and installs these at start-up (LCommandLinkButtonInstall);
// until then a command link is a blank control that measures 0 x 0.

#include "LControlFlags.h"

class LWindow;

constexpr int kKindCommandLink = LFourChar("clbu");

struct LCommandLinkHooks {
    // Binds a button to the window's control id; false when there is none.
    bool (*init)(LWindow& window, int id, const char* title, const char* note) = nullptr;
    // The size the button on control id needs; false when it has none.
    bool (*measure)(const LWindow& window, int id, int& width, int& height) = nullptr;
};

void LSetCommandLinkHooks(const LCommandLinkHooks& hooks);
