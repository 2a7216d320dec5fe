#pragma once

#include "ImagePixelTarget.h"
#include "LImageBuffer.h"
#include "LImageJob.h"
#include "LImageRowProgress.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Lets a library decoder write straight into an image buffer: the buffer
// becomes B8G8R8A8 of the decoded size (refused past the loaders' pixel
// cap), rows top first, and the decoder's rows report progress to the job
// and hear its stop requests.
class LImageBufferPixelTarget : public ImagePixelTarget {
public:
    LImageBufferPixelTarget(LProcessInterface& job, LImageBuffer& buffer)
        : mJob(job), mBuffer(buffer)
    {
    }

    uint8_t* BeginImage(int32_t width, int32_t height, size_t& stride) override;
    bool RowDone() override;
    bool ShouldStop() override;

    // Whether the job asked to stop while the decoder ran.
    bool WasStopped() const { return bStopped; }

private:
    LProcessInterface& mJob;
    LImageBuffer& mBuffer;
    std::optional<LImageRowProgress> mProgress;
    bool bStopped = false;
};
