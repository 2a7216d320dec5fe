#pragma once
// Subtitle streams that a sink carries (the file writers of media output
// fill them): per stream a kind and a singly linked list of clips.

#include "LImageBuffer.h"
#include "LList.h"

#include <cstdint>
#include <memory>

// One clip: a text and, when hasImage is set, a picture; both owned and
// freed with the clip (the list deletes its clips from the head).
struct LSubtitleClip {
    LSubtitleClip() = default;
    LSubtitleClip(const LSubtitleClip&) = delete;
    LSubtitleClip& operator=(const LSubtitleClip&) = delete;
    ~LSubtitleClip();

    char* text = nullptr;           // new[]; nullptr when there is none
    bool hasImage = false;
    LImageBuffer* image = nullptr;  // owned when hasImage
    LSubtitleClip* next = nullptr;
    int64_t startMs = 0;
    int64_t durationMs = 0;
    int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0; // pixels
    bool written = false; // set by the writer that put it into a file
};

struct LSubtitleStream {
    int32_t kind = 0;
    LList<LSubtitleClip> clips;
};

class LSubtitleContainer {
public:
    int GetCount() const { return iCount; }
    LSubtitleStream* GetStream(int index) const { return index >= 0 && index < iCount ? &pStreams[index] : nullptr; }
    // Replaces the streams by `count` empty ones.
    void SetStreamCount(int count);
    // Clears every list and frees the stream array.
    void Clear();

private:
    int iCount = 0;
    std::unique_ptr<LSubtitleStream[]> pStreams;
};
