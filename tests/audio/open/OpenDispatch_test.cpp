// The dispatcher's order of steps, seen through fake entry points: which
// reader or job each extension reaches, what ends an open, how the window
// variant's single interaction is used, the temporary name and its lock,
// and the failure texts.
#include "LGenSourceOpeners.h"
#include "LGenSourceSupport.h"
#include "LGenSourceTempName.h"
#include "LSilenceSourceBase.h"
#include "LUserSetting.h"
#include "LWaveFile.h"
#include "ProcessGenSourceGetError.h"
#include "ProcessGenSourceOpenSource.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;
using namespace opentest;

namespace {

constexpr int kFakeFrames = 1000;

// What the fake entry points were asked, in order.
std::vector<std::string> gCalls;
// The copy openRaw takes of the format it was handed. SetUp does not reset it, so it says
// something only after the test has opened a file that reaches the raw step.
LGenSourceRawFormat gRawFormat;
unsigned char gStatus = kSoundStatusOk;        // what the fake readers answer
LProcessResult gJobResult = kProcessFailed;    // what the fake decode jobs answer
bool gDialogConfirms = true;
std::string gWaveToCopy;                       // a fake job's output, when set
int gFrames = kFakeFrames;                     // the length of a fake reader's source
std::string gReaderReason;                     // what a fake reader tells its job

// Reads the globals at the moment a fake reader is called, not when the openers are installed. A
// test can therefore change gStatus or gFrames after SetUp and the next open sees it. gFrames
// counts only while gStatus is kSoundStatusOk; with 0 the reader succeeds with an empty source.
LSoundSource Answer()
{
    if (gStatus != kSoundStatusOk)
        return LSoundSource(gStatus);
    return LSoundSource(new LSilenceSourceBase(8000, 1, gFrames));
}

// The lambdas capture nothing and talk to the tests through the globals above. Each entry they add
// to gCalls starts with one word naming the step; raw, dialog, box and progress add a space and
// their argument. The step table cuts at that first space, so a new fake must keep the form and
// have no space inside its step word.
LGenSourceOpeners FakeOpeners()
{
    LGenSourceOpeners openers {};
    // The format is copied because the tests look at it after the open has returned.
    openers.openRaw = [](const char* path, const LGenSourceRawFormat& format) {
        gCalls.push_back(std::string("raw ") + path);
        gRawFormat = format;
        return Answer();
    };
    openers.openVoc = [](const char*) { gCalls.emplace_back("voc"); return Answer(); };
    // The reason is handed to the job before the reader answers. It does not change the answer,
    // which still depends on gStatus alone, so a test that wants a failure with a reason sets
    // both.
    openers.openMIDI = [](const char*, LProcessInterface& job) {
        gCalls.emplace_back("midi");
        if (!gReaderReason.empty())
            job.SetError(gReaderReason.c_str());
        return Answer();
    };
    openers.openMOH = [](const char*, LProcessInterface& job) {
        gCalls.emplace_back("moh");
        if (!gReaderReason.empty())
            job.SetError(gReaderReason.c_str());
        return Answer();
    };
    openers.openDCT = [](LProcessInterface&, const char*) { gCalls.emplace_back("dct"); return Answer(); };
    // A decode job answers with gJobResult, so gStatus has no influence on it. Its audio would
    // travel through the file named by data.outputPath and not through a returned source.
    openers.decodeDart = [](LProcessInterface&, LPCDartDecode& data) {
        gCalls.emplace_back("dart");
        if (!gWaveToCopy.empty())
            WriteBytes(data.outputPath, ReadBytes(gWaveToCopy));
        return gJobResult;
    };
    // Changes the caller's data as well as answering: it appends ".raw" to the output path in
    // place, which needs room for four more characters, and sets the rate. It writes no file; when
    // gJobResult is kProcessDone the open goes on to openRaw, which is fake too and reads nothing.
    openers.decodeDS2 = [](LProcessInterface&, LDS2DecodeData& data) {
        gCalls.emplace_back("ds2");
        std::strcat(data.outputPath, ".raw");
        data.sampleRate = 16000;
        return gJobResult;
    };
    // Does not use Answer(): with no wave set this step fails even while gStatus is
    // kSoundStatusOk. That is why "a.xyz" with an Ok reader status still ends in kProcessFailed.
    openers.openMediaInputSound = [](LProcessInterface&, const char*) {
        gCalls.emplace_back("media");
        return gWaveToCopy.empty() ? LSoundSource(kSoundStatusNeedsCodec)
                                   : LWaveFile::OpenSource(gWaveToCopy.c_str());
    };
    // 11025 differs from the rates the tests store or expect as defaults, so finding it in
    // gRawFormat shows that the edited format went on to the reader. The rate is written even when
    // the dialog is then refused.
    openers.rawSettingsDialog = [](void*, LGenSourceRawFormat& format, const char* section) {
        gCalls.push_back(std::string("dialog ") + section);
        format.sampleRate = 11025;
        return gDialogConfirms;
    };
    openers.showErrorBox = [](void*, const char* text) { gCalls.push_back(std::string("box ") + text); };
    // Runs the job at once, on the calling thread, and hands its result back. The caption is
    // recorded first, so "progress" comes before the job's own entry. The job reports to a local
    // RecordingJob, so its statuses and errors are gone when the lambda returns.
    openers.runDecodeDialog = [](void*, const char* caption, const LGenSourceDecodeJob& job) {
        gCalls.push_back(std::string("progress ") + caption);
        RecordingJob dialog;
        return job(dialog);
    };
    return openers;
}

class OpenDispatch : public ::testing::Test {
protected:
    // The settings folder is moved into the scratch folder before anything is opened, so that
    // stored raw formats come from the test itself and not from the user's own settings. The fake
    // answers are put back to their defaults because they are globals and would otherwise carry
    // over from the test before.
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
        gCalls.clear();
        gStatus = kSoundStatusOk;
        gJobResult = kProcessFailed;
        gDialogConfirms = true;
        gWaveToCopy.clear();
        gFrames = kFakeFrames;
        gReaderReason.clear();
        LGenSourceSetOpeners(FakeOpeners());
    }
    // The openers are shared by the whole process, so the default ones go back in for tests that
    // run afterwards.
    void TearDown() override { LGenSourceSetOpeners(LGenSourceDefaultOpeners()); }

