#include "ProcessGenSourceOpenSource.h"
#include "LFileOpen.h"
#include "RegularFile.h"

#include "LAMRDecode.h"
#include "LAifFile.h"
#include "LAuFile.h"
#include "LCmdLineConvertToWav.h"
#include "LGSMFile.h"
#include "LGenSourceExtension.h"
#include "LGenSourceOpeners.h"
#include "LGenSourceTempName.h"
#include "LMP3File.h"
#include "LPRSourceToSinkStreaming.h"
#include "LProcessInterfaceRelay.h"
#include "LQCPDecodeData.h"
#include "LFFmpegDecode.h"
#include "LWaveCodecs.h"
#include "LWaveFile.h"
#include "ProcessGenSourceGetError.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned short kTempWaveBits = 16;
constexpr int kAMRChannels = 1;
constexpr int kDS2Channels = 1;
constexpr int kMinRateHz = 1;
constexpr int kMaxRateHz = 1000000;
constexpr char kAuMagic[] = ".snd";

// Captions of the decode dialogs of the window variant.
constexpr const char* kQCPCaption = "Loading QCP File";
constexpr const char* kVOCCaption = "Loading VOC file";
constexpr const char* kDartCaption = "Loading PC Dart file";
constexpr const char* kCommandLineCaption = "Loading file";
constexpr const char* kAMRCaption = "Loading AMR file";
constexpr const char* kDS2Caption = "Loading DS2 file";

// What the two variants do differently.
class OpenVariant {
public:
    virtual LProcessInterface& Interface() = 0;
    // Whether a raw settings dialog may be shown now.
    virtual bool MayAskRawFormat() = 0;
    virtual void* Window() = 0;
    virtual LProcessResult RunDecodeJob(const char* caption, const LGenSourceDecodeJob& job) = 0;

protected:
    ~OpenVariant() = default;
};

