// Tag reading against Debian's tag writers: files tagged by ffmpeg, id3v2,
// metaflac, vorbiscomment, oggenc and opusenc read to the same titles, artists
// and albums that ffprobe reads, with lengths that agree with ffprobe's; and a
// scan of 100 tagged files with artwork, also from two threads at once, that
// leaves the temporary folder empty.
#include "support/TagFixtures.h"
#include "LAudioTagData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

using namespace fixtures;

namespace {

// In milliseconds, the unit of the LENGTH tag and of ffprobe's seconds times 1000.
constexpr double kLengthToleranceMs = 12;  // lengths of lossy streams depend on padding

// One row makes one file. Its commands run in order on the same OUT path, so a second command such
// as metaflac or vorbiscomment edits in place what the first one made.
struct PeerFile {
    // Doubles as the file's name in the scratch folder. It needs an extension: ffmpeg picks the
    // container by it, and the scan test cuts the name at its last dot to name the copies.
    const char* name;
    // Each command list makes the file; "SRC", "OUT", "JPG" and "PNG" stand for paths.
    std::vector<std::vector<std::string>> make;
    std::map<std::string, std::string> expected;  // our tag name -> value, beyond those ffprobe shows
    // False leaves LENGTH unchecked; it does not demand that the tag be absent.
    bool hasLength;
    // Holds the dot too, as in ".jpg"; an empty string, never null, means no artwork. The scan
    // test looks at the first character to count the files that have a picture.
    const char* pictureExtension;
};

// -y overwrites an existing output and -nostdin stops ffmpeg from waiting on the terminal, so a
// command cannot hang on a question.
const std::vector<std::string> kFF = {"ffmpeg", "-nostdin", "-v", "error", "-y"};

std::vector<std::string> FF(std::vector<std::string> args)
{
    std::vector<std::string> all = kFF;
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The expected values also pin how the reader maps names and forms: genre number 17 reads as
// "Rock", a FLAC DISCNUMBER as DISKNUMBER and DATE as YEAR, while track "3/12" stays whole from
// the MP3 and becomes "3" from the M4A.
const PeerFile kPeerFiles[] = {
    {"ff_v23.mp3",
     {FF({"-i", "SRC", "-i", "JPG", "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-id3v2_version",
          "3", "-metadata", "title=Caf\u00e9 \u00dcn\u00efcode", "-metadata", "artist=\u00c4rtist", "-metadata",
          "album=The Album", "-metadata", "genre=Techno", "-metadata", "track=3/12", "OUT"})},
     {{"GENRE", "Techno"}, {"TRACKNUMBER", "3/12"}},
     false,
     ".jpg"},
    {"ff_v24.mp3",
     {FF({"-i", "SRC", "-c:a", "libmp3lame", "-metadata", "title=\u65e5\u672c\u8a9e \U0001F3B5", "-metadata",
          "artist=Four", "-metadata", "album=Album Four", "-metadata", "date=2004-05-06", "OUT"})},
     // ID3v2.4 keeps the date in TDRC only: its year is the year.
     {{"YEAR", "2004"}},
     false,
     ""},
    {"id3v2_tool.mp3",
     {FF({"-i", "SRC", "-c:a", "libmp3lame", "-write_id3v2", "0", "OUT"}),
      {"id3v2", "-t", "Tool Title", "-a", "Tool Artist", "-A", "Tool Album", "-y", "2003", "-T", "5", "-g", "17", "OUT"}},
     {{"GENRE", "Rock"}, {"YEAR", "2003"}},
     false,
     ""},
    {"ff.ogg",
     {FF({"-i", "SRC", "-c:a", "libvorbis", "-metadata", "title=Ogg \u00e9", "-metadata", "artist=Ogg Artist", "OUT"}),
      {"vorbiscomment", "-a", "-t", "ALBUM=Vc Album", "OUT"}},
     {{"ALBUM", "Vc Album"}},
     true,
     ""},
    {"oggenc.ogg",
     {{"oggenc", "-Q", "-t", "Oggenc Title", "-a", "Oggenc Artist", "-l", "Oggenc Album", "SRC", "-o", "OUT"}},
     {},
     true,
     ""},
    {"ff.opus",
     {FF({"-i", "SRC", "-c:a", "libopus", "-metadata", "title=Opus \u00e9", "-metadata", "artist=Opus Artist", "OUT"})},
     {},
     true,
     ""},
    {"opusenc.opus",
     {{"opusenc", "--quiet", "--title", "Opusenc Title", "--artist", "Opusenc Artist", "--album", "Opusenc Album",
       "SRC", "OUT"}},
     {},
     true,
     ""},
    {"flac.flac",
     {{"flac", "-s", "-f", "-T", "TITLE=Flac Title", "-T", "DATE=2001", "-T", "DISCNUMBER=2", "SRC", "-o", "OUT"},
      {"metaflac", "--set-tag=ARTIST=Meta Artist", "--set-tag=ALBUM=Meta Album", "--import-picture-from=PNG", "OUT"}},
     {{"YEAR", "2001"}, {"DISKNUMBER", "2"}},
     true,
     ".png"},
    {"ff.m4a",
     {FF({"-i", "SRC", "-i", "PNG", "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "copy", "-disposition:v",
          "attached_pic", "-metadata", "title=M4a \u00e9", "-metadata", "artist=M4a Artist", "-metadata",
          "album=M4a Album", "-metadata", "track=3/12", "-metadata", "genre=House", "OUT"})},
     {{"TRACKNUMBER", "3"}, {"GENRE", "House"}},
     true,
     ".png"},
    {"ff.wav",
     {FF({"-i", "SRC", "-metadata", "title=Wav Title", "-metadata", "artist=Wav Artist", "-metadata",
          "album=Wav Album", "OUT"})},
     {},
     false,
     ""},
};

// A placeholder stands alone or after "=" ("--import-picture-from=PNG").
std::string Replace(const std::string& arg, const ScratchFolder& s, const std::string& out)
{
    // These four words are reserved: an argument that equals one, or ends in "=" and one, is
    // rewritten, so no tag value in the table may be just "SRC", "OUT", "JPG" or "PNG".
    const std::pair<const char*, std::string> places[] = {
        {"SRC", s.Path("src.wav")}, {"OUT", out}, {"JPG", s.Path("cover.jpg")}, {"PNG", s.Path("cover.png")}};
    for (const auto& [token, path] : places) {
        const std::string t = token;
        if (arg == t)
            return path;
        // The size test comes first because the position is unsigned and would wrap on a short
        // argument. "--import-picture-from=PNG" has 25 characters: the compare starts at 21, on
        // "=PNG", and the first 22 characters are kept, so the "=" stays in front of the path.
        if (arg.size() > t.size() && arg.compare(arg.size() - t.size() - 1, std::string::npos, "=" + t) == 0)
            return arg.substr(0, arg.size() - t.size()) + path;
    }
    return arg;
}

// ffprobe's view of a file: lower-case tag names to values, and "duration".
std::map<std::string, std::string> Probe(const ScratchFolder& scratch, const std::string& path)
{
    // The output file has the same name on every call, so two probes on one scratch folder must
    // not run at the same time.
    const std::string out = scratch.Path("probe.txt");
    std::map<std::string, std::string> values;
    // A failed run gives an empty map, which the caller notices by the missing title.
    if (!RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration:format_tags:stream_tags", "-of",
                     "default=nw=1", path},
                    out))
        return values;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first "=" splits the line, so a value may itself contain "=". Lines without one
        // are passed over.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // Tags arrive as "TAG:TITLE=..." and the duration as plain "duration=..."; with the prefix
        // cut and the case lowered, both are looked up in the same way.
        if (key.rfind("TAG:", 0) == 0)
            key = key.substr(4);
        // The cast matters: std::tolower is undefined for a negative char other than EOF.
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // emplace does not replace, so when a tag is printed for both a stream and the container,
        // the first one printed wins.
        values.emplace(key, line.substr(eq + 1));
    }
    return values;
}