    // A file of junk that no decoder recognises.
    std::string Junk(const std::string& name)
    {
        const std::string path = scratch.Path(name);
        WriteBytes(path, Bytes(4096, 0x5a));
        return path;
    }

    // The interface is built anew for each call, so its interactive state does not carry over
    // between opens, while statuses and errors gather in the caller's job. A test that reuses a
    // job has to clear job.errors itself before counting them again.
    LProcessResult Open(const std::string& path, LSoundSource& source, RecordingJob& job, bool quiet = true,
                        bool interactive = false)
    {
        LGenSourceOpenInterfaceProcess openInterface(job, interactive);
        return ProcessGenSourceOpenSource(source, path.c_str(), openInterface, quiet, "");
    }

    // Compares whole entries, argument included: "dialog RawAudio" can match, "dialog" alone
    // cannot. Steps without an argument, such as "media", match by their bare word.
    bool Called(const std::string& call) const
    {
        return std::find(gCalls.begin(), gCalls.end(), call) != gCalls.end();
    }

    // Must stay ahead of temp, which is constructed from it. Members are destroyed in reverse
    // order, so temp also goes before the folder it was given.
    ScratchFolder scratch;
    TempFolderScope temp {scratch};
};

// One open and what it should leave behind. readerStatus feeds the fake readers and jobResult the
// fake decode jobs; a row may need both, as the successful "a.ds2" does: its job must answer
// kProcessDone and the raw reader after it kSoundStatusOk.
struct StepRow {
    const char* name;
    unsigned char readerStatus;
    LProcessResult jobResult;
    LProcessResult expected;
    std::vector<std::string> calls; // the fake calls, in order
    bool triesFFmpegInProcess;
};