// A job interface that keeps the decode jobs' error texts to itself: a quiet
// open reports nothing, and a later step may still open the file. The last
// text is kept for whoever decides what to report.
class QuietInterface final : public LProcessInterfaceRelay {
public:
    explicit QuietInterface(LProcessInterface& inner) : LProcessInterfaceRelay(inner) { }
    void SetError(const char* text) override { m_text = text ? text : ""; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

class ProcessVariant final : public OpenVariant {
public:
    ProcessVariant(LGenSourceOpenInterfaceProcess& openInterface, bool quiet)
        : m_interface(openInterface), m_quiet(openInterface), m_isQuiet(quiet)
    {
    }
    LProcessInterface& Interface() override { return m_interface; }
    bool MayAskRawFormat() override { return m_interface.IsInteractive(); }
    void* Window() override { return m_interface.Window(); }
    LProcessResult RunDecodeJob(const char*, const LGenSourceDecodeJob& job) override
    {
        return m_isQuiet ? job(m_quiet) : job(m_interface);
    }

private:
    LGenSourceOpenInterfaceProcess& m_interface;
    QuietInterface m_quiet;
    bool m_isQuiet;
};

class GUIVariant final : public OpenVariant {
public:
    explicit GUIVariant(LGenSourceOpenInterfaceGUI& openInterface) : m_interface(openInterface) { }
    LProcessInterface& Interface() override { return m_interface; }
    bool MayAskRawFormat() override { return m_interface.IsInteractive(); }
    void* Window() override { return m_interface.Window(); }
    LProcessResult RunDecodeJob(const char* caption, const LGenSourceDecodeJob& job) override
    {
        return LGenSourceGetOpeners().runDecodeDialog(m_interface.Window(), caption, job);
    }

private:
    LGenSourceOpenInterfaceGUI& m_interface;
};

// One open, its steps in the order they are tried.
class OpenRun {
public:
    OpenRun(LSoundSource& source, const char* path, OpenVariant& variant, bool quiet, const char* workPath)
        : m_source(source), m_path(path), m_inProcessPath(path), m_variant(variant), m_job(variant.Interface()), m_quiet(quiet),
          m_workPath(workPath), m_openers(LGenSourceGetOpeners())
    {
        LFile::_GetFileExtensionFromPath(m_extension, path);
    }

    LProcessResult Run()
    {
        LProcessResult result;
        if (RefusedAsNotAFile(result))
            return result;
        if (OpenWithReaders(result))
            return result;
        // From here on the open holds its temporary name, released (and its
        // lock file deleted) when this run ends.
        LGenSourceTempName::Reserve(m_workPath, m_lock, m_tempPath);
        if (DecodeToTempFile(result) || OpenInProcess(result) || StopRequested(result) ||
            CopyThroughMediaInput(result))
            return result;
        return Fail();
    }

private:
    enum class Step { Next, Ended };

    // A source that opened but has no frames (an empty or cut-off file, a
    // stream of garbage) is no result: the later steps still try, and when
    // none opens the file the failure says it holds no audio.
    bool Opened()
    {
        if (m_source.Error())
            return false;
        // Whoever decoded it, a rate outside 1 Hz to 1 MHz is a damaged header.
        if (m_source.GetSampleRate() < kMinRateHz || m_source.GetSampleRate() > kMaxRateHz) {
            m_source = LSoundSource(kSoundStatusBadFormat);
            return false;
        }
        if (m_source.IsStreaming() || m_source.GetEndSample() > 0)
            return true;
        m_openedEmpty = true;
        return false;
    }

    // A pipe, socket, device or folder is refused before any reader or
    // decoder program is given it: their opens and reads would wait for a
    // writer that may never come.
    bool RefusedAsNotAFile(LProcessResult& result)
    {
        const std::string refused = platform::NotRegularFileText(m_path);
        if (refused.empty())
            return false;
        if (!m_quiet)
            m_job.SetError(refused.c_str());
        m_source = LSoundSource(kSoundStatusCannotOpen);
        result = kProcessFailed;
        return true;
    }

    // A stop that came while a step failed ends the open before the next.
    bool StopRequested(LProcessResult& result)
    {
        result = kProcessStopped;
        return m_job.IsToStop();
    }

    // Ends the run with result when the step ended the open.
    bool Ends(Step step) const { return step == Step::Ended; }

    // ---- phase 1: readers that need no temporary file ----

    bool OpenWithReaders(LProcessResult& result)
    {
        result = kProcessDone;
        const char* ext = m_extension;
        if (LGenSourceExtensionIsOneOf(ext, {".wav"})) {
            m_source = LWaveFile::OpenSource(m_path);
            NoteReaderStatus();
            // An MP3 stream under a ".wav" name is no RIFF file; a WAV file whose
            // codec we lack is left to the later steps (a search for MPEG frames
            // in its data could "find" one in noise).
            if (!Opened() && m_readerStatus != kSoundStatusUnsupported && m_readerStatus != kSoundStatusNeedsCodec)
                m_source = LMP3File::OpenSource(m_path, false);
        } else if (LGenSourceExtensionIsOneOf(ext, {".mp3"})) {
            m_source = LMP3File::OpenSource(m_path, false);
            NoteReaderStatus();
        } else if (LGenSourceExtensionIsOneOf(ext, {".aif", ".aiff", ".aifc"})) {
            m_source = LAifFile::OpenSource(m_path);
            NoteReaderStatus();
        } else if (LGenSourceExtensionIsOneOf(ext, {".au"})) {
            m_source = LAuFile::OpenSource(m_path);
            NoteReaderStatus();
        } else if (LGenSourceExtensionIsOneOf(ext, {".gsm"})) {
            m_source = LGSMFile::OpenSource(m_path);
            NoteReaderStatus();
        } else if (const char* section = LGenSourceRawSectionOfExtension(ext)) {
            if (LGenSourceExtensionIsOneOf(ext, {".snd"}) && HasAuHeader()) {
                m_source = LAuFile::OpenSource(m_path);
                NoteReaderStatus();
            } else if (!OpenRaw(section)) {
                result = kProcessStopped;
                return true;
            }
        } else if (LGenSourceExtensionIsOneOf(ext, {".qcp"})) {
            LQCPDecodeData data;
            data.sourcePath = m_path;
            if (Ends(RunAndOpenWave(kQCPCaption, data, data.outputPath, result)))
                return true;
        } else if (LGenSourceExtensionIsOneOf(ext, {".voc"})) {
            m_source = m_openers.openVoc(m_path);
            NoteReaderStatus();
            if (m_source.GetStatus() == kSoundStatusNeedsCodec) {
                LRCAVOCDecodeData data;
                data.sourcePath = m_path;
                if (Ends(RunAndOpenWave(kVOCCaption, data, data.outputPath, result)))
                    return true;
            }
        } else if (LGenSourceExtensionIsOneOf(ext, {".moh", ".mid", ".smf"})) {
            // Only our own readers decode these, and they know why they could not.
            QuietInterface reader(m_job);
            const bool moh = LGenSourceExtensionIsOneOf(ext, {".moh"});
            m_source = moh ? m_openers.openMOH(m_path, reader) : m_openers.openMIDI(m_path, reader);
            if (m_source.Error()) {
                m_readerText = reader.Text();
                NoteReaderStatus();
                result = Fail();
                return true;
            }
        } else {
            return false;
        }
        return Opened();
    }

    void NoteReaderStatus() { m_readerStatus = m_source.GetStatus(); }

    bool HasAuHeader() const
    {
        char magic[sizeof kAuMagic - 1] = {};
        const int fd = LOpenFileForReading(m_path);
        if (fd < 0)
            return false;
        const bool au = read(fd, magic, sizeof magic) == ssize_t(sizeof magic) &&
                        std::memcmp(magic, kAuMagic, sizeof magic) == 0;
        close(fd);
        return au;
    }

    // False when the user cancelled the raw settings dialog.
    bool OpenRaw(const char* section)
    {
        LGenSourceRawFormat format = LRawSettings::Load(section);
        if (m_variant.MayAskRawFormat() && !m_openers.rawSettingsDialog(m_variant.Window(), format, section))
            return false;
        m_source = m_openers.openRaw(m_path, format);
        return true;
    }

    // Runs a decode job; on 0 opens the WAV it wrote, deleting it when the
    // source closes. Ended with 1 on a stop; Next when nothing opened.
    template <class Data>
    Step RunAndOpenWave(const char* caption, Data& data, const char* wave, LProcessResult& result)
    {
        const LProcessResult decoded =
            m_variant.RunDecodeJob(caption, [&data](LProcessInterface& job) { return Process(job, data); });
        if (decoded == kProcessStopped) {
            result = kProcessStopped;
            return Step::Ended;
        }
        if (decoded == kProcessDone)
            m_source = LWaveFile::OpenSourceDeletingFileWhenClosed(wave);
        if (Opened()) {
            result = kProcessDone;
            return Step::Ended;
        }
        return Step::Next;
    }

    // ---- phase 3: decoders that write the temporary file ----

    bool DecodeToTempFile(LProcessResult& result)
    {
        if (!m_tempPath[0])
            return false;
        const char* ext = m_extension;
        if (LGenSourceExtensionIsOneOf(ext, {".dct"})) {
            m_source = m_openers.openDCT(m_job, m_path);
            result = kProcessDone;
            return Opened();
        }
        if (LGenSourceExtensionIsOneOf(ext, {".dart"})) {
            LPCDartDecode data;
            data.inputPath = m_path;
            data.outputPath = m_tempPath;
            const LGenSourceOpeners& openers = m_openers;
            const LProcessResult decoded = m_variant.RunDecodeJob(
                kDartCaption, [&](LProcessInterface& job) { return openers.decodeDart(job, data); });
            // A Dart file that does not decode ends the open, without a text.
            if (decoded != kProcessDone) {
                result = decoded;
                return true;
            }
            // Our WAV reader does not decode TrueSpeech (tag 34): FFmpeg's
            // decoders then read the rewrapped file, which they can probe,
            // instead of the Dart file, which they cannot. The file stays for
            // a later open to reclaim, as the AMR output does.
            m_source = LWaveFile::OpenSource(m_tempPath);
            if (m_source.GetStatus() == kSoundStatusUnsupported)
                m_inProcessPath = m_tempPath;
            result = kProcessDone;
            return Opened();
        }
        if (LGenSourceExtensionIsOneOf(ext, {".oga", ".ogg", ".flac", ".wma", ".aac", ".rec", ".rcd", ".mpc", ".sd2", ".spx"})) {
            LCmdLineConvertToWav data;
            data.sourcePath = m_path;
            data.outputPath = m_tempPath;
            return Ends(RunAndOpenWave(kCommandLineCaption, data, m_tempPath, result));
        }
        if (LGenSourceExtensionIsOneOf(ext, {".amr"})) {
            LAMRDecode data;
            data.sourcePath = m_path;
            data.outputPath = m_tempPath;
            // Every result but 0, a cancel too, goes on to the next step.
            if (m_variant.RunDecodeJob(kAMRCaption, [&data](LProcessInterface& job) {
                    return Process(job, data);
                }) == kProcessDone)
                OpenAMROutput();
            result = kProcessDone;
            return Opened();
        }
        if (LGenSourceExtensionIsOneOf(ext, {".ds2"})) {
            LDS2DecodeData data;
            data.inputPath = m_path;
            std::strcpy(data.outputPath, m_tempPath);
            const LGenSourceOpeners& openers = m_openers;
            const LProcessResult decoded = m_variant.RunDecodeJob(
                kDS2Caption, [&](LProcessInterface& job) { return openers.decodeDS2(job, data); });
            if (decoded == kProcessStopped) {
                result = kProcessStopped;
                return true;
            }
            if (decoded == kProcessDone)
                m_source = m_openers.openRaw(data.outputPath, {data.sampleRate, kDS2Channels, kRawCodecPCM16LE});
            result = kProcessDone;
            return Opened();
        }
        return false;
    }

    // The AMR output is read as raw mono 16-bit PCM at 8000 Hz, when it is
    // there and not empty; it stays for a later open to reclaim.
    void OpenAMROutput()
    {
        const int fd = open(m_tempPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat status;
        if (flock(fd, LOCK_SH | LOCK_NB) == 0 && fstat(fd, &status) == 0 && status.st_size > 0)
            m_source = m_openers.openRaw(m_tempPath, {kAMRRateHz, kAMRChannels, kRawCodecPCM16LE});
        close(fd);
    }

    // ---- phase 4: FFmpeg's decoders in this process ----

    bool OpenInProcess(LProcessResult& result)
    {
        if (LGenSourceExtensionIsOneOf(m_extension, {".avi", ".dv"}))
            return false;
        LFFmpegDecode::OpenSourceThread thread(m_inProcessPath);
        m_job.SetStatus(kDecodingAudioFileText, 0);
        m_job.SetStatus(kOpeningSourceFileText, 1);
        m_job.SetProgressIndeterminateOn();
        if (!thread.Start(LThread::kPriorityJob)) {
            m_source = LFFmpegDecode::OpenSource(m_inProcessPath, &m_job); // no thread to spare: open here
            m_job.SetProgressIndeterminateOff();
            result = m_job.IsToStop() ? kProcessStopped : kProcessDone;
            return Opened() || result == kProcessStopped;
        }
        LSignalObjectRef completion = thread.GetCompletionSignal();
        bool done;
        while (!(done = completion.IsSignaled()) && !m_job.IsToStop())
            m_job.ProcessWaitSignal(completion, kDecodeOpenPollMs);
        m_job.SetProgressIndeterminateOff();
        if (done) {
            m_source = thread.GetResult();
        } else {
            // The decoder gives up at its next read and the thread is joined.
            thread.StopThreadAndWait();
            if (m_job.IsToStop()) {
                result = kProcessStopped;
                return true;
            }
        }
        result = kProcessDone;
        return Opened();
    }

    // ---- phase 5: the media-input subsystem, copied into the temporary WAV ----

    bool CopyThroughMediaInput(LProcessResult& result)
    {
        if (LGenSourceExtensionIsOneOf(m_extension, {".mpdp"}) || !m_tempPath[0])
            return false;
        LProcessResult copied;
        {
            LSoundSource input = m_openers.openMediaInputSound(m_job, m_path);
            if (input.Error())
                return false;
            char name[kMaxPathBytes];
            LFile::_GetFileNameFromPath(name, m_path);
            LPRSourceToSinkStreaming copy;
            copy.statusText = name;
            copy.source = input;
            copy.sink = LWaveFile::OpenSinkPCM(m_tempPath, input.GetSampleRate(), input.GetChannels(),
                                               kTempWaveBits, 0);
            copied = Process(m_job, copy);
        } // the WAV writer closes here, with its final sizes
        if (copied == kProcessStopped) {
            unlink(m_tempPath);
            result = kProcessStopped;
            return true;
        }
        if (copied != kProcessDone) {
            unlink(m_tempPath);
            return false;
        }
        LSoundSource wave = LWaveFile::OpenSourceDeletingFileWhenClosed(m_tempPath);
        if (wave.Error())
            return false;
        m_source = wave;
        result = kProcessDone;
        return Opened();
    }

    // ---- the end of every failed open ----

    LProcessResult Fail()
    {
        const LSoundSource reported = SourceToReport();
        if (!m_quiet) {
            if (!m_readerText.empty())
                m_job.SetError(LGenSourceReaderText(m_path, m_readerText.c_str()).c_str());
            else if (reported.GetStatus() == kSoundStatusOk)
                m_job.SetError(LGenSourceNoAudioText(m_path).c_str());
            else
                ProcessGenSourceGetError(m_job, const_cast<LSoundSource&>(reported), m_path, m_tempPath);
        }
        // The caller never gets a source without audio as if it had opened.
        if (!m_source.Error())
            m_source = LSoundSource(kSoundStatusBadFormat);
        return kProcessFailed;
    }

    // The failure that says most: a file that cannot be read is reported as
    // such, and a reader's verdict (corrupt, codec missing) outweighs the
    // later decoders' "not recognised", which in turn gives way to a step
    // that opened the file and found no audio in it (status 0 here).
    LSoundSource SourceToReport() const
    {
        if (access(m_path, R_OK) != 0)
            return LSoundSource(kSoundStatusCannotOpen);
        const unsigned char last = m_source.GetStatus();
        const bool lastIsVague = last == kSoundStatusErrorSource || last == kSoundStatusUpstreamError ||
                                 last == kSoundStatusOk;
        const bool readerIsTelling = m_readerStatus == kSoundStatusBadFormat ||
                                     m_readerStatus == kSoundStatusNeedsCodec ||
                                     m_readerStatus == kSoundStatusEncrypted;
        if (lastIsVague && readerIsTelling)
            return LSoundSource(m_readerStatus);
        if (lastIsVague && m_openedEmpty)
            return m_source.Error() ? LSoundSource(kSoundStatusOk) : m_source;
        return m_source;
    }

    LSoundSource& m_source;
    const char* m_path;
    // What FFmpeg's decoders open: the file, or the rewrapped copy of a Dart file.
    const char* m_inProcessPath;
    OpenVariant& m_variant;
    LProcessInterface& m_job;
    bool m_quiet;
    const char* m_workPath;
    const LGenSourceOpeners& m_openers;
    char m_extension[kMaxPathBytes] = {};
    char m_tempPath[kMaxPathBytes] = {};
    LLockFile m_lock;
    unsigned char m_readerStatus = kSoundStatusOk;
    // Why the file's own reader failed, when it says.
    std::string m_readerText;
    bool m_openedEmpty = false;
};

void RegisterWaveCodecsOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] { LWaveCodecsRegister(); });
}

} // namespace

template <>
LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceProcess>(LSoundSource& source, const char* path,
                                                                         LGenSourceOpenInterfaceProcess& openInterface,
                                                                         bool quiet, const char* workPath)
{
    RegisterWaveCodecsOnce();
    ProcessVariant variant(openInterface, quiet);
    return OpenRun(source, path, variant, quiet, workPath).Run();
}

template <>
LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(LSoundSource& source, const char* path,
                                                                     LGenSourceOpenInterfaceGUI& openInterface,
                                                                     bool quiet, const char* workPath)
{
    RegisterWaveCodecsOnce();
    GUIVariant variant(openInterface);
    return OpenRun(source, path, variant, quiet, workPath).Run();
}
