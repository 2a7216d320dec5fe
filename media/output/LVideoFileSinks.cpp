#include "LVideoFileSinks.h"

#include "LFFMPEGManager.h"
#include "LFile.h"
#include "LSinkManager.h"
#include "LVOBPackWriter.h"

#include <cstring>
#include <mutex>

bool LVideoFileOutput::Finish()
{
    if (!m_finished) {
        m_finished = true;
        m_result = m_file.Finish();
    }
    return m_result;
}

LVideoFileVideoSink::LVideoFileVideoSink(std::shared_ptr<LVideoFileOutput> output)
    : m_output(std::move(output)), m_writer(m_output->File().GetWriter())
{
    const LEncoderVideoFormat& f = m_output->File().VideoFormat();
    mFormat.image = LImageFormat::WithDefaultAlignment(pixelformat_t(f.pixelFormat), f.width, f.height);
    mFormat.frameRate = f.framerate > 0 ? f.framerate : LVideoFormat::kDefaultFrameRate;
    mFormat.aspect = f.aspect;
}

bool LVideoFileVideoSink::WriteFrame(const LVideoFrame& frame)
{
    if (!frame.IsValid() || m_output->IsFinished())
        return false;
    const LImageFormat& f = frame.image.GetFormat();
    LEncoderPicture picture;
    picture.width = f.width;
    picture.height = f.height;
    picture.planes[0] = frame.image.GetPlaneData(0);
    picture.strides[0] = int(f.stride);
    if (f.code == kPixelFormatYUV420P || f.code == kPixelFormatYUVJ420P) {
        picture.planes[1] = frame.image.GetPlaneData(1);
        picture.planes[2] = frame.image.GetPlaneData(2);
        picture.strides[1] = int(f.strideU);
        picture.strides[2] = int(f.strideV);
        PackPlanes(picture);
    }
    picture.pixelFormat = f.code;
    picture.timeMs = frame.timeMs;
    picture.bottomUp = f.bottomUp;
    if (!m_output->File().WriteFrame(picture))
        return false;
    iPosition = frame.timeMs;
    return true;
}

void LVideoFileVideoSink::PackPlanes(LEncoderPicture& picture)
{
    // Decoders hand out padded rows; the encoders take pictures whose rows
    // are exactly as wide as the picture.
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaHeight = (picture.height + 1) / 2;
    const int widths[3] = {picture.width, chromaWidth, chromaWidth};
    const int heights[3] = {picture.height, chromaHeight, chromaHeight};
    if (picture.strides[0] == widths[0] && picture.strides[1] == widths[1] && picture.strides[2] == widths[2])
        return;
    vPacked.resize(size_t(widths[0]) * size_t(heights[0]) + 2 * size_t(widths[1]) * size_t(heights[1]));
    unsigned char* out = vPacked.data();
    for (int p = 0; p < 3; ++p) {
        const unsigned char* in = picture.planes[p];
        picture.planes[p] = out;
        for (int y = 0; y < heights[p]; ++y, out += widths[p], in += picture.strides[p])
            std::memcpy(out, in, size_t(widths[p]));
        picture.strides[p] = widths[p];
    }
}

LVideoFileSoundSink::LVideoFileSoundSink(std::shared_ptr<LVideoFileOutput> output, int rate, unsigned char channels)
    : LSoundSinkBase(rate, channels), m_output(std::move(output))
{
}

int LVideoFileSoundSink::Write(const int* buffer, int frames)
{
    if (frames <= 0 || m_output->IsFinished() || !m_output->File().WriteSound(buffer, frames))
        return 0;
    framesWritten += frames;
    return frames;
}

bool LVideoFileFinishSink(const LVideoSink& sink)
{
    auto* node = dynamic_cast<LVideoFileVideoSink*>(sink.Get());
    return node && node->Finish();
}

LVideoOutputFile::Writer LVideoFileSinkWriter(const LVideoSink& sink)
{
    auto* node = dynamic_cast<LVideoFileVideoSink*>(sink.Get());
    return node ? node->GetWriter() : LVideoOutputFile::kWriterNone;
}