// Follow "a.dct" with an encrypted status: the dct reader fails, the in-process decoder is tried
// on junk and fails, and the media step answers kSoundStatusNeedsCodec because no wave is set. The
// result is kProcessFailed with the calls dct, media. Extensions are matched without regard to
// case, as "a.SMF" checks.
TEST_F(OpenDispatch, EachExtensionReachesItsStepsInOrder)
{
    const std::vector<StepRow> rows = {
        {"a.mid", kSoundStatusOk, kProcessFailed, kProcessDone, {"midi"}, false},
        {"a.SMF", kSoundStatusOk, kProcessFailed, kProcessDone, {"midi"}, false},
        {"a.moh", kSoundStatusOk, kProcessFailed, kProcessDone, {"moh"}, false},
        {"a.voc", kSoundStatusOk, kProcessFailed, kProcessDone, {"voc"}, false},
        {"a.dct", kSoundStatusOk, kProcessFailed, kProcessDone, {"dct"}, false},
        // A reader that fails goes on to FFmpeg and the media-input manager.
        // Only our synthesiser plays MIDI: its failure ends the open.
        {"a.mid", kSoundStatusBadFormat, kProcessFailed, kProcessFailed, {"midi"}, false},
        {"a.dct", kSoundStatusEncrypted, kProcessFailed, kProcessFailed, {"dct", "media"}, true},
        // The other kind of ".voc" goes to the RCA decoder, which has no program here.
        {"a.voc", kSoundStatusNeedsCodec, kProcessFailed, kProcessFailed, {"voc", "media"}, true},
        // A Dart file that does not decode ends the open at once.
        {"a.dart", kSoundStatusOk, kProcessFailed, kProcessFailed, {"dart"}, false},
        {"a.dart", kSoundStatusOk, kProcessStopped, kProcessStopped, {"dart"}, false},
        {"a.ds2", kSoundStatusOk, kProcessDone, kProcessDone, {"ds2", "raw"}, false},
        {"a.ds2", kSoundStatusOk, kProcessStopped, kProcessStopped, {"ds2"}, false},
        {"a.ds2", kSoundStatusOk, kProcessFailed, kProcessFailed, {"ds2", "media"}, true},
        // ".avi" and ".dv" skip the in-process decoders, ".mpdp" the media-input manager.
        {"a.avi", kSoundStatusOk, kProcessFailed, kProcessFailed, {"media"}, false},
        {"a.dv", kSoundStatusOk, kProcessFailed, kProcessFailed, {"media"}, false},
        {"a.mpdp", kSoundStatusOk, kProcessFailed, kProcessFailed, {}, true},
        {"a.xyz", kSoundStatusOk, kProcessFailed, kProcessFailed, {"media"}, true},
    };
    for (const StepRow& row : rows) {
        // The rows share one fixture, so the record is emptied for each; the new job below does
        // the same for its statuses and errors.
        gCalls.clear();
        gStatus = row.readerStatus;
        gJobResult = row.jobResult;
        RecordingJob job;
        LSoundSource source;
        EXPECT_EQ(row.expected, Open(Junk(row.name), source, job)) << row.name;
        std::vector<std::string> calls;
        // "raw /some/path" becomes "raw". An entry without a space gives npos, and substr then
        // keeps the whole word.
        for (const std::string& call : gCalls)
            calls.push_back(call.substr(0, call.find(' ')));
        EXPECT_EQ(row.calls, calls) << row.name;
        // The in-process decoder is not among the fake entry points, so it leaves nothing in
        // gCalls. Its status line is the only trace, compared exactly, so rewording that status
        // means changing this string too.
        const bool triedInProcess =
            std::find(job.statuses.begin(), job.statuses.end(), "0:Decoding Audio File") != job.statuses.end();
        EXPECT_EQ(row.triesFFmpegInProcess, triedInProcess) << row.name;
        // The source must be usable exactly when the open reports kProcessDone; a stop counts as
        // an error here just as a failure does.
        EXPECT_EQ(row.expected == kProcessDone, !source.Error()) << row.name;
        EXPECT_TRUE(job.errors.empty()) << row.name; // quiet
    }
}

TEST_F(OpenDispatch, RawFilesUseTheStoredFormatAndTheDialogWhenInteractive)
{
    RecordingJob job;
    LSoundSource source;
    EXPECT_EQ(kProcessDone, Open(Junk("a.vox"), source, job));
    EXPECT_EQ(8000, gRawFormat.sampleRate);
    EXPECT_EQ(1, gRawFormat.channels);
    EXPECT_EQ(kRawCodecDialogicADPCM, gRawFormat.codec);

    // These values go under "RawAudio" while the codec is left alone, so the open below mixes two
    // stored values with a default codec. The ".vox" format has its own section, "VoxAudio".
    ASSERT_TRUE(LUserSettingSetString("RawAudio", "SampleRate", "22050"));
    ASSERT_TRUE(LUserSettingSetString("RawAudio", "Channels", "2"));
    EXPECT_EQ(kProcessDone, Open(Junk("a.raw"), source, job));
    EXPECT_EQ(22050, gRawFormat.sampleRate);
    EXPECT_EQ(2, gRawFormat.channels);
    EXPECT_EQ(kRawCodecPCM16LE, gRawFormat.codec);
    EXPECT_FALSE(Called("dialog RawAudio"));

    // Interactive: the dialog edits the format; the job variant's flag stays set.
    EXPECT_EQ(kProcessDone, Open(Junk("a.snd"), source, job, true, true));
    // The stored rate is still 22050, so 11025 can only have come from the dialog.
    EXPECT_EQ(11025, gRawFormat.sampleRate);
    EXPECT_EQ(kProcessDone, Open(Junk("b.raw"), source, job, true, true));
    // Both opens used the same section: a ".snd" file without an audio header is treated like
    // ".raw".
    EXPECT_EQ(2, std::count(gCalls.begin(), gCalls.end(), "dialog RawAudio"));
    gDialogConfirms = false;
    gCalls.clear();
    // Refusing the dialog is a stop and not a failure. The record holds the dialog alone, so
    // neither the raw reader nor the media step was reached.
    EXPECT_EQ(kProcessStopped, Open(Junk("c.raw"), source, job, true, true));
    EXPECT_EQ((std::vector<std::string> {"dialog RawAudio"}), gCalls);

    // A ".snd" file with a Sun audio header is read as one.
    const std::string au = scratch.Path("tone.snd");
    // Needs the sox program; without it the test ends here. The tone lasts 0.1 s at 8000 Hz, which
    // gives the 800 frames checked below.
    ASSERT_TRUE(RunProgram({"sox", "-n", "-r", "8000", "-c", "1", "-t", "au", au, "synth", "0.1", "sine", "440"}));
    gCalls.clear();
    EXPECT_EQ(kProcessDone, Open(au, source, job));
    // An empty record proves that the header was recognised before the raw step: neither openRaw
    // nor the media step was asked.
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(800, source.GetEndSample());
}

