#pragma once
// How the artwork writers put their files in place (LGuiArtwork*.cpp only).

#include "LGuiImage.h"

#include <string>

namespace LGuiArtwork {

// Renames temporary to path when written, else removes it; true when in place.
bool Publish(const std::string& temporary, const std::string& path, bool written);
// The bytes as the file at path, written under a temporary name and renamed.
bool WriteFileBytes(const std::string& bytes, const std::string& path);
// The picture as a PNG file, written under a temporary name and renamed.
bool WritePNG(const LGuiImage& image, const std::string& path);
// The mixing surface's pictures, images and icons (LGuiArtworkDJ.cpp).
bool WriteMixingSurface(const std::string& folder);

} // namespace LGuiArtwork
