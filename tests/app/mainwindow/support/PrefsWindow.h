#pragma once
// The main window with the preferences sheet and the device-change question
// scripted: the sheet's stand-in edits the settings as a user would and says
// whether OK closed it; the question is answered and counted.
#include "MainPrefsHooks.h"
#include "support/MainTestWindow.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class PrefsWindow : public MainTestWindow {
public:
    bool RunSettingsSheet(unsigned long page, bool& libraryChanged) override
    {
        pages.push_back(page);
        return sheet ? sheet(libraryChanged) : false;
    }
    void RunDeviceChangeAlert(LAlertWithButtonTextAndCheckBox& alert) override
    {
        ++deviceQuestions;
        questionText = alert.text;
        alert.result = deviceAnswer;
        alert.bChecked = deviceCheck;
    }

    std::function<bool(bool& libraryChanged)> sheet;
    std::vector<unsigned long> pages;
    int deviceQuestions = 0;
    std::string questionText;
    short deviceAnswer = 1;
    bool deviceCheck = false;
};

// Records what applying the preferences asked of the deck and autoplay owners.
class RecordingPrefsHooks : public MainPrefsHooks {
public:
    void StopAllAudio() override { calls.push_back("stop all"); }
    void ClearDeck(int deck) override { calls.push_back("clear " + std::to_string(deck)); }
    void FeedToChanged() override { calls.push_back("feed to"); }
    std::vector<std::string> calls;
};

// Twenty seconds of a 440 Hz tone as a 16-bit stereo 44.1 kHz WAV file.
inline void WriteTone(const std::string& path)
{
    constexpr int kRate = 44100, kFrames = kRate * 20;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + kFrames * 4);
    out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    out.write("data", 4);
    u32(kFrames * 4);
    for (int f = 0; f < kFrames; ++f) {
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * f / kRate));
        u16(uint16_t(v)), u16(uint16_t(v));
    }
}