TEST_F(OpenDispatch, RawFormatSettingsThatAreWrongKeepTheDefaults)
{
    // Channel counts are held in 8 bits with 0 read as 1 (256 gives 1).
    struct Row {
        const char* rate;
        const char* channels;
        const char* codec;
        int expectRate;
        int expectChannels;
        int expectCodec;
    };
    const Row rows[] = {
        {"", "", "", 44100, 1, 3},     {"48000", "2", "1", 48000, 2, 1}, {"abc", "x", "", 44100, 1, 3},
        {"-5", "0", "7", 44100, 1, 7}, {"99999999999", "256", "2 ", 44100, 1, 3},
    };
    // Each row writes all three keys, so no value is left from the row before. In the last row the
    // rate does not fit in 32 bits and falls back to 44100, 256 channels become 0 in 8 bits and so
    // 1, and the space after "2" makes the codec fall back to 3. A bad value costs only its own
    // key.
    for (const Row& row : rows) {
        LUserSettingSetString("RawAudio", "SampleRate", row.rate);
        LUserSettingSetString("RawAudio", "Channels", row.channels);
        LUserSettingSetString("RawAudio", "Codec", row.codec);
        const LGenSourceRawFormat format = LRawSettings::Load("RawAudio");
        EXPECT_EQ(row.expectRate, format.sampleRate) << row.rate;
        EXPECT_EQ(row.expectChannels, format.channels) << row.channels;
        EXPECT_EQ(row.expectCodec, format.codec) << row.codec;
    }
}

TEST_F(OpenDispatch, WindowVariantAllowsOneInteraction)
{
    // The first raw dialog uses the flag up; the later failure shows no box.
    bool interactive = true;
    // The interface gets a pointer to the flag, so the test sees it go down when the interaction
    // is spent, and can raise it again for the same interface by assigning to the variable.
    LGenSourceOpenInterfaceGUI gui(&interactive, nullptr);
    LSoundSource source;
    gStatus = kSoundStatusBadFormat;
    // The open is not quiet, so only the spent flag keeps the error box away: the dialog takes the
    // flag down, the reader then fails, and the failure finds it already down.
    EXPECT_EQ(kProcessFailed, ProcessGenSourceOpenSource(source, Junk("a.raw").c_str(), gui, false, ""));
    EXPECT_FALSE(interactive);
    EXPECT_TRUE(Called("dialog RawAudio"));
    // rfind with position 0 asks whether the entry starts with "box"; the rest of the entry is the
    // error text.
    EXPECT_EQ(0, std::count_if(gCalls.begin(), gCalls.end(), [](auto& c) { return c.rfind("box", 0) == 0; }));

    // With the flag set a failure shows one error box; without it nothing.
    for (bool flag : {true, false}) {
        gCalls.clear();
        interactive = flag;
        EXPECT_EQ(kProcessFailed, ProcessGenSourceOpenSource(source, Junk("a.xyz").c_str(), gui, false, ""));
        const auto boxes = std::count_if(gCalls.begin(), gCalls.end(), [](auto& c) { return c.rfind("box", 0) == 0; });
        EXPECT_EQ(flag ? 1 : 0, boxes);
        // Holds for both rounds: the box itself spends a raised flag, and a lowered one stays
        // down.
        EXPECT_FALSE(interactive);
    }

    // Decode jobs run under progress dialogs with their captions.
    gCalls.clear();
    gStatus = kSoundStatusOk;
    EXPECT_EQ(kProcessFailed, ProcessGenSourceOpenSource(source, Junk("a.dart").c_str(), gui, true, ""));
    // The order shows that the job ran inside the progress dialog. No box follows, as this open is
    // quiet and the flag is down.
    EXPECT_EQ((std::vector<std::string> {"progress Loading PC Dart file", "dart"}), gCalls);
}