class TagPeers : public ::testing::Test {
public:
    // Runs once for the suite, as encoding is slow. The tone and the two covers must exist before
    // the table's commands, which read them. The tone's 2.5 seconds are the 2500 ms expected of
    // the Opus files.
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder;
        made = RunProgram(FF({"-f", "lavfi", "-i", "sine=frequency=440:duration=2.5:sample_rate=44100", "-ac", "2",
                              scratch->Path("src.wav")})) &&
               RunProgram(FF({"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", scratch->Path("cover.png")})) &&
               RunProgram(FF({"-f", "lavfi", "-i", "color=c=blue:s=16x16", "-frames:v", "1", scratch->Path("cover.jpg")}));
        for (const PeerFile& f : kPeerFiles)
            for (const auto& command : f.make) {
                std::vector<std::string> args;
                for (const std::string& a : command)
                    args.push_back(Replace(a, *scratch, scratch->Path(f.name)));
                // A failure does not stop the loop, and made is never set back to true, so the
                // message in the tests lists each command that failed, for example "
                // oggenc:oggenc.ogg".
                if (!RunProgram(args)) {
                    made = false;
                    failed += " " + args[0] + ":" + f.name;
                }
            }
    }
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
    }

protected:
    // Shared by the tests of the suite, which treat the made files as read-only; the scan works on
    // copies.
    static ScratchFolder* scratch;
    static bool made;
    static std::string failed;
};

ScratchFolder* TagPeers::scratch = nullptr;
bool TagPeers::made = false;
std::string TagPeers::failed;

