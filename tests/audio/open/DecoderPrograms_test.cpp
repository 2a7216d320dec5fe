// Decoder programs: which program gets which arguments for each extension,
// paths that reach the program unchanged, the exit status, a stop that kills
// and reaps the program, the fall-back to ffmpeg and the texts when no
// program is there. A fake decoder records its arguments.
#include "LAMRDecode.h"
#include "LCmdLineConvertToWav.h"
#include "LCommandLineDecodeList.h"
#include "LGenSourceSupport.h"
#include "LQCPDecodeData.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace fixtures;
using namespace opentest;

namespace {

const std::vector<std::string> kAllPrograms = {"oggdec", "flac", "faad", "speexdec", "mpcdec", "opusdec", "ffmpeg"};
// Placeholders for the two paths in an argument pattern. Expand recognises them by address and not
// by text, so a pattern has to use these constants; a literal spelled the same way may be passed
// on as an ordinary argument.
constexpr const char* IN = "\x01in";
constexpr const char* OUT = "\x01out";
constexpr const char* FILE_IN = "\x01file:in";
constexpr const char* FILE_OUT = "\x01file:out";

// Builds the full command expected for a pattern, with the program's path as item 0. With the
// pattern {"-o", OUT, IN}, the input /music/track.ogg and the output /tmp/Temp1.wav, the result is
// the program, -o, /tmp/Temp1.wav, /music/track.ogg.
std::vector<std::string> Expand(const std::string& program, std::vector<const char*> pattern, const std::string& in,
                                const std::string& out)
{
    std::vector<std::string> result = {program};
    for (const char* item : pattern) {
        if (item == IN)
            result.push_back(in);
        else if (item == OUT)
            result.push_back(out);
        else if (item == FILE_IN)
            result.push_back("file:" + in);
        else if (item == FILE_OUT)
            result.push_back("file:" + out);
        else
            result.emplace_back(item);
    }
    return result;
}

// The ffmpeg arguments expected wherever it decodes to a WAV. The file: prefix keeps a colon in a
// name from being taken for a protocol, -nostdin keeps ffmpeg off the terminal, and -vn leaves out
// pictures such as cover art.
std::vector<const char*> FFmpegToWave()
{
    return {"-nostdin", "-y", "-v", "error", "-protocol_whitelist", "file", "-i", FILE_IN, "-vn", "-f", "wav",
            FILE_OUT};
}

// One expected command: the extension under test, the program that must be run, the component name
// that must be reported (empty where there is none) and the arguments after the program.
struct ArgumentRow {
    const char* extension;
    const char* program;
    const char* component;
    std::vector<const char*> pattern;
};

TEST(DecoderPrograms, EachExtensionRunsItsProgramWithItsArguments)
{
    ScratchFolder scratch;
    FakeDecoderRoot root(scratch, kAllPrograms);
    const std::vector<ArgumentRow> rows = {
        {".oga", "oggdec", "oggdec2", {"-o", OUT, IN}},
        {".ogg", "oggdec", "oggdec2", {"-o", OUT, IN}},
        {".OGG", "oggdec", "oggdec2", {"-o", OUT, IN}},
        {".flac", "flac", "flaccodec", {"-d", "-o", OUT, "-F", IN}},
        {".aac", "faad", "aacdec2", {"-o", OUT, IN}},
        {".m4a", "faad", "aacdec2", {"-o", OUT, IN}},
        {".m4r", "faad", "aacdec2", {"-o", OUT, IN}},
        {".mp4", "faad", "aacdec2", {"-o", OUT, IN}},
        {".caf", "ffmpeg", "", FFmpegToWave()},
        {".sd2", "ffmpeg", "", FFmpegToWave()},
        {".spx", "speexdec", "speexdec", {IN, OUT}},
        {".opus", "opusdec", "", {IN, OUT}},
        {".wma", "ffmpeg", "wmadec", FFmpegToWave()},
        {".mpc", "mpcdec", "mpcdec", {IN, OUT}},
    };
    EXPECT_EQ(13, LCommandLineDecodeListCount); // ".OGG" above is ".ogg" again
    for (const ArgumentRow& row : rows) {
        const std::string in = "/music/track" + std::string(row.extension);
        const std::string out = "/tmp/Temp1.wav";
        RecordingJob job;
        LChildArguments command;
        char name[kComponentNameBytes];
        ASSERT_TRUE(LGetCommandLineDecoderLine(job, command, in.c_str(), out.c_str(), name)) << row.extension;
        EXPECT_EQ(Expand(root.ProgramPath(row.program), row.pattern, in, out), command.items) << row.extension;
        EXPECT_STREQ(row.component, name) << row.extension;
    }
    RecordingJob job;
    LChildArguments command;
    // Filled beforehand so that the empty string checked below proves the call cleared the name
    // even though it returned false.
    char name[kComponentNameBytes] = "x";
    EXPECT_FALSE(LGetCommandLineDecoderLine(job, command, "/music/take.rec", "/tmp/o.wav", name));
    EXPECT_STREQ("", name);
}

TEST(DecoderPrograms, AProgramDebianLacksFallsBackToFFmpeg)
{
    ScratchFolder scratch;
    {
        FakeDecoderRoot root(scratch, {"ffmpeg"});
        // These extensions have programs of their own in the table of the test above; with ffmpeg
        // alone installed they must all get its command line instead.
        for (const char* extension : {".ogg", ".flac", ".m4a", ".spx", ".mpc", ".opus"}) {
            const std::string in = std::string("/music/a") + extension;
            RecordingJob job;
            LChildArguments command;
            char name[kComponentNameBytes];
            ASSERT_TRUE(LGetCommandLineDecoderLine(job, command, in.c_str(), "/tmp/o.wav", name)) << extension;
            EXPECT_EQ(Expand(root.ProgramPath("ffmpeg"), FFmpegToWave(), in, "/tmp/o.wav"), command.items);
        }
    }
    ScratchFolder empty;
    FakeDecoderRoot none(empty, {});
    RecordingJob job;
    LChildArguments command;
    char name[kComponentNameBytes];
    EXPECT_FALSE(LGetCommandLineDecoderLine(job, command, "/music/a.ogg", "/tmp/o.wav", name));
    // The component name is filled in even when no program can be found and the call fails.
    EXPECT_STREQ("oggdec2", name);
}

TEST(DecoderPrograms, HostilePathsReachTheProgramAsOneUnchangedArgument)
{
    ScratchFolder scratch;
    TempFolderScope temp(scratch);
    FakeDecoderRoot root(scratch, kAllPrograms);
    const std::string wave = MakeToneWave(scratch, "tone.wav", 8000, 1, 0.1);
    root.SetMode("copy", wave);
    // Quotes, $HOME, backticks, separators, a newline and repeated spaces would be changed or
    // split by a shell, so they arrive intact only if the arguments go to the program directly.
    for (const std::string name : {"a \"quoted\" name.ogg", "it's $HOME and `id`.flac", "-rf --help.ogg",
                                   "semi;colon|pipe&amp >out.mpc", "new\nline.spx", "tab\tand  spaces.wma"}) {
        const std::string in = scratch.Path(name);
        WriteBytes(in, Bytes(16, 'x'));
        const std::string out = scratch.Path("out.wav");
        RecordingJob job;
        EXPECT_EQ(kProcessDone, Process(job, LCmdLineConvertToWav {in.c_str(), out.c_str()})) << name;
        const std::vector<std::string> arguments = root.LastArguments();
        // The .wma name is the one that goes to ffmpeg, so its path is looked for with the file:
        // prefix; the other programs get the bare path.
        const bool viaFFmpeg = name.find(".wma") != std::string::npos;
        EXPECT_NE(arguments.end(), std::find(arguments.begin(), arguments.end(), viaFFmpeg ? "file:" + in : in))
            << name;
        // Equal bytes show that the output path arrived unchanged as well, since the fake decoder
        // is set to copy this wave.
        EXPECT_EQ(ReadBytes(wave), ReadBytes(out)) << name;
        // Removed so that the next name cannot pass on the output of this one.
        unlink(out.c_str());
    }
}

TEST(DecoderPrograms, ExitStatusDecidesAndAFailedDecodeLeavesNoOutput)
{
    ScratchFolder scratch;
    FakeDecoderRoot root(scratch, kAllPrograms);
    const std::string in = scratch.Path("in.ogg");
    WriteBytes(in, Bytes(16, 'x'));
    const std::string out = scratch.Path("out.wav");
    RecordingJob job;
    root.SetMode("fail");
    EXPECT_EQ(kProcessFailed, Process(job, LCmdLineConvertToWav {in.c_str(), out.c_str()}));
    EXPECT_FALSE(LFile::Exists(out.c_str()));
    root.SetMode("empty");
    EXPECT_EQ(kProcessDone, Process(job, LCmdLineConvertToWav {in.c_str(), out.c_str()}));
    // The job is shared with the failing run above, so this also checks that a non-zero exit
    // records no error text here.
    EXPECT_TRUE(job.errors.empty());

    // AMR: ffmpeg to raw 8 kHz mono; a failed run removes what it wrote.
    const std::string amr = scratch.Path("speech.amr");
    root.SetMode("fail");
    EXPECT_EQ(kProcessFailed, Process(job, LAMRDecode {amr.c_str(), out.c_str()}));
    EXPECT_FALSE(LFile::Exists(out.c_str()));
    // The output is headerless s16le, so rate and channel count have to be fixed by the arguments.
    // LastArguments now holds the AMR run, the latest one.
    EXPECT_EQ(Expand(root.ProgramPath("ffmpeg"),
                     {"-nostdin", "-y", "-v", "error", "-protocol_whitelist", "file", "-i", FILE_IN, "-vn", "-f",
                      "s16le", "-ar", "8000", "-ac", "1", FILE_OUT},
                     amr, out),
              root.LastArguments());
    EXPECT_NE(job.statuses.end(), std::find(job.statuses.begin(), job.statuses.end(), "0:Decoding AMR file"));
    // The status shows the file name without its folder.
    EXPECT_NE(job.statuses.end(), std::find(job.statuses.begin(), job.statuses.end(), "1:speech.amr"));
}

TEST(DecoderPrograms, AStoppedDecoderIsKilledAndReaped)
{
    ScratchFolder scratch;
    FakeDecoderRoot root(scratch, kAllPrograms);
    root.SetMode("hang");
    const std::string in = scratch.Path("in.ogg");
    WriteBytes(in, Bytes(16, 'x'));
    const std::string out = scratch.Path("out.wav");
    // Stops once the program runs (it has written its process id).
    struct StopWhenRunning : RecordingJob {
        std::string pidPath;
        // Stays false until the process id file exists, so the stop arrives while a program is
        // there to be killed and not before it was started.
        bool IsToStop() override { return LFile::Exists(pidPath.c_str()); }
    } job;
    job.pidPath = root.PidPath();
    EXPECT_EQ(kProcessStopped, Process(job, LCmdLineConvertToWav {in.c_str(), out.c_str()}));
    const Bytes pidText = ReadBytes(root.PidPath());
    ASSERT_FALSE(pidText.empty());
    const pid_t pid = std::stoi(std::string(pidText.begin(), pidText.end()));
    // A zombie would still answer: ESRCH means the program is gone and collected.
    EXPECT_EQ(-1, kill(pid, 0));
    // EPERM would mean that a process with this id still exists; ESRCH is the one answer that
    // rules it out.
    EXPECT_EQ(ESRCH, errno);
    EXPECT_FALSE(LFile::Exists(out.c_str()));
}

TEST(DecoderPrograms, NoProgramGivesThePluginTexts)
{
    ScratchFolder scratch;
    FakeDecoderRoot root(scratch, {});
    RecordingJob job;
    EXPECT_EQ(kProcessFailed, Process(job, LCmdLineConvertToWav {"/music/a.ogg", "/tmp/o.wav"}));
    EXPECT_EQ(kProcessFailed, Process(job, LCmdLineConvertToWav {"/music/take.rec", "/tmp/o.wav"}));
    // Both calls report to the same job, so the texts come in call order: first .ogg, which has a
    // known component, then .rec, which has none.
    ASSERT_EQ(2u, job.errors.size());
    EXPECT_EQ("Vorn DJ could not locate a plugin for the file with extension \".ogg\".\r\n\r\nYou will "
              "need to download and install the plugin yourself from here: https://www.orvsoftware.com/"
              "components.html.",
              job.errors[0]);
    // The expected text is capped at 259 characters. With .rec it is shorter than that, so it is
    // compared whole; a longer extension or address could bring the cap into play.
    EXPECT_EQ(std::string("Vorn DJ could not locate a plugin for the file with extension \".rec\". No "
                          "plugin appears to be available, therefore this format may be unsupported. Visit "
                          "https://www.orvsoftware.com/components.html to check if there is a plugin for this "
                          "format.")
                  .substr(0, 259),
              job.errors[1]);
}

TEST(DecoderPrograms, LongMPEG4PathsAreDecodedFromAShortCopyThatIsRemoved)
{
    ScratchFolder scratch;
    TempFolderScope temp(scratch);
    FakeDecoderRoot root(scratch, kAllPrograms);
    const std::string folder = scratch.Path("");
    // The two sides of the limit, counted over the whole path: 184 characters go to the decoder as
    // they are, 185 make it work from a copy.
    for (size_t length : {size_t(184), size_t(185)}) {
        // Pads the name so that folder, padding and the 4 characters of ".m4a" add up to the
        // length. A folder of 20 characters and a length of 184 need 160 letters.
        const std::string in = folder + std::string(length - folder.size() - 4, 'n') + ".m4a";
        ASSERT_EQ(length, in.size());
        WriteBytes(in, Bytes(16, 'x'));
        RecordingJob job;
        const std::string out = scratch.Path("o.wav");
        EXPECT_EQ(kProcessDone, Process(job, LCmdLineConvertToWav {in.c_str(), out.c_str()}));
        // The faad pattern ends with the input, so the last argument is the file that was really
        // decoded.
        const std::string decoded = root.LastArguments().back();
        if (length == 184) {
            EXPECT_EQ(in, decoded);
        } else {
            EXPECT_EQ(temp.Folder() + "/0", decoded.substr(0, temp.Folder().size() + 2));
            EXPECT_EQ(".m4a", decoded.substr(decoded.size() - 4));
            // The copy's path is the temporary folder, "/0", six more characters and ".m4a", which
            // keeps it short however long the original was.
            EXPECT_EQ(temp.Folder().size() + 2 + 6 + 4, decoded.size());
            EXPECT_FALSE(LFile::Exists(decoded.c_str()));
        }
        unlink(in.c_str());
    }
    EXPECT_TRUE(temp.List().empty());
}

TEST(DecoderPrograms, QCPIsDecodedFromACopyThatIsRemovedWhateverTheResult)
{
    ScratchFolder scratch;
    TempFolderScope temp(scratch);
    FakeDecoderRoot root(scratch, kAllPrograms);
    const std::string wave = MakeToneWave(scratch, "tone.wav", 8000, 1, 0.1);
    const std::string in = scratch.Path("VOICE.QCP");
    WriteBytes(in, Bytes(40, 'q'));
    // One successful and one failing run: the copy must be gone after both, while the decoded WAV
    // may remain only after the first.
    for (const char* mode : {"copy", "fail"}) {
        root.SetMode(mode, wave);
        RecordingJob job;
        LQCPDecodeData data;
        data.sourcePath = in.c_str();
        const LProcessResult result = Process(job, data);
        EXPECT_EQ(std::string(mode) == "copy" ? kProcessDone : kProcessFailed, result);
        const std::vector<std::string> arguments = root.LastArguments();
        // Argument 8 is the input: the program is 0 and -i is 7. Skipping the folder's length plus
        // 6 passes over "file:" and the slash, leaving the bare name of the copy.
        const std::string copy = temp.Folder() + "/" + arguments[8].substr(temp.Folder().size() + 6);
        EXPECT_EQ("file:" + temp.Folder() + "/0", arguments[8].substr(0, temp.Folder().size() + 7));
        EXPECT_EQ("file:" + copy + ".wav", arguments.back());
        EXPECT_EQ(copy + ".wav", data.outputPath);
        EXPECT_FALSE(LFile::Exists(copy.c_str()));
        // A successful run leaves its output to the caller, which is why the test unlinks it
        // before the folder is checked for leftovers.
        EXPECT_EQ(result == kProcessDone, LFile::Exists(data.outputPath));
        unlink(data.outputPath);
        EXPECT_EQ((std::vector<std::string> {"0:Decoding QCP File", "1:VOICE.QCP"}), job.statuses);
    }
    EXPECT_TRUE(temp.List().empty());

    // The RCA voice recorder decoder has no program here: nothing is copied.
    RecordingJob job;
    LRCAVOCDecodeData voc;
    voc.sourcePath = in.c_str();
    // The folder was empty just before this call, so the check after it would reveal a copy made
    // ahead of the failure.
    EXPECT_EQ(kProcessFailed, Process(job, voc));
    EXPECT_TRUE(temp.List().empty());
}

} // namespace