// The same job serves the quiet and the loud open. The check for no errors in between ties the one
// message counted afterwards to the loud open, although several steps failed on the way.
TEST_F(OpenDispatch, FailureTextOnlyWhenNotQuiet)
{
    RecordingJob job;
    LSoundSource source;
    const std::string path = Junk("a.xyz");
    EXPECT_EQ(kProcessFailed, Open(path, source, job, true));
    EXPECT_TRUE(job.errors.empty());
    EXPECT_EQ(kProcessFailed, Open(path, source, job, false));
    ASSERT_EQ(1u, job.errors.size());
    EXPECT_EQ("Cannot open the file \"" + path +
                  "\". It is possible the file format is not supported by this program. Please see "
                  "\"https://www.orvsoftware.com/formats.html\" for more information.",
              job.errors[0]);
    EXPECT_TRUE(source.Error());

    // A missing file says so, whatever the later decoders answered.
    job.errors.clear();
    const std::string missing = scratch.Path("gone.flac");
    EXPECT_EQ(kProcessFailed, Open(missing, source, job, false));
    ASSERT_EQ(1u, job.errors.size());
    EXPECT_EQ("Cannot open the file \"" + missing + "\". Check it exists and you have read access.", job.errors[0]);
}

// Reader reasons reach the job through SetError, yet the caller must get one message: the usual
// opening with the path, followed by the reason. The rows with an Ok status and 0 frames check the
// other way to fail, where the reader succeeds but has nothing to play.
TEST_F(OpenDispatch, ReaderReasonsAndFilesWithoutAudioAreReportedOnce)
{
    struct Row {
        const char* name;
        unsigned char status;
        // Has an effect only with kSoundStatusOk, since Answer() builds no source for other
        // statuses.
        int frames;
        const char* reason;
        const char* text;  // %1 the path
    };
    const Row rows[] = {
        {"a.mid", kSoundStatusBadFormat, 0, "The MIDI file is damaged: a data byte has no status.",
         "Cannot open the file \"%1\". The MIDI file is damaged: a data byte has no status."},
        {"a.smf", kSoundStatusNeedsCodec, 0, "No General MIDI SoundFont is installed.",
         "Cannot open the file \"%1\". No General MIDI SoundFont is installed."},
        {"a.moh", kSoundStatusBadFormat, 0, "The MOH file is damaged: segment 2 fails its checksum.",
         "Cannot open the file \"%1\". The MOH file is damaged: segment 2 fails its checksum."},
        // Readers that open a file and find no frames in it: no later step
        // makes up audio either.
        {"a.moh", kSoundStatusOk, 0, "",
         "Cannot open the file \"%1\" because it holds no audio that can be played. It may be empty, cut short or "
         "damaged."},
        {"a.voc", kSoundStatusOk, 0, "",
         "Cannot open the file \"%1\" because it holds no audio that can be played. It may be empty, cut short or "
         "damaged."},
    };
    for (const Row& row : rows) {
        gStatus = row.status;
        gFrames = row.frames;
        gReaderReason = row.reason;
        const std::string path = Junk(row.name);
        RecordingJob quietJob;
        // Starts as a working source of 10 frames, so the error checked afterwards proves that a
        // failed open does not leave the previous sound in the caller's source.
        LSoundSource source(new LSilenceSourceBase(8000, 1, 10));
        EXPECT_EQ(kProcessFailed, Open(path, source, quietJob, true)) << row.name;
        EXPECT_TRUE(quietJob.errors.empty()) << row.name;
        EXPECT_TRUE(source.Error()) << row.name;
        RecordingJob job;
        EXPECT_EQ(kProcessFailed, Open(path, source, job, false)) << row.name;
        std::string expected = row.text;
        expected.replace(expected.find("%1"), 2, path);
        // A count of 2 here would mean that the reason was passed straight on and the general text
        // added after it.
        ASSERT_EQ(1u, job.errors.size()) << row.name;
        EXPECT_EQ(expected, job.errors[0]);
        EXPECT_TRUE(source.Error()) << row.name;
    }
}