TEST_F(TagPeers, ValuesAgreeWithFfprobeForEveryWriter)
{
    ASSERT_TRUE(made) << "fixture programs failed:" << failed;
    // Outlives the readers, which are created and destroyed inside the loop, so the check at the
    // end sees the folder after the last one has gone.
    TempFolderScope temp;
    for (const PeerFile& f : kPeerFiles) {
        SCOPED_TRACE(f.name);
        const std::string path = scratch->Path(f.name);
        const auto probe = Probe(*scratch, path);
        // Without this, a file in which ffprobe finds no tags would skip the comparisons below and
        // pass.
        ASSERT_TRUE(probe.count("title"));
        LAudioTagData tags;
        ASSERT_TRUE(tags.ReadTags(path.c_str(), LAudioTagData::kWavKindAll));
        // A tag that ffprobe does not show is skipped here; one that it shows and the reader
        // misses turns up as "<absent>" and fails.
        for (const auto& [ours, theirs] : {std::pair{"TITLE", "title"}, {"ARTIST", "artist"}, {"ALBUM", "album"}})
            if (probe.count(theirs)) {
                EXPECT_EQ(tags.GetParm(ours, "<absent>"), probe.at(theirs)) << ours;
            }
        for (const auto& [name, value] : f.expected)
            EXPECT_EQ(tags.GetParm(name.c_str(), "<absent>"), value) << name;
        if (f.hasLength) {
            // ffprobe counts an Opus stream's pre-skip; the audio is 2.5 s.
            const bool opus = std::string(f.name).find(".opus") != std::string::npos;
            const double expected = opus ? 2500.0 : std::atof(probe.at("duration").c_str()) * 1000;
            // A missing LENGTH reads as 0, far outside the 12 ms allowed around some 2500.
            EXPECT_NEAR(std::atof(tags.GetParm("LENGTH", "0")), expected, kLengthToleranceMs);
        }
        EXPECT_STREQ(tags.GetPictureExtension(), f.pictureExtension);
    }
    EXPECT_TRUE(temp.Entries().empty());
}

// Reads every file with its artwork file, checking that each picture file
// holds its own track's picture; returns the number of pictures seen.
int ScanWithArtwork(const std::vector<std::string>& paths)
{
    // The checks in this function are EXPECT, not ASSERT, because a fatal assertion can only be
    // used in a function that returns void.
    int pictures = 0;
    for (const std::string& path : paths) {
        // A fresh reader for each path, so its artwork file is looked at while the reader is alive
        // and only one reader exists per thread at a time.
        LAudioTagData tags;
        tags.ReadTags(path.c_str(), LAudioTagData::kWavKindAll);
        if (!tags.HasPicture())
            continue;
        const std::string picture = tags.GetPicturePath();
        EXPECT_FALSE(picture.empty());
        // Compares the file on disk with the picture held in memory. If two readers used one path,
        // a JPEG from one track could lie where the other expects its PNG.
        EXPECT_EQ(ReadBytes(picture), tags.GetPictureData()) << path;
        ++pictures;
    }
    return pictures;
}

TEST_F(TagPeers, AScanOf100FilesLeavesTheTemporaryFolderEmptyAndReadersNeverShareArtwork)
{
    ASSERT_TRUE(made) << "fixture programs failed:" << failed;
    std::vector<std::string> paths;
    int withArtwork = 0;
    // The table has 10 rows, so 100 paths take each row ten times. Three rows carry artwork (MP3,
    // FLAC and M4A), which makes withArtwork 30.
    for (int i = 0; paths.size() < 100; ++i) {
        const PeerFile& f = kPeerFiles[i % std::size(kPeerFiles)];
        const std::string name = f.name;
        // The index keeps copies with the same extension apart: i = 7 gives "scan7.flac".
        const std::string copy = scratch->Path("scan" + std::to_string(i) + name.substr(name.rfind('.')));
        ASSERT_TRUE(RunProgram({"cp", scratch->Path(f.name), copy}));
        paths.push_back(copy);
        withArtwork += *f.pictureExtension ? 1 : 0;
    }
    TempFolderScope temp;
    // One scan alone comes first, so a failure here has nothing to do with threads.
    EXPECT_EQ(ScanWithArtwork(paths), withArtwork);
    int first = 0, second = 0;
    // Both threads walk the same list in the same order, so they tend to hold artwork of the same
    // track at the same moment. Each writes only its own counter, which is read after the joins.
    std::thread a([&] { first = ScanWithArtwork(paths); });
    std::thread b([&] { second = ScanWithArtwork(paths); });
    a.join();
    b.join();
    EXPECT_EQ(first, withArtwork);
    EXPECT_EQ(second, withArtwork);
    EXPECT_TRUE(temp.Entries().empty());
}

} // namespace
