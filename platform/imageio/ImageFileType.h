#pragma once

// The file formats the library codecs read and write.
enum class ImageFileType {
    kJPEG,
    kPNG,
    kTIFF,
    kJPEG2000,
    kCameraRaw, // read only
};
