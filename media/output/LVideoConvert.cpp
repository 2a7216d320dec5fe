/*
 * Fits a video source, and a sound source if there is one, to the output settings and to the sinks
 * opened for them. MatchSources stacks the edit and geometry filters on the source, lets
 * ConvertBase open the sinks with the resulting format, and then converts the video to the format
 * the sink reports. Sound comes last, because its target rate and channel count are known only
 * from the opened sink. The caller's `video` and `sound` are replaced by the filtered sources.
 */
#include "LVideoConvert.h"

#include "LAnimatedGIFSink.h"
#include "LChangeAspectSource.h"
#include "LFFMPEGManager.h"
#include "LFile.h"
#include "LFixedFramerateSource.h"
#include "LPRSurroundSoundMix.h"
#include "LSPConvChannels.h"
#include "LSPConvertRate.h"
#include "LSPPeakLimit.h"
#include "LVPOpeners.h"
#include "LVideoLimitFpsSource.h"
#include "LVideoMinimumFpsSource.h"

#include <algorithm>
#include <vector>

namespace {

LVideoSource ErrorSource()
{
    return LVideoSource(new LVideoSourceError(kVideoErrorNoSource));
}

// Compared in reduced form, so that 32:18 and 16:9 count as the same.
bool SameAspect(LAspectRatio a, LAspectRatio b)
{
    return LAspectRatioReduced(a) == LAspectRatioReduced(b);
}

// A rate of zero or less means "not set" and gives the default; other rates are capped at the
// maximum.
double LimitRate(double rate)
{
    if (rate <= 0)
        return LVideoFormat::kDefaultFrameRate;
    return std::min(rate, LVideoConvert::kLimitRateMaximum);
}

// The picture geometry DV and M2TS outputs store.
struct FixedGeometry {
    // The width at which the picture has its shown shape: 1024x576 is 16:9, though PAL DV stores
    // only 720 columns. For M2TS it equals the stored width.
    int canvasWidth;
    int storedWidth;
    int height;
    LAspectRatio aspect;
};

// Leaves `g` as it was when the format has no fixed geometry; the result tells whether to use it.
bool GetFixedGeometry(const LVideoOutputSettings& s, FixedGeometry& g)
{
    if (s.OutputFormat == kVideoOutputDV) {
        if (s.DV_PAL)
            g = s.DV_WideScreen ? FixedGeometry {1024, 720, 576, {16, 9}} : FixedGeometry {768, 720, 576, {4, 3}};
        else
            g = s.DV_WideScreen ? FixedGeometry {853, 720, 480, {16, 9}} : FixedGeometry {640, 720, 480, {4, 3}};
        return true;
    }
    if (s.OutputFormat == kVideoOutputM2TS) {
        g = s.M2TS_WideScreen ? FixedGeometry {1920, 1920, 1080, {}} : FixedGeometry {1440, 1440, 1080, {}};
        return true;
    }
    return false;
}

// The order matters. The bars are added on the canvas, where the picture has its shown shape; only
// then is the whole squeezed to the stored width, and the last step notes the aspect the player
// must restore. Adding the bars at the stored width would size them for a distorted picture.
LVideoSource ApplyFixedGeometry(LVideoSource source, const FixedGeometry& g)
{
    source = LVPFixAspect::OpenSource(source, LAspectRatio {}, false);
    source = LVPLetterBox::OpenSource(source, g.canvasWidth, g.height, false);
    source = LVPScaleBi::OpenSource(source, g.storedWidth, g.height, false);
    if (source.Error())
        return ErrorSource();
    return LVideoSource(new LChangeAspectSource(source, g.aspect));
}

// FFmpeg's default speaker layout for a channel count, -1 when it has none.
LSpeakerLayout DefaultLayout(int channels)
{
    // The function is looked up at run time and may be absent, so it is tested before the call.
    const platform::FFmpegLibrary& av = LFFMPEGManager::Get();
    if (!av.av_channel_layout_default || channels <= 0)
        return -1;
    AVChannelLayout layout {};
    av.av_channel_layout_default(&layout, channels);
    // The mask is meaningful only in native order; in other orders that union member must not be
    // read.
    if (layout.order != AV_CHANNEL_ORDER_NATIVE)
        return -1;
    return LSpeakerLayoutFromFFmpeg(layout.u.mask);
}

void OpenBoth(LProcessInterface& job, const char* path, const LVideoFormat& format, int rate, uint8_t channels,
              const LVideoOutputSettings& settings, LVideoSink& videoSink, LSoundSink& soundSink,
              std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles)
{
    LVideoFile::OpenFFMPEGSink(job, path, format, rate, channels, settings, videoSink, soundSink, 0, nullptr, navPacks,
                               subtitles);
}

// Has no sound sink to fill, so the caller's one stays as it was.
void OpenVideoOnly(LProcessInterface& job, const char* path, const LVideoFormat& format,
                   const LVideoOutputSettings& settings, LVideoSink& videoSink, std::vector<NAVPackData>* navPacks,
                   LSubtitleContainer* subtitles)
{
    videoSink = LVideoFile::OpenFFMPEGSink(job, path, format, settings, 0, nullptr, navPacks, subtitles);
}

} // namespace

