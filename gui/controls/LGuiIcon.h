#pragma once

#include "LGuiImage.h"

#include <vector>

class LPaintContext;

// An icon: one picture per size. Our own icons are PNG sets in the resources'
// "icns" folder, "<name>-<size>.png" for the sizes 16 to 1024; file icons
// come from the desktop's icon theme.
class LGuiIcon {
public:
    static constexpr int kSizes[] = {1024, 512, 256, 128, 48, 32, 16};
    static constexpr int kFileIconSize = 128;

    LGuiIcon() = default;
    explicit LGuiIcon(int id);
    explicit LGuiIcon(const char* name);

    // Loads the named set from the resources; nothing when it is not there.
    bool LoadIcon(const char* name);
    // One picture file as the icon.
    bool LoadFromFilePath(const char* path);
    // The icon the desktop shows for the file, or for its type by extension
    // when the file does not exist (needs a display).
    bool LoadFromFileInfo(const char* path);

    bool IsEmpty() const { return mPictures.empty(); }
    // The largest picture; empty for an empty icon.
    LGuiImage CreateImage() const;
    // The picture that suits a size best (the smallest not below it).
    LGuiImage CreateImageWithSpecificSize(int size) const;
    int GetLargestSize() const;

    // Scaled into the rectangle; nothing for an empty icon.
    void Draw(LPaintContext& context, int x, int y, int width, int height) const;

private:
    struct Picture {
        int size;
        LGuiImage image;
    };
    std::vector<Picture> mPictures; // largest first
};
