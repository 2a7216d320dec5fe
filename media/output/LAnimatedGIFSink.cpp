#include "LAnimatedGIFSink.h"

#include "LImage.h"

#include <cstring>

namespace {

constexpr size_t kSignatureBytes = 6;
constexpr size_t kScreenDescriptorBytes = 7;
constexpr size_t kImageDescriptorBytes = 10;
constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImageSeparator = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kColourTableFlag = 0x80;

constexpr unsigned char kLoopExtension[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                              'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};

size_t ColourTableBytes(unsigned char packed)
{
    return 3 * (size_t(2) << (packed & 7));
}

// Skips sub-blocks up to and including the zero-length one.
bool SkipSubBlocks(const unsigned char* gif, size_t length, size_t& position)
{
    while (position < length) {
        const size_t n = gif[position++];
        if (n == 0)
            return true;
        if (n > length - position)
            return false;
        position += n;
    }
    return false;
}

} // namespace

void LAnimatedGIFFrame::Clear()
{
    vScreenDescriptor.clear();
    vImageDescriptor.clear();
    vColourTable.clear();
    vImageData.clear();
    vGlobalTable.clear();
}

bool LAnimatedGIFFrame::SetImageBuffer(const LImageBuffer& image)
{
    LSizedArray<unsigned char> gif;
    LImage::Save(image, gif, LImage::kEncodingGIF);
    return SetGIF(gif.GetData(), gif.GetLength());
}

bool LAnimatedGIFFrame::SetGIF(const unsigned char* gif, size_t length)
{
    Clear();
    if (!gif || length < kSignatureBytes + kScreenDescriptorBytes)
        return false;
    size_t position = kSignatureBytes;
    vScreenDescriptor.assign(gif + position, gif + position + kScreenDescriptorBytes);
    position += kScreenDescriptorBytes;
    const unsigned char packed = vScreenDescriptor[4];
    if (packed & kColourTableFlag) {
        const size_t table = ColourTableBytes(packed);
        if (table > length - position) {
            Clear();
            return false;
        }
        vGlobalTable.assign(gif + position, gif + position + table);
        position += table;
    }
    while (position < length) {
        const unsigned char introducer = gif[position];
        if (introducer == kTrailer)
            return IsPending() || (Clear(), false);
        if (introducer == kExtension) {
            position += 2; // introducer and label
            if (position > length || !SkipSubBlocks(gif, length, position))
                break;
        } else if (introducer == kImageSeparator) {
            if (!ReadImageDescriptor(gif, length, position))
                break;
        } else {
            break;
        }
    }
    Clear();
    return false;
}

bool LAnimatedGIFFrame::ReadImageDescriptor(const unsigned char* gif, size_t length, size_t& position)
{
    if (kImageDescriptorBytes > length - position)
        return false;
    vImageDescriptor.assign(gif + position, gif + position + kImageDescriptorBytes);
    position += kImageDescriptorBytes;
    unsigned char& packed = vImageDescriptor[9];
    if (packed & kColourTableFlag) {
        const size_t table = ColourTableBytes(packed);
        if (table > length - position)
            return false;
        vColourTable.assign(gif + position, gif + position + table);
        position += table;
    } else {
        packed = static_cast<unsigned char>((packed & 0xF8) | (vScreenDescriptor[4] & 7));
        vColourTable = vGlobalTable;
    }
    if (vColourTable.empty())
        return false; // nothing to draw the indices with
    return GetImageData(gif, length, position);
}

bool LAnimatedGIFFrame::GetImageData(const unsigned char* gif, size_t length, size_t& position)
{
    vImageData.clear();
    if (position >= length)
        return false;
    const size_t start = position++; // the LZW minimum code size
    if (!SkipSubBlocks(gif, length, position)) {
        vImageData.clear();
        return false;
    }
    vImageData.assign(gif + start, gif + position);
    return true;
}

LAnimatedGIFSink::LAnimatedGIFSink(const char* path, const LVideoFormat& format)
{
    mFormat = format;
    if (mFormat.GetCode() > 5) {
        mFormat.image = LImageFormat::WithDefaultAlignment(0, format.GetWidth(), format.GetHeight());
        mFormat.image.bottomUp = false;
        mFormat.planeLayout = kImageStoreModeBlock;
    }
    if (!path || !mFile.Open(path) || !mFile.Write("GIF89a", kSignatureBytes)) {
        mFile.Close();
        iErrorCode = kVideoErrorNoSink;
    }
}

LAnimatedGIFSink::~LAnimatedGIFSink()
{
    Finish();
}

bool LAnimatedGIFSink::WriteFrame(const LVideoFrame& frame)
{
    if (Error() || bFinished)
        return false;
    if (mPending.IsPending()) {
        const int32_t delayMs = frame.timeMs - iPreviousTimeMs + iCarriedMs;
        if (!WriteAnimatedGIFFrame(mPending, delayMs))
            return false;
        iCarriedMs = delayMs > 0 ? delayMs % 10 : 0;
        // Written: a failed encode below must not leave it to be written again.
        mPending.Clear();
    }
    if (!mPending.SetImageBuffer(frame.image))
        return false;
    iPreviousTimeMs = frame.timeMs;
    iPosition = frame.timeMs;
    return true;
}

bool LAnimatedGIFSink::Finish()
{
    if (bFinished)
        return false;
    bFinished = true;
    if (!mFile.GetFile().IsOpen())
        return false;
    bool ok = true;
    if (mPending.IsPending())
        ok = WriteAnimatedGIFFrame(mPending, kLastFrameDelayMs);
    mPending.Clear();
    const unsigned char trailer = kTrailer;
    ok = mFile.Write(&trailer, 1) && ok;
    mFile.Close();
    return ok;
}

bool LAnimatedGIFSink::WriteAnimatedGIFFrame(LAnimatedGIFFrame& frame, int32_t delayMs)
{
    if (!frame.IsPending() || frame.vImageDescriptor.size() != kImageDescriptorBytes ||
        frame.vScreenDescriptor.size() != kScreenDescriptorBytes)
        return false;
    // One buffer per frame, so a frame reaches the file in one write.
    std::vector<unsigned char> out;
    if (!bHeaderWritten) {
        out.insert(out.end(), frame.vScreenDescriptor.begin(), frame.vScreenDescriptor.end());
        // The screen descriptor announces the table the first frame carries.
        out[4] = static_cast<unsigned char>(kColourTableFlag | (out[4] & 0x70) | (frame.vImageDescriptor[9] & 7));
        out.insert(out.end(), frame.vColourTable.begin(), frame.vColourTable.end());
        out.insert(out.end(), kLoopExtension, kLoopExtension + sizeof kLoopExtension);
    }
    const uint32_t hundredths = uint32_t(delayMs > 0 ? delayMs / 10 : 0);
    const unsigned char control[8] = {0x21, 0xF9, 0x04, 0x00, uint8_t(hundredths), uint8_t(hundredths >> 8), 0x00, 0x00};
    out.insert(out.end(), control, control + sizeof control);
    const size_t descriptor = out.size();
    out.insert(out.end(), frame.vImageDescriptor.begin(), frame.vImageDescriptor.end());
    if (!bHeaderWritten) {
        out[descriptor + 9] = 0;
    } else {
        out[descriptor + 9] = static_cast<unsigned char>(frame.vImageDescriptor[9] | kColourTableFlag);
        out.insert(out.end(), frame.vColourTable.begin(), frame.vColourTable.end());
    }
    out.insert(out.end(), frame.vImageData.begin(), frame.vImageData.end());
    if (!mFile.Write(out.data(), out.size()))
        return false;
    bHeaderWritten = true;
    return true;
}