LVideoSource LApplyEditOutputSettings(const LVideoSource& source, const LVideoOutputSettings::tagEditOutput& edit)
{
    if (source.Error())
        return ErrorSource();
    LVideoSource current = source;
    // The targets come from the source before any filter is added. Without Resize they are its own
    // size and aspect, so the steps below act only if a filter has changed them.
    const int targetWidth = edit.Resize ? edit.Width : current->GetFormat().GetWidth();
    const int targetHeight = edit.Resize ? edit.Height : current->GetFormat().GetHeight();
    const LAspectRatio targetAspect = edit.Resize ? LAspectRatio {} : current->GetFormat().aspect;
    if (edit.ChangeFramerate) {
        current = LVideoSource(new LVideoLimitFpsSource(current, LimitRate(edit.Framerate)));
        if (current.Error())
            return ErrorSource();
    }
    if (!SameAspect(current->GetFormat().aspect, targetAspect))
        current = LVPFixAspect::OpenSource(current, targetAspect, false);
    // Tested after the aspect step, since that may change the size itself. The error test must
    // come first, because a failed source has no usable format.
    if (!current.Error() &&
        (current->GetFormat().GetWidth() != targetWidth || current->GetFormat().GetHeight() != targetHeight)) {
        if (edit.ResizeType == 1)
            current = LVPResizeCanvas::OpenSource(current, targetWidth, targetHeight);
        else
            current = LVPLetterBox::OpenSource(current, targetWidth, targetHeight, false);
    }
    return current.Error() ? ErrorSource() : current;
}

// A `sampleRate` or `channels` of 0 means no sound. `video` is overwritten step by step, also when
// a later step fails, so the caller cannot go back to the source passed in.
bool LVideoConvert::MatchSources(LProcessInterface& job, LVideoSource& video, int sampleRate, uint8_t channels,
                                 const char* path, LVideoSink& videoSink, LSoundSink& soundSink,
                                 const LVideoOutputSettings& settings, std::vector<NAVPackData>* navPacks,
                                 LSubtitleContainer* subtitles, bool allowMinimumRate)
{
    if (video.Error())
        return false;
    video = LApplyEditOutputSettings(video, settings.EditOutput);
    if (video.Error())
        return false;
    FixedGeometry geometry {};
    if (GetFixedGeometry(settings, geometry)) {
        video = ApplyFixedGeometry(video, geometry);
        if (video.Error())
            return false;
    }
    // A fixed rate rules out the minimum-rate filter here and the limit at the end:
    // LFixedFramerateSource alone then sets the timing.
    const bool fixedRate = settings.EditOutput.ForceFixedFramerate || settings.IsFixedFramerateRequired();
    if (!fixedRate && allowMinimumRate && settings.IsMinimumFramerateRequired()) {
        video = LVideoSource(new LVideoMinimumFpsSource(video, kMinimumRateGapMs));
        if (video.Error()) {
            video = ErrorSource();
            return false;
        }
    }
    // A copy, because ConvertBase writes the default rate into it when the rate is 0.
    LVideoFormat format = video->GetFormat();
    if (!ConvertBase(job, format, sampleRate, channels, path, videoSink, soundSink, settings, navPacks, subtitles))
        return false;
    // The sink may have settled on another format than the one asked for, so the source follows
    // the sink.
    video = LConvertVideoFormat(video, videoSink->GetFormat(), false);
    if (video.Error())
        return false;
    // Also read from the sink, so the frames keep to the rate the output was opened with.
    const double rate = videoSink->GetFormat().frameRate;
    if (fixedRate) {
        video = LVideoSource(new LFixedFramerateSource(video, rate));
    } else if (!settings.EditOutput.ChangeFramerate && settings.IsLimitFramerateRequired()) {
        video = LVideoSource(new LVideoLimitFpsSource(video, LimitRate(rate)));
        if (video.Error())
            video = ErrorSource();
    }
    return !video.Error();
}

