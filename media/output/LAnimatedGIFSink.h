#pragma once
// Video written as one looping GIF89a file: every frame becomes a complete
// one-picture GIF (the image library's GIF encoding), whose blocks are
// re-assembled with a delay per frame. The first frame's palette is the
// file's global colour table; later frames carry local tables. A frame's
// delay is known when the next frame arrives, so the file lags one frame
// behind and the last frame shows for a second.

#include "LSizedArray.h"
#include "LVideoSinkBase.h"

#include "LOutputStreamFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The blocks of one encoded picture.
class LAnimatedGIFFrame {
public:
    // Encodes the picture and splits it; false (and nothing pending) when it
    // cannot be encoded or its GIF is not well formed.
    bool SetImageBuffer(const LImageBuffer& image);
    // Splits a one-picture GIF. Only the last image of the data is kept. An
    // unknown block introducer or data that ends before the trailer fail.
    bool SetGIF(const unsigned char* gif, size_t length);

    bool IsPending() const { return !vImageData.empty(); }
    // Drops the picture once it is in the file.
    void Clear();

    // The logical screen descriptor (7 bytes), the image descriptor (10
    // bytes, its size bits describing the colour table), the colour table and
    // the image data (code size byte, sub-blocks, zero length byte).
    std::vector<unsigned char> vScreenDescriptor;
    std::vector<unsigned char> vImageDescriptor;
    std::vector<unsigned char> vColourTable;
    std::vector<unsigned char> vImageData;

private:
    bool ReadImageDescriptor(const unsigned char* gif, size_t length, size_t& position);
    bool GetImageData(const unsigned char* gif, size_t length, size_t& position);

    std::vector<unsigned char> vGlobalTable;
};

class LAnimatedGIFSink : public LVideoSinkBase {
public:
    static constexpr int32_t kLastFrameDelayMs = 1000;

    // Opens (creates or truncates, exclusive lock) and writes the signature;
    // error code 2 when the file cannot be opened. YUV formats are taken as
    // top-down B8G8R8A8 instead.
    LAnimatedGIFSink(const char* path, const LVideoFormat& format);
    // Finish, when it has not run.
    ~LAnimatedGIFSink() override;

    // Writes the frame before this one (with the time between them as its
    // delay, plus what earlier delays could not hold: a GIF counts in
    // hundredths, so the milliseconds left over are carried to the next
    // frame and the whole file lasts as long as its source), then encodes
    // this one and keeps it. False when the sink is in
    // error, the earlier frame could not be written (it stays pending and is
    // tried again) or this one could not be encoded (nothing stays pending).
    bool WriteFrame(const LVideoFrame& frame) override;

    // Writes the pending frame with a delay of one second and the trailer,
    // and closes the file; false when a write failed or the file was not
    // open. Later frames are refused.
    bool Finish();

    // One frame: graphic control extension, image descriptor, the local
    // colour table for every frame after the first, image data; the first
    // one also writes the screen descriptor, the global colour table and the
    // endless loop extension. The delay is cut to two bytes as
    // (delayMs / 10) modulo 65536.
    bool WriteAnimatedGIFFrame(LAnimatedGIFFrame& frame, int32_t delayMs);

private:
    LOutputStreamFile mFile;
    LAnimatedGIFFrame mPending;
    int32_t iPreviousTimeMs = 0;
    int32_t iCarriedMs = 0; // below one hundredth, not yet shown
    bool bHeaderWritten = false;
    bool bFinished = false;
};
