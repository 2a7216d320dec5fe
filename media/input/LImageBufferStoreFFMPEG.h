#pragma once
// The store of an image buffer whose pixels are a decoded FFmpeg picture:
// it holds its own reference to the picture's buffers, so the pixels stay
// as they are however long the frame is kept and whatever the decoder
// decodes next, and a reference to the manager whose library frees them.

#include "FFmpegLibrary.h"
#include "LImageBufferStore.h"

#include <memory>

class LFFMPEGSourceManager;

class LImageBufferStoreFFMPEG final : public LImageBufferStore {
public:
    // References `picture` (null GetData() when that fails). Planar pictures
    // are seen through an array of plane pointers, packed ones as one block.
    LImageBufferStoreFFMPEG(const platform::FFmpegLibrary& ffmpeg, std::shared_ptr<LFFMPEGSourceManager> manager,
                            const AVFrame* picture, bool planar);
    ~LImageBufferStoreFFMPEG() override;
    LImageBufferStoreFFMPEG(const LImageBufferStoreFFMPEG&) = delete;
    LImageBufferStoreFFMPEG& operator=(const LImageBufferStoreFFMPEG&) = delete;

    int32_t GetStoreID() const override { return kImageStoreVideoFrame; }
    // Never reused for a heap block.
    bool IsCompatibleStore(int32_t, uint64_t) const override { return false; }
    // Whether this store already holds the picture whose first plane is `data`.
    bool Holds(const uint8_t* data) const { return m_picture && m_picture->data[0] == data; }

private:
    const platform::FFmpegLibrary& m_ffmpeg;
    std::shared_ptr<LFFMPEGSourceManager> m_manager;
    AVFrame* m_picture = nullptr;
    uint8_t* m_planes[3] = {};
};