bool LVideoFileWritersNative::Open(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                   int sampleRate, uint8_t channels, const LVideoOutputSettings& settings,
                                   uint8_t components, LVideoSink& videoSink, LSoundSink& soundSink,
                                   const LVideoOutputAttachments& attachments)
{
    ProcessDataInstallVideoComponents install;
    install.settings = &settings;
    install.components = components;
    install.store = m_store;
    if (Process(job, install) != kProcessDone)
        return false;
    // The in-house AVI writer needs no FFmpeg; every other output does.
    const bool inHouseAVI = settings.OutputFormat == kVideoOutputAVI && settings.AVI_Type == 0 &&
                            settings.AVI_FFMPEG_Type == 2;
    char folder[kMaxPathBytes];
    if (!inHouseAVI && !LFFMPEGGetPathDownload(job, folder, true))
        return false;

    LEncoderVideoFormat encoderFormat;
    encoderFormat.width = format.GetWidth();
    encoderFormat.height = format.GetHeight();
    encoderFormat.framerate = format.frameRate > 0 ? format.frameRate : LVideoFormat::kDefaultFrameRate;
    encoderFormat.aspect = format.aspect;
    auto output = std::make_shared<LVideoFileOutput>();
    const bool withSound = sampleRate > 0 && channels > 0;
    if (!output->File().Open(settings, path, encoderFormat, withSound ? sampleRate : 0, withSound ? channels : 0,
                             m_programFolder, attachments)) {
        job.SetErrorF("The video file \"%s\" could not be created in this format.", path);
        return false;
    }
    videoSink = LVideoSink(new LVideoFileVideoSink(output));
    if (withSound)
        soundSink = LSoundSink(new LVideoFileSoundSink(output, output->File().SampleRate(),
                                                       uint8_t(output->File().Channels())));
    return true;
}

void LVideoFileWritersNative::OpenSinks(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                        int sampleRate, uint8_t channels, const LVideoOutputSettings& settings,
                                        LVideoSink& videoSink, LSoundSink& soundSink, int /*pass*/,
                                        uint8_t** /*passStats*/, std::vector<NAVPackData>* navPacks,
                                        LSubtitleContainer* subtitles)
{
    videoSink.Close();
    soundSink.Close();
    constexpr uint8_t kAll = ProcessDataInstallVideoComponents::kVideoEncoder |
                             ProcessDataInstallVideoComponents::kSoundEncoder |
                             ProcessDataInstallVideoComponents::kFFmpeg;
    if (!Open(job, path, format, sampleRate, channels, settings, kAll, videoSink, soundSink, {navPacks, subtitles})) {
        videoSink.Close();
        soundSink.Close();
    }
}

LVideoSink LVideoFileWritersNative::OpenVideoSink(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                                  const LVideoOutputSettings& settings, int /*pass*/,
                                                  uint8_t** /*passStats*/, std::vector<NAVPackData>* navPacks,
                                                  LSubtitleContainer* subtitles)
{
    LVideoSink videoSink;
    LSoundSink soundSink;
    if (!Open(job, path, format, 0, 0, settings, ProcessDataInstallVideoComponents::kVideoEncoder, videoSink,
              soundSink, {navPacks, subtitles}))
        return LVideoSink();
    return videoSink;
}

void LVideoOutputInstall(const std::string& programFolder, LVideoComponentStore* store)
{
    static std::mutex lock;
    static std::unique_ptr<LVideoFileWritersNative> writers;
    std::lock_guard<std::mutex> guard(lock);
    auto replacement = std::make_unique<LVideoFileWritersNative>(programFolder, store);
    LVideoFileInstallWriters(replacement.get());
    // The one installed before stays alive: a conversion may still use it.
    static std::vector<std::unique_ptr<LVideoFileWritersNative>> retired;
    if (writers)
        retired.push_back(std::move(writers));
    writers = std::move(replacement);
}