// A stop must not be taken for a decoder's failure. "a.xyz" would otherwise go on to the media
// step, as it does in the step table, so the missing "media" call shows that the open ended where
// it was stopped.
TEST_F(OpenDispatch, AStopDuringTheInProcessOpenEndsWithOne)
{
    RecordingJob job;
    job.stopAfterWaits = 0;
    LSoundSource source;
    EXPECT_EQ(kProcessStopped, Open(Junk("a.xyz"), source, job));
    EXPECT_FALSE(Called("media"));
    EXPECT_TRUE(temp.List().empty()); // the lock file went with the open
}

TEST_F(OpenDispatch, MediaInputCopyIsReadFromATemporaryWaveDeletedWhenClosed)
{
    gWaveToCopy = MakeToneWave(scratch, "tone.wav", 22050, 2, 0.25);
    RecordingJob job;
    LSoundSource source;
    ASSERT_EQ(kProcessDone, Open(Junk("clip.xyz"), source, job));
    EXPECT_EQ(22050, source.GetSampleRate());
    EXPECT_EQ(2, source.GetChannels());
    LSoundSource reference = LWaveFile::OpenSource(gWaveToCopy.c_str());
    // The fake media step hands over a source on tone.wav itself; the open copies it to a
    // temporary wave. Equal samples show that the copy lost nothing.
    EXPECT_EQ(ReadAll(reference), ReadAll(source));
    // The lock file is already gone when the open returns, and the wave stays for as long as the
    // source is open.
    EXPECT_EQ((std::vector<std::string> {"Temp1.wav"}), temp.List());
    source.Close();
    EXPECT_TRUE(temp.List().empty());
}

TEST_F(OpenDispatch, TemporaryNamesAreNeverSharedNorTakenWhileRead)
{
    gWaveToCopy = MakeToneWave(scratch, "tone.wav", 8000, 1, 0.1);
    RecordingJob job;

    // Another open holds the lock of n = 1: this one takes n = 2.
    {
        // Declared before source so that it outlives it: at the end of the block the source
        // deletes Temp2.wav first and then the lock removes Temp1.lck, which leaves the folder
        // empty.
        LLockFile other;
        const std::string first = temp.Folder() + "/Temp1.wav";
        // The lock is asked for by the wave's name, but the file it makes has the extension
        // ".lck", as the listing below shows.
        ASSERT_EQ(LLockFile::Result::Held, other.Lock(first.c_str()));
        LSoundSource source;
        ASSERT_EQ(kProcessDone, Open(Junk("a.xyz"), source, job));
        EXPECT_EQ((std::vector<std::string> {"Temp1.lck", "Temp2.wav"}), temp.List());
    }
    EXPECT_TRUE(temp.List().empty());

    // A stale Temp1.wav of an earlier run is deleted and reused.
    WriteBytes(temp.Folder() + "/Temp1.wav", Bytes(10, 1));
    {
        LSoundSource source;
        ASSERT_EQ(kProcessDone, Open(Junk("a.xyz"), source, job));
        EXPECT_EQ((std::vector<std::string> {"Temp1.wav"}), temp.List());
        EXPECT_FALSE(source.Error());

        // ... but not while that open's source still reads it.
        LSoundSource second;
        // No lock file protects Temp1.wav by now, as the listing above shows. The name has to
        // count as taken because the first source is still reading the file.
        ASSERT_EQ(kProcessDone, Open(Junk("b.xyz"), second, job));
        EXPECT_EQ((std::vector<std::string> {"Temp1.wav", "Temp2.wav"}), temp.List());
        EXPECT_EQ(ReadAll(LWaveFile::OpenSource(gWaveToCopy.c_str())), ReadAll(source));
    }
    EXPECT_TRUE(temp.List().empty());

    // A work path in an existing folder puts the file there; otherwise the temporary folder.
    const std::string work = scratch.Path("work");
    mkdir(work.c_str(), 0700);
    LLockFile lock;
    char path[kMaxPathBytes];
    // Only the folder of the work path is used: ".../work/x.wav" yields ".../work/Temp1.wav", and
    // the name x.wav is dropped.
    ASSERT_TRUE(LGenSourceTempName::Reserve((work + "/x.wav").c_str(), lock, path));
    EXPECT_EQ(work + "/Temp1.wav", path);
    ASSERT_TRUE(LGenSourceTempName::Reserve(scratch.Path("missing/x.wav").c_str(), lock, path));
    EXPECT_EQ(temp.Folder() + "/Temp1.wav", path);
    // A folder where no lock file can be made falls back to the temporary folder.
    chmod(work.c_str(), 0500);
    if (access(work.c_str(), W_OK) != 0) { // root may write anyway
        // The same lock object serves all these calls. Getting Temp1.wav in the temporary folder a
        // second time requires that a new reservation lets go of the name the object held before.
        ASSERT_TRUE(LGenSourceTempName::Reserve((work + "/x.wav").c_str(), lock, path));
        EXPECT_EQ(temp.Folder() + "/Temp1.wav", path);
    }
    // Gives back write permission, without which nothing inside the folder could be deleted when
    // the scratch folder is cleared.
    chmod(work.c_str(), 0700);
}