// Rate first, then channels, and the peak limiter at the end, because mixing channels together can
// push peaks up. A 6-channel source with layout -1 going to a 2-channel sink is mixed from the
// default layout for 6 to the default one for 2.
LSoundSource LVideoConvert::MatchSound(const LSoundSource& sound, const LSoundSink& sink, LSpeakerLayout layout)
{
    LSoundSource current = sound;
    current = LSPConvertRate(sink.GetSampleRate()).OpenSource(current);
    const int from = current.GetChannels();
    const int to = sink.GetChannels();
    char path[kMaxPathBytes];
    // The path itself is not used; the call only tells whether FFmpeg is there. The mix needs
    // speaker layouts, which DefaultLayout gets from FFmpeg, so without it a plain channel
    // conversion is used.
    if (LFFMPEGGetPath(path)) {
        if (layout == -1)
            layout = DefaultLayout(from);
        if (to != from)
            current = LPRSurroundSoundMix(layout, DefaultLayout(to)).OpenSource(current);
    } else if (to != from) {
        current = LSPConvChannels(uint8_t(to)).OpenSource(current);
    }
    return LSPPeakLimit(kPeakCeiling).OpenSource(current);
}

bool LVideoConvert::MatchSources(LProcessInterface& job, LVideoSource& video, LSoundSource& sound, const char* path,
                                 LVideoSink& videoSink, LSoundSink& soundSink, const LVideoOutputSettings& settings,
                                 std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles,
                                 bool allowMinimumRate, LSpeakerLayout layout)
{
    // Zero rate and channels make ConvertBase take its branches without sound.
    if (sound.Error())
        return MatchSources(job, video, 0, 0, path, videoSink, soundSink, settings, navPacks, subtitles,
                            allowMinimumRate);
    if (!MatchSources(job, video, sound.GetSampleRate(), sound.GetChannels(), path, videoSink, soundSink, settings,
                      navPacks, subtitles, allowMinimumRate))
        return false;
    // Still a success, but `sound` is left unmatched, so the caller tests `soundSink` before
    // writing to it.
    if (soundSink.Error())
        return true; // written without sound
    sound = MatchSound(sound, soundSink, layout);
    return true;
}

