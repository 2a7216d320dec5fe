#pragma once
// The stereo pan curve of a deck, in the curve editor's pixels (x from the
// track's start at 0 to its end at W, y from full left at 0 to full right at
// H), its built-in shapes, its conversion into the deck's pan points and its
// file "stereopan.dat" in the user data folder (a count byte, then per point
// u16 x and u16 y, little-endian). No window needed.

#include "L2DPointLine.h"
#include "LPanPoint.h"
#include "LSoundSource.h"

#include <string>

namespace StereoPanCurve {

constexpr int kPresetCount = 7; // built-in entries of the preset list
extern const char* const kPresetNames[kPresetCount];

// The length of a track in whole milliseconds.
int LengthMs(int endFrame, int rate);
// How far the quick pans reach: the first 3 s of the track, at most half of
// it (a track without length gives half the width).
int FadeDistance(int endFrame, int rate, int width);
// The points of built-in preset index (0 centred all along, 1..6 the pans),
// with fade distance d; index outside 0..6 gives an empty list.
LPointList PresetPoints(int index, int width, int height, int d);
// The built-in preset the curve equals (0 for the centred line), or -1.
int FindBuiltInPreset(const LPointList& curve, int width, int height, int d);
// Pan of a point at y: -100 full left .. +100 full right, truncated.
signed char PanOf(int y, int height);
// points becomes the curve over a track of endFrame frames (empty for 0).
void FillFadePoints(const LPointList& curve, int width, int height, int endFrame, LList<LPanPoint>& points);
// source moved between the speakers along the curve (the preview's processing).
LSoundSource OpenPanned(const LPointList& curve, int width, int height, LSoundSource& source);

// "<user data folder>/stereopan.dat"
std::string FilePath();
// Reads the curve file into curve (extent kept); a missing, unreadable or
// empty file gives the centred line over the curve's extent. Whole points
// only, at most 64.
void Load(const char* path, LPointList& curve);
// Writes the curve through a temporary name; false when it could not.
bool Save(const char* path, const LPointList& curve);

} // namespace StereoPanCurve