struct TextRow {
    const char* name;
    unsigned char status;
    const char* text; // %1 the path, %2 the temporary folder
};

// Calls the text function directly, with no open and without creating the files. The same status
// reads differently by extension: 4 asks to check that "a.xyz" exists but calls "a.mp3" possibly
// corrupt. The names in capitals check that case does not matter.
TEST_F(OpenDispatch, FailureTextsByStatusAndExtension)
{
    const std::string formats = "\"https://www.orvsoftware.com/formats.html\"";
    const TextRow rows[] = {
        {"a.xyz", 3, "Cannot open the file \"%1\" because it is corrupt."},
        {"a.xyz", 4, "Cannot open the file \"%1\". Check it exists and you have read access."},
        {"a.xyz", 2, "Cannot open the file \"%1\". It is possible the file format is not supported by this "
                     "program. Please see \"https://www.orvsoftware.com/formats.html\" for more information."},
        {"a.WAV", 5, "Cannot open the file \"%1\" because the required codec (\"Microsoft Unknown Wave Format\") "
                     "is not installed. See \"https://www.orvsoftware.com/codecs.html\" for more information."},
        {"a.wav", 3, "Cannot open the file \"%1\" because it is corrupt."},
        {"a.mp3", 4, "Cannot open the file \"%1\". It is possibly either corrupt or not a true layer-3 MPEG file."},
        {"a.MID", 4, "Cannot open the file \"%1\". Check it exists and you have read access."},
        {"a.smf", 3, "Cannot open the file \"%1\" because it is corrupt."},
        {"a.dct", 5, "Cannot open the file \"%1\" because the required codec (\"Microsoft Unknown Wave Format\") "
                     "is not installed. Please see \"https://www.orvsoftware.com/formats.html\" to find out if this "
                     "codec is supported in this product on Linux."},
        {"a.dct", 3, "Cannot open the file \"%1\" because it is corrupt."},
        // The folder of the decoder's output is writable: the file is to blame.
        {"a.ogg", 2, "Cannot open the file \"%1\". The decoder could not decode it: it is possibly corrupt or not a "
                     "true Ogg file."},
        {"a.mpc", 3, "Cannot open the file \"%1\". The decoder could not decode it: it is possibly corrupt or not a "
                     "true Musepack file."},
        {"a.flac", 2, "Cannot open the file \"%1\". The decoder could not decode it: it is possibly corrupt or not a "
                      "true FLAC file."},
        {"a.flac", 4, "Cannot open the file \"%1\". Check it exists and you have read access."},
        {"a.m4a", 2, "FFmpeg was unable to decode the file \"%1\". Please play the file in another media player "
                     "and verify it plays correctly."},
        {"a.amr", 3, "FFmpeg was unable to decode the file \"%1\". Please play the file in another media player "
                     "and verify it plays correctly."},
        {"a.dss", 2, "Cannot open the file \"%1\" because this format is not supported on Linux."},
    };
    const std::string tempPath = temp.Folder() + "/Temp1.wav";
    for (const TextRow& row : rows) {
        const std::string path = scratch.Path(row.name);
        std::string expected = row.text;
        // The search starts from the beginning after each replacement, so it ends only because the
        // inserted path does not itself contain "%1".
        for (size_t at; (at = expected.find("%1")) != std::string::npos;)
            expected.replace(at, 2, path);
        for (size_t at; (at = expected.find("%2")) != std::string::npos;)
            expected.replace(at, 2, temp.Folder());
        EXPECT_EQ(expected, LGenSourceFailureText(LSoundSource(row.status), path.c_str(), tempPath.c_str()))
            << row.name << " " << int(row.status);
    }
    // Encrypted dictation: cut to 259 characters.
    const std::string longPath = "/" + std::string(240, 'd') + ".dct";
    const std::string text = LGenSourceFailureText(LSoundSource(kSoundStatusEncrypted), longPath.c_str(), "");
    EXPECT_EQ(259u, text.size());
    // The opening words with their quote take 22 characters, which leaves 259 - 22 = 237 for the
    // path. The path has 245, so the cut falls inside it and the reason for the failure is lost.
    EXPECT_EQ("Cannot open the file \"" + longPath.substr(0, 237), text.substr(0, 259));
    // The longest texts keep a whole path and folder; a folder that cannot be
    // written (here: one that is not there) is named as the cause.
    const std::string deep = "/" + std::string(250, 'p') + ".ogg";
    const std::string folderText =
        LGenSourceFailureText(LSoundSource(2), deep.c_str(), ("/" + std::string(250, 't') + "/Temp1.wav").c_str());
    // The quote right after the 250 letters shows that the folder is complete and that
    // "/Temp1.wav" was taken off. The path alone has 255 characters here, so this text is not held
    // to the limit of 259.
    EXPECT_NE(std::string::npos, folderText.find(std::string(250, 't') + "\""));
    (void)formats;
}

