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

// The mixing surface's set, by resource number: pictures and images
// "png/<n>.png" except the one BMP, "bmp/<n>.bmp", and icon sets
// "icns/<n>-<size>.png".
constexpr int kBMPPicture = 387; // the set cue point's face
const std::vector<int>& MixingSurfacePictures();
const std::vector<int>& MixingSurfaceIcons();

// The names of the icon sets.
const std::vector<std::string>& IconNames();

// Writes every file below resourcesFolder (whose sub-folders must exist,
// but for "bmp", made when missing);
// false when one could not be written. Each file is written under a
// temporary name and renamed.
bool Write(const std::string& resourcesFolder);

} // namespace LGuiArtwork