bool LVideoConvert::ConvertBase(LProcessInterface& job, LVideoFormat& format, int sampleRate, uint8_t channels,
                                const char* path, LVideoSink& videoSink, LSoundSink& soundSink,
                                const LVideoOutputSettings& settings, std::vector<NAVPackData>* navPacks,
                                LSubtitleContainer* subtitles)
{
    // Both must be set; one without the other counts as no sound.
    const bool withSound = sampleRate != 0 && channels != 0;
    if (format.frameRate == 0)
        format.frameRate = LVideoFormat::kDefaultFrameRate;
    switch (settings.OutputFormat) {
    case kVideoOutputAVI:
        if (withSound) {
            videoSink.Close();
            soundSink.Close();
            // The track gets the rate and channels from the AVI settings, not those of the source;
            // MatchSound converts to them afterwards.
            if (settings.AVI_Type == 0)
                OpenBoth(job, path, format, settings.AVI_FFMPEG_Samplerate, settings.AVI_FFMPEG_Channels, settings,
                         videoSink, soundSink, navPacks, subtitles);
        } else if (settings.AVI_Type == 0) {
            OpenVideoOnly(job, path, format, settings, videoSink, navPacks, subtitles);
        } else {
            videoSink = LVideoSink(new LVideoSinkError(kVideoErrorNoSink));
        }
        // Covers the cases with and without sound. The result still comes from the test of
        // `videoSink` at the end.
        if (settings.AVI_Type != 0)
            job.SetError("This AVI output type cannot be written.");
        break;
    case kVideoOutputMP4:
    case kVideoOutputM4V: {
        const bool psp = settings.OutputFormat == kVideoOutputMP4 ? settings.MP4.PSPMuxer : settings.M4V.PSPMuxer;
        if (withSound) {
            OpenBoth(job, path, format, sampleRate, channels, settings, videoSink, soundSink, navPacks, subtitles);
        } else if (psp) {
            // The player wants a sound track: a short silent one.
            OpenBoth(job, path, format, kPSPSampleRate, 2, settings, videoSink, soundSink, navPacks, subtitles);
            // The silent track is required here, so one failed sink closes both, unlike the other
            // branches, where only the video sink decides.
            if (videoSink.Error() || soundSink.Error()) {
                videoSink.Close();
                soundSink.Close();
                return false;
            }
            std::vector<int> silence(size_t(kPSPSilenceFrames) * 2, 0);
            for (int written = 0; written < kPSPSilenceFrames;) {
                // Each chunk is written from the start of the buffer, which works because all of
                // it is zero. A total of 20000 frames would go out as 8192, 8192 and 3616.
                const int chunk = std::min(8192, kPSPSilenceFrames - written);
                // A failed write only cuts the silence short; the video is still written.
                if (soundSink.Write(silence.data(), chunk) <= 0)
                    break;
                written += chunk;
            }
            soundSink.Close();
        } else {
            OpenVideoOnly(job, path, format, settings, videoSink, navPacks, subtitles);
        }
        break;
    }
    case 7:
    case kVideoOutputDPG:
    case kVideoOutputHLS:
        // Refused before a sink is opened, so both sinks stay as the caller passed them.
        job.SetError("This video output format cannot be written.");
        return false;
    case kVideoOutputGIF: {
        // Changed as a copy: the caller's format stays, and MatchSources later converts the video
        // to the one the sink reports.
        LVideoFormat gif = format;
        // Pixel codes outside the range from 0 to kPixelFormatR8G8B8A8 are replaced by a 32-bit
        // format of the same size.
        if (gif.GetCode() > kPixelFormatR8G8B8A8 || gif.GetCode() < 0)
            gif.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, gif.GetWidth(), gif.GetHeight());
        gif.image.bottomUp = false;
        videoSink = LVideoSink(new LAnimatedGIFSink(path, gif));
        if (videoSink.Error()) {
            job.SetErrorF("The file \"%s\" could not be created.", path);
            videoSink.Close();
            return false;
        }
        break;
    }
    default:
        // The default branch also receives values that are no known format, so the range is
        // checked before anything is opened.
        if (settings.OutputFormat < 0 || settings.OutputFormat > kVideoOutputXVID) {
            job.SetError("This video output format cannot be written.");
            return false;
        }
        if (withSound)
            OpenBoth(job, path, format, sampleRate, channels, settings, videoSink, soundSink, navPacks, subtitles);
        else
            OpenVideoOnly(job, path, format, settings, videoSink, navPacks, subtitles);
        break;
    }
    // Only the video sink counts; MatchSources treats a missing sound sink as output without
    // sound.
    return !videoSink.Error();
}