TEST_F(OpenDispatch, ExtensionAndComponentTables)
{
    for (const char* extension : {".wav", ".MP3", ".flac", ".m4a", ".mkv", ".3gpp", ".mid", ".vox", ".qcp", ".opus", ".OPUS"})
        EXPECT_TRUE(LGenSourceIsSupported(extension)) << extension;
    // ".snd" is not in the list although the dispatcher opens such files. The dot is part of the
    // extension, so "wav" is refused.
    for (const char* extension : {".snd", ".xyz", "", "wav"})
        EXPECT_FALSE(LGenSourceIsSupported(extension)) << extension;

    struct ComponentRow {
        // Decoder and encoder lookups have the same signature, so one table can hold rows for
        // both. They may differ for one extension: ".ogg" gives oggdec2 to read and oggenc2 to
        // write.
        void (*lookup)(char*, const char*);
        const char* extension;
        const char* component;
    };
    const auto decoder = LGenSourceGetComponentName;
    const auto encoder = LGenSinkGetComponentName;
    const ComponentRow components[] = {
        {decoder, ".ogg", "oggdec2"}, {decoder, ".OGA", "oggdec2"}, {decoder, ".flac", "flaccodec"},
        {decoder, ".mp4", "aacdec2"}, {decoder, ".amr", "amrdec2"}, {decoder, ".spx", "speexdec"},
        {decoder, ".wma", "wmadec"},  {decoder, ".mpc", "mpcdec"},  {decoder, ".caf", ""},
        {decoder, ".sd2", ""},        {decoder, ".opus", ""},       {decoder, ".wav", ""},
        {encoder, ".mp3", "mp3el2"},  {encoder, ".ogg", "oggenc2"}, {encoder, ".flac", "flaccodec"},
        {encoder, ".mpp", "mpcenc2"}, {encoder, ".amr", "amrenc2"}, {encoder, ".aac", "aacenc4"},
        {encoder, ".spx", "speexenc2"}, {encoder, ".wav", ""},
    };
    for (const ComponentRow& row : components) {
        // Filled beforehand so that an extension without a component must be answered by writing
        // an empty string; a lookup that left the buffer alone would show up as "junk".
        char name[kComponentNameBytes] = "junk";
        row.lookup(name, row.extension);
        EXPECT_STREQ(row.component, name) << row.extension;
    }

    // Writable: the list, except the formats that need their encoder program.
    FakeDecoderRoot root(scratch, {"flac"});
    EXPECT_TRUE(LGenSinkIsSupported(".m4a", nullptr));
    EXPECT_TRUE(LGenSinkIsSupported(".WAV", nullptr));
    EXPECT_TRUE(LGenSinkIsSupported(".flac", nullptr));
    EXPECT_FALSE(LGenSinkIsSupported(".ogg", nullptr)); // no oggenc in this root
    EXPECT_FALSE(LGenSinkIsSupported(".mpp", nullptr));
    EXPECT_FALSE(LGenSinkIsSupported(".xyz", nullptr));

    // The raw prompt: once per flag, and only for headerless formats.
    bool interactive = true;
    EXPECT_EQ(kProcessDone, LGenSourceOpenPrompt("/a/b.mp3", interactive, nullptr));
    EXPECT_TRUE(interactive);
    gDialogConfirms = false;
    EXPECT_EQ(kProcessStopped, LGenSourceOpenPrompt("/a/b.VOX", interactive, nullptr));
    EXPECT_FALSE(interactive);
    // The dialog would still refuse, so kProcessDone shows that it was not asked: the flag went
    // down in the call before. The path does not have to exist, as the prompt goes by the
    // extension.
    EXPECT_EQ(kProcessDone, LGenSourceOpenPrompt("/a/b.vox", interactive, nullptr));
    EXPECT_EQ(1, std::count(gCalls.begin(), gCalls.end(), "dialog VoxAudio"));
}

} // namespace
