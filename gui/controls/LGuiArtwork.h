#pragma once

#include <string>
#include <vector>

// The program's own icons, pictures and cursors, drawn here for the dark
// theme and written as the resources folder holds them: "icns/<name>-<size>.png",
// "png/<name>.png" and, per custom cursor, "png/<n>.png" with "cur/<n>.cur".
namespace LGuiArtwork {

constexpr int kIconSizes[] = {16, 32, 128};
constexpr int kCursorPixels = 24;
constexpr int kScratchCursor = 376;  // while scratching a waveform
constexpr int kWaveformCursor = 377; // over a loaded waveform

// The names of the icon sets.
const std::vector<std::string>& IconNames();

// Writes every file below resourcesFolder (whose sub-folders must exist);
// false when one could not be written. Each file is written under a
// temporary name and renamed.
bool Write(const std::string& resourcesFolder);

} // namespace LGuiArtwork
