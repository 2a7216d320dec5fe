// Tag reading: the ID3, WAV, Ogg, Opus, FLAC and MP4 readers on hand-made and
// committed files that hold each structure the readers must take apart,
// damaged files that must give clear results without touching the file, and
// pictures that stay in memory until a caller asks for a file.
#include "support/TagFixtures.h"
#include "LAudioTagData.h"
#include "LAudioTagHashTableSetters.h"
#include "LTagFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace fixtures;

namespace {

const std::string kCommitted = std::string(VORN_SOURCE_DIR) + "/tests/audio/formats/fixtures/tags/";

std::string Tag(const LAudioTagData& tags, const char* name) { return tags.GetParm(name, "<absent>"); }

class TagFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = scratch.Path(name);
        WriteBytes(path, bytes);
        return path;
    }
    TempFolderScope temp;
    ScratchFolder scratch;
};

Bytes Latin1Text(const std::string& text) { return Concat({Bytes{0}, Text(text)}); }

// ---- SetTag and the dispatcher ----

TEST(AudioTagSetTag, TrimsSpacesOnlyAndKeepsValuesWhenAskedNotToOverwrite)
{
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {{"  Song  ", "Song"}, {"\tSong ", "\tSong"}, {"    ", ""}, {"", ""}, {"a b", "a b"}};
    for (const Case& c : cases) {
        LAudioTagData tags;
        tags.SetTag("TITLE", c.value, true);
        EXPECT_EQ(Tag(tags, "TITLE"), c.stored) << c.value;
    }
    LAudioTagData tags;
    tags.SetTag("TITLE", "First", true);
    tags.SetTag("TITLE", "Second", false);
    EXPECT_EQ(Tag(tags, "TITLE"), "First");
    tags.SetTag("EMPTY", "", true);
    tags.SetTag("EMPTY", "Filled", false);
    EXPECT_EQ(Tag(tags, "EMPTY"), "Filled");
}

TEST_F(TagFiles, ExtensionChoosesTheReaderWithoutRegardToCase)
{
    const Bytes mp3 = Concat({ID3Tag(3, 0, ID3Frame(3, "TIT2", Latin1Text("Song"))), MPEGFrame()});
    struct Case {
        const char* name;
        int wavKind;
        bool found;
    } cases[] = {{"a.mp3", 0, true}, {"b.MP3", 0, true}, {"c.Mp3", 3, true}, {"d.mp2", 0, false},
                 {"e.aac", 0, false}, {"noextension", 0, false}};
    for (const Case& c : cases) {
        LAudioTagData tags;
        EXPECT_EQ(tags.ReadTags(Write(c.name, mp3).c_str(), c.wavKind), c.found) << c.name;
    }
    const std::string wav = Write("w.wav", WaveForm(Chunk("LIST", Concat({Text("INFO"), Chunk("INAM", Text("T"))}))));
    for (int kind : {0, 3}) {
        LAudioTagData tags;
        EXPECT_TRUE(tags.ReadTags(wav.c_str(), kind)) << kind;
    }
    for (int kind : {1, 2, 4, -1}) {
        LAudioTagData tags;
        EXPECT_FALSE(tags.ReadTags(wav.c_str(), kind)) << kind;
    }
}

// ---- ID3 ----

TEST_F(TagFiles, ID3v2TitleWinsOverID3v1AndID3v1AloneIsTrimmed)
{
    const Bytes v1 = ID3v1("Other   ", "Someone", 7, 255);
    LAudioTagData both;
    EXPECT_TRUE(both.ReadTags(
        Write("both.mp3", Concat({ID3Tag(3, 0, ID3Frame(3, "TIT2", Latin1Text("Song"))), MPEGFrame(), v1})).c_str(), 0));
    EXPECT_EQ(Tag(both, "TITLE"), "Song");
    EXPECT_EQ(Tag(both, "ARTIST"), "Someone");
    EXPECT_EQ(Tag(both, "TRACKNUMBER"), "7");
    EXPECT_EQ(Tag(both, "GENRE"), "");
    EXPECT_EQ(both.GetID3v2MajorVersion(), 3);

    LAudioTagData v1Only;
    EXPECT_TRUE(v1Only.ReadTags(Write("v1.mp3", Concat({MPEGFrame(), v1})).c_str(), 0));
    EXPECT_EQ(Tag(v1Only, "TITLE"), "Other");
    EXPECT_EQ(Tag(v1Only, "YEAR"), "1999");

    LAudioTagData genreFromV2;
    genreFromV2.ReadTags(Write("g.mp3", Concat({ID3Tag(3, 0, ID3Frame(3, "TCON", Latin1Text("(17)"))), MPEGFrame(),
                                                ID3v1("T", "A", 0, 255)}))
                             .c_str(),
                         0);
    EXPECT_EQ(Tag(genreFromV2, "GENRE"), "Rock");
    EXPECT_EQ(Tag(genreFromV2, "TRACKNUMBER"), "<absent>");
}

TEST_F(TagFiles, GenreTextsFollowTheID3v1ListAndTheirEscapes)
{
    struct Case {
        const char* text;
        const char* genre;
    } cases[] = {{"(17)", "Rock"},     {"(17)Rock", "Rock"}, {"(255)", "(255)"}, {"((Live)", "(Live)"},
                 {"(RX)", "(RX)"},     {"(0)", "Blues"},     {"(147)", "Synthpop"}, {"(148)", "(148)"},
                 {"Trance", "Trance"}, {"(((x", "(x"}};
    for (const Case& c : cases) {
        LAudioTagData tags;
        tags.ReadTags(Write("g.mp3", Concat({ID3Tag(3, 0, ID3Frame(3, "TCON", Latin1Text(c.text))), MPEGFrame()}))
                          .c_str(),
                      0);
        EXPECT_EQ(Tag(tags, "GENRE"), c.genre) << c.text;
    }
}

TEST_F(TagFiles, ID3v2FramesMapToTheTagVocabulary)
{
    Bytes popm = Concat({Text("me@example.invalid"), Bytes{0, 200, 0, 0, 0, 1}});
    const Bytes frames = Concat({
        ID3Frame(3, "TPE2", Latin1Text("Band")),
        ID3Frame(3, "TRCK", Latin1Text("3/9")),
        ID3Frame(3, "TLEN", Latin1Text("215000")),
        ID3Frame(3, "TBPM", Latin1Text("128")),
        ID3Frame(3, "TYER", Latin1Text("2001")),
        ID3Frame(3, "TSSE", Bytes{0x03, 'L', 'a', 'v', 'f', 0, 'x'}),
        ID3Frame(3, "COMM", Concat({Bytes{0x00}, Text("eng"), Text("iTunNORM"), Bytes{0}, Text(" 0000")})),
        // UTF-16 with the mark FE FF: big-endian, an empty description first.
        ID3Frame(3, "COMM", Concat({Bytes{0x01}, Text("eng"), Bytes{0xFE, 0xFF, 0, 0},
                                    Bytes{0xFE, 0xFF, 0, 'B', 0, 'E', 0, 0}})),
        ID3Frame(3, "POPM", popm),
        ID3Frame(3, "PCNT", Bytes{0x00, 0x01, 0x00, 0x00}),
        ID3Frame(3, "WXXX", Concat({Bytes{0x00}, Text("site"), Bytes{0}, Text("http://example.invalid/")})),
        ID3Frame(3, "TXXX", Concat({Bytes{0x00}, Text("KEY"), Bytes{0}, Text("value")})),
        ID3Frame(3, "TDRC", Latin1Text("2001-02-03")),
        ID3Frame(3, "PRIV", Text("owner\0data")),
        ID3Frame(3, "TIT2", Bytes{}),
    });
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(Write("frames.mp3", Concat({ID3Tag(3, 0, frames), MPEGFrame()})).c_str(), 0));
    const std::pair<const char*, const char*> expected[] = {
        {"ALBUMARTIST", "Band"}, {"TRACKNUMBER", "3/9"}, {"LENGTH", "215000"}, {"BPM", "128"}, {"YEAR", "2001"},
        {"ENCODER", "Lavf"},     {"COMMENT", "BE"},       {"RATING", "200"},    {"PLAYCOUNT", "65536"},
        {"URL", "http://example.invalid/"}, {"TDRC", "2001-02-03"}, {"KEY", "<absent>"}, {"TXXX", "<absent>"},
        {"PRIV", "<absent>"}, {"TITLE", "<absent>"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Tag(tags, name), value) << name;
}

TEST_F(TagFiles, ID3v24RecordingTimeGivesTheYear)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2004", "2004"},
        {"2004-05", "2004"},
        {"2004-05-06T10:20:30", "2004"},
        {"20040", "20040"},     // not a timestamp: kept whole
        {"c. 1999", "c. 1999"},
    };
    for (const auto& [stamp, year] : cases) {
        LAudioTagData tags;
        ASSERT_TRUE(tags.ReadTags(
            Write("tdrc.mp3", Concat({ID3Tag(4, 0, ID3Frame(4, "TDRC", Latin1Text(stamp))), MPEGFrame()})).c_str(), 0));
        EXPECT_EQ(Tag(tags, "YEAR"), year) << stamp;
        EXPECT_EQ(Tag(tags, "TDRC"), stamp) << stamp;
    }
}

TEST_F(TagFiles, ID3v24FrameOf200BytesIsReadWholeAndTheNextFollows)
{
    const Bytes comment = Concat({Bytes{0x03}, Text("eng"), Bytes{0}, Bytes(195, 'C')});
    ASSERT_EQ(comment.size(), 200u);
    const Bytes frames = Concat({ID3Frame(4, "COMM", comment), ID3Frame(4, "TIT2", Bytes{0x03, 'N', 'e', 'x', 't'})});
    ASSERT_EQ(frames[4], 0);
    ASSERT_EQ(frames[6], 0x01);
    ASSERT_EQ(frames[7], 0x48);
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(Write("v24.mp3", Concat({ID3Tag(4, 0, frames), MPEGFrame()})).c_str(), 0));
    EXPECT_EQ(Tag(tags, "COMMENT"), std::string(195, 'C'));
    EXPECT_EQ(Tag(tags, "TITLE"), "Next");
}

struct CommittedCase {
    const char* file;
    int version;
    std::vector<std::pair<const char*, const char*>> values;
    const char* pictureExtension;
    const char* lyrics;
};

class CommittedID3 : public ::testing::TestWithParam<CommittedCase> {};

TEST_P(CommittedID3, FramesOfEveryVersionDecodeToUTF8)
{
    const CommittedCase& c = GetParam();
    TempFolderScope temp;
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags((kCommitted + c.file).c_str(), 0));
    EXPECT_EQ(tags.GetID3v2MajorVersion(), c.version);
    for (const auto& [name, value] : c.values)
        EXPECT_EQ(Tag(tags, name), value) << name;
    EXPECT_STREQ(tags.GetPictureExtension(), c.pictureExtension);
    EXPECT_EQ(std::string(tags.GetLyrics().c_str()), c.lyrics);
    EXPECT_EQ(tags.HasPicture(), *c.pictureExtension != 0);
    EXPECT_TRUE(temp.Entries().empty()) << "reading wrote a file";
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CommittedID3,
    ::testing::Values(
        CommittedCase{"id3v22.mp3", 2,
                      {{"TITLE", "Title Two"}, {"ARTIST", "Artist Two"}, {"GENRE", "Rock"}, {"DISKNUMBER", "1/2"}},
                      ".jpg", ""},
        // Whole-tag unsynchronisation and an extended header: without undoing
        // them the title would end at the inserted zero byte.
        CommittedCase{"id3v23_unsync_extended.mp3", 3,
                      {{"TITLE", "Caf\u00e9 \u00ff\u00fe Song"},
                       {"ARTIST", "Note \U0001F3B5 Band"},
                       {"COMMENT", "Big-endian comment"},
                       {"ALBUM", "Album Three"}},
                      "", ""},
        CommittedCase{"id3v24_frames.mp3", 4,
                      {{"TITLE", "Four \u00ff\u00e0 Title"},
                       {"ARTIST", "Guitar \U0001D11E Clef"},
                       {"COMMENT", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"
                                   "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"
                                   "CCCCCCC"},
                       {"TDRC", "2004-05-06"},
                       {"YEAR", "2004"},
                       {"KEY", "<absent>"}},
                      ".jpg", "First line. Second line."}),
    [](const auto& info) { return std::to_string(info.param.version); });

TEST_F(TagFiles, PicturesAreKeptByDeclaredTypeOrBySignatureAndNeverGuessed)
{
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    struct Case {
        const char* mime;
        Bytes picture;
        const char* extension;
    } cases[] = {{"image/jpeg", JpegBytes(), ".jpg"},
                 {"image/png", png, ".png"},
                 {"image/x-unknown", png, ".png"},
                 {"", JpegBytes(), ".jpg"},
                 {"image/gif", Text("GIF89a....."), ""},
                 {"application/octet-stream", Text("not a picture at all"), ""}};
    for (const Case& c : cases) {
        const Bytes apic = Concat({Bytes{0x00}, Text(c.mime), Bytes{0, 0x03}, Text("desc"), Bytes{0}, c.picture});
        LAudioTagData tags;
        tags.ReadTags(Write("p.mp3", Concat({ID3Tag(3, 0, ID3Frame(3, "APIC", apic)), MPEGFrame()})).c_str(), 0);
        EXPECT_STREQ(tags.GetPictureExtension(), c.extension) << c.mime;
        EXPECT_EQ(tags.HasPicture(), *c.extension != 0) << c.mime;
        if (tags.HasPicture()) {
            EXPECT_EQ(tags.GetPictureData(), c.picture) << c.mime;
        }
        EXPECT_TRUE(temp.Entries().empty());
    }
}

TEST_F(TagFiles, PictureFilesAreWrittenOnRequestApartForEachReaderAndRemovedAfterwards)
{
    const Bytes apic = Concat({Bytes{0x00}, Text("image/jpeg"), Bytes{0, 0x03, 0}, JpegBytes()});
    const std::string path =
        Write("p.mp3", Concat({ID3Tag(3, 0, ID3Frame(3, "APIC", apic)), MPEGFrame()}));
    {
        LAudioTagData first, second;
        first.ReadTags(path.c_str(), 0);
        second.ReadTags(path.c_str(), 0);
        EXPECT_TRUE(temp.Entries().empty());
        const std::string a = first.GetPicturePath(), b = second.GetPicturePath();
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b);
        EXPECT_EQ(a, first.GetPicturePath()) << "the file is written once";
        EXPECT_EQ(a.substr(a.size() - 4), ".jpg");
        EXPECT_EQ(a.substr(a.rfind('/') + 1, 1), "0");
        EXPECT_EQ(ReadBytes(a), JpegBytes());
        EXPECT_EQ(temp.Entries().size(), 2u);
    }
    EXPECT_TRUE(temp.Entries().empty());
    LAudioTagData none;
    EXPECT_STREQ(none.GetPicturePath(), "");
}

TEST_F(TagFiles, MalformedID3v2FramesEndTheWalkKeepingWhatCameBefore)
{
    struct Case {
        const char* name;
        Bytes tag;
        const char* title;
        const char* artist;
    } cases[] = {
        {"lower-case id", ID3Tag(3, 0, Concat({ID3Frame(3, "TIT2", Latin1Text("A")), ID3Frame(3, "tpe1", Latin1Text("B"))})),
         "A", "<absent>"},
        {"frame past the tag",
         [] {
             Bytes t = ID3Tag(3, 0, Concat({ID3Frame(3, "TIT2", Latin1Text("A")), ID3Frame(3, "TPE1", Latin1Text("B"))}));
             t[10 + 11 + 7] = 0x7F;  // the second frame's size
             return t;
         }(),
         "A", "<absent>"},
        {"padding", ID3Tag(3, 0, Concat({ID3Frame(3, "TIT2", Latin1Text("A")), Bytes(64, 0)})), "A", "<absent>"},
        {"version 5", [] {
             Bytes t = ID3Tag(3, 0, ID3Frame(3, "TIT2", Latin1Text("A")));
             t[3] = 5;
             return t;
         }(), "<absent>", "<absent>"},
        {"compressed frame", ID3Tag(3, 0, Concat({ID3Frame(3, "TIT2", Latin1Text("Zipped"), 0x0080),
                                                   ID3Frame(3, "TPE1", Latin1Text("B"))})),
         "<absent>", "B"},
        {"bad encoding", ID3Tag(3, 0, Concat({ID3Frame(3, "TIT2", Bytes{9, 'x'}), ID3Frame(3, "TPE1", Latin1Text("B"))})),
         "", "B"},
    };
    for (const Case& c : cases) {
        const Bytes file = Concat({c.tag, MPEGFrame()});
        const std::string path = Write("bad.mp3", file);
        LAudioTagData tags;
        tags.ReadTags(path.c_str(), 0);
        EXPECT_EQ(Tag(tags, "TITLE"), c.title) << c.name;
        EXPECT_EQ(Tag(tags, "ARTIST"), c.artist) << c.name;
        EXPECT_EQ(ReadBytes(path), file) << "a reader changed the file: " << c.name;
    }
}

TEST_F(TagFiles, TruncatedTaggedFilesGiveWhatIsThereAndNeverFail)
{
    const std::vector<std::string> sources = {kCommitted + "id3v22.mp3", kCommitted + "id3v23_unsync_extended.mp3",
                                              kCommitted + "id3v24_frames.mp3", kCommitted + "bwf_cart.wav"};
    for (const std::string& source : sources) {
        const Bytes whole = ReadBytes(source);
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            const std::string path = Write(source.substr(source.size() - 4) == ".wav" ? "cut.wav" : "cut.mp3",
                                           Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
            LAudioTagData tags;
            tags.ReadTags(path.c_str(), 3);
            EXPECT_STRNE(tags.GetParm("TITLE", ""), "\xff") << cut;
        }
    }
    LAudioTagData missing;
    EXPECT_FALSE(missing.ReadTags(scratch.Path("missing.mp3").c_str(), 0));
    EXPECT_FALSE(missing.ReadTags(scratch.Path("").c_str(), 0));
    EXPECT_TRUE(temp.Entries().empty());
}

// ---- WAV ----

TEST_F(TagFiles, InfoAndDispChunksGiveTitleArtistAndUnknownIds)
{
    const Bytes fmt = Bytes(16, 1);
    const Bytes info = Concat({Text("INFO"), Chunk("INAM", Text("Info Title")), Chunk("IART", Text("Info Artist")),
                               Chunk("IKEY", Text("key words")), Chunk("ICMT", Text("Caf\xe9"))});
    const Bytes disp = Concat({Bytes{1, 0, 0, 0}, Text("Disp Title")});
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(
        Write("i.wav", WaveForm(Concat({Chunk("fmt ", fmt), Chunk("data", Bytes(10, 0)), Chunk("LIST", info),
                                        Chunk("DISP", disp)})))
            .c_str(),
        0));
    EXPECT_EQ(Tag(tags, "TITLE"), "Disp Title");
    EXPECT_EQ(Tag(tags, "ARTIST"), "Info Artist");
    EXPECT_EQ(Tag(tags, "NULL"), "key words");
    EXPECT_EQ(Tag(tags, "COMMENT"), "Caf\u00e9") << "Latin-1 INFO text becomes UTF-8";

    // A DISP chunk holding a picture (clipboard type 8) is no title.
    LAudioTagData picture;
    EXPECT_TRUE(picture.ReadTags(Write("d.wav", WaveForm(Chunk("DISP", Concat({Bytes{8, 0, 0, 0}, Bytes(40, 0x42)}))))
                                     .c_str(),
                                 0));
    EXPECT_EQ(Tag(picture, "TITLE"), "<absent>");

    // An inconsistent sub-chunk size gives false, keeping the values before it.
    Bytes bad = Concat({Text("INFO"), Chunk("INAM", Text("Kept")), Text("IART"), Bytes{0xFF, 0, 0, 0}, Text("x")});
    LAudioTagData broken;
    EXPECT_FALSE(broken.ReadTags(Write("b.wav", WaveForm(Chunk("LIST", bad))).c_str(), 0));
    EXPECT_EQ(Tag(broken, "TITLE"), "Kept");
}

TEST(WavRecordTags, BextAndCartFieldsReachTheTableWithTheirLimits)
{
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags((kCommitted + "bwf_cart.wav").c_str(), LAudioTagData::kWavKindAll));
    std::string umid;
    for (int i = 0; i < 64; ++i)
        umid += std::to_string(i) + ",";
    const std::pair<const char*, std::string> expected[] = {
        {"ORIGINATOR", "Vorn Recorder"}, {"REFERENCE", "REF-0001"}, {"DATE", "2024-01-02"}, {"TIME", "03:04:05"},
        {"TIMEREFLOW", "3000000000"}, {"TIMEREFHIGH", "0"}, {"BWFVERSION", "101"}, {"UMID", umid},
        {"CODINGHISTORY", "A=PCM,F=8 "}, {"CARTVERSION", "0101"},
        {"TITLE", std::string(63, 'T')}, {"ARTIST", "Cart Artist"}, {"CUTID", "CUT42"}, {"CATEGORY", "NEWS"},
        {"OUTCUE", "and now"}, {"STARTDATE", "2024/01/01"}, {"ENDTIME", "23:59:59"}, {"PRODUCER", "Vorn"},
        {"LEVELREFERENCE", "-1234"}, {"POSTTIMER1USAGE", "MRK"}, {"POSTTIMER1VALUE", "1000"},
        {"POSTTIMER2USAGE", "SEC"}, {"POSTTIMER2VALUE", "-5"}, {"POSTTIMER8USAGE", ""},
        {"URL", "http://example.invalid/cart"}, {"TAGTEXT", "tag text"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Tag(tags, name), value) << name;
    // The INFO reader ran last but found nothing; the bext description was the
    // last comment stored.
    EXPECT_EQ(Tag(tags, "COMMENT"), "Station news");
    EXPECT_EQ(tags.GetBWF().CodingHistory().GetLength(), 10u);
}

TEST_F(TagFiles, BextCodingHistoryLengthFollowsTheChunkSize)
{
    for (size_t size : {602u, 610u, 611u, 400u}) {
        Bytes bext(size, 0);
        for (size_t i = 602; i < size; ++i)
            bext[i] = 'h';
        LAudioTagData tags;
        ASSERT_TRUE(tags.ReadTags(Write("h.wav", WaveForm(Concat({Chunk("junk", Text("odd")), Chunk("bext", bext)})))
                                      .c_str(),
                                  1))
            << size;
        const std::string history = size > 602 ? std::string(size - 602, 'h') + (size % 2 ? " " : "") : "";
        EXPECT_EQ(Tag(tags, "CODINGHISTORY"), history) << size;
    }
    // A chunk claiming more bytes than the file holds is not read.
    Bytes huge = Concat({Text("bext"), Bytes{0x00, 0x00, 0x00, 0x70}, Bytes(64, 0)});
    LAudioTagData tags;
    EXPECT_FALSE(tags.ReadTags(Write("x.wav", WaveForm(huge)).c_str(), 1));
}

TEST(AudioTagSetters, FixedWidthFieldsAreCutToTheirLimits)
{
    LHashTable table;
    const std::string longText(300, 'x');
    SetHashTableString(table, "A", longText.c_str(), 1000);
    EXPECT_EQ(std::strlen(table.GetParm("A", "")), 259u);
    SetHashTableString(table, "B", "abcdef", 3);
    EXPECT_STREQ(table.GetParm("B", ""), "abc");
    SetHashTableString(table, "C", longText.c_str(), 1000, true);
    EXPECT_EQ(std::strlen(table.GetParm("C", "")), 300u);
    const char field[4] = {'M', 'R', 'K', ' '};
    SetHashTableStringNotNullTerminated(table, "D", field, 4, false);
    EXPECT_STREQ(table.GetParm("D", ""), "MRK");
    SetHashTableString(table, "E", "\xc3\xa9\xc3\xa9", 3);
    EXPECT_STREQ(table.GetParm("E", ""), "\xc3\xa9") << "a character cut by the limit is dropped";
}

// ---- Ogg, Opus, FLAC, MP4 ----

Bytes VorbisFile(std::uint32_t rate, std::uint64_t lastGranule, const std::vector<std::string>& comments,
                 size_t audioBytes = 100)
{
    Bytes comment = Concat({Bytes{0x03}, Text("vorbis"), VorbisCommentBody("Encoder 1.0", comments), Bytes{1}});
    return Concat({OggPage(7, 0, 0, 2, {VorbisIdentification(rate)}),
                   OggPage(7, 1, 0, 0, {comment, Concat({Bytes{0x05}, Text("vorbis"), Bytes(20, 0)})}),
                   OggPage(7, 2, 1000, 0, {Bytes(audioBytes, 0x11)}),
                   OggPage(7, 3, lastGranule, 4, {Bytes(audioBytes, 0x22)})});
}

TEST_F(TagFiles, OggVorbisCommentsAndLengthFromTheLastPage)
{
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(
        Write("v.ogg", VorbisFile(44100, 441000, {"title=Song", "Artist=Someone", "DESCRIPTION", "=orphan",
                                                  "comment= spaced "}))
            .c_str(),
        0));
    EXPECT_EQ(Tag(tags, "TITLE"), "Song");
    EXPECT_EQ(Tag(tags, "ARTIST"), "Someone");
    EXPECT_EQ(Tag(tags, "DESCRIPTION"), "");
    EXPECT_EQ(Tag(tags, ""), "orphan");
    EXPECT_EQ(Tag(tags, "COMMENT"), "spaced") << "a COMMENT field replaces the vendor string";
    EXPECT_EQ(Tag(tags, "LENGTH"), "10000");
}

TEST_F(TagFiles, OggLengthsUseAll64GranuleBitsAndFindPagesAcrossBlocks)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint64_t granule;
        size_t audioBytes;
        const char* length;
    } cases[] = {
        {"short file", 44100, 441000, 10, "10000"},
        {"beyond 32 bits", 48000, (std::uint64_t(1) << 32) + 48000, 100, "89479485"},
        {"last page far from the end", 44100, 44100, 12000, "1000"},
        {"rate 0", 0, 441000, 10, "<absent>"},
    };
    for (const Case& c : cases) {
        LAudioTagData tags;
        ASSERT_TRUE(tags.ReadTags(Write("l.ogg", VorbisFile(c.rate, c.granule, {"TITLE=x"}, c.audioBytes)).c_str(), 0));
        EXPECT_EQ(Tag(tags, "LENGTH"), c.length) << c.name;
    }
}

TEST_F(TagFiles, OggCommentPacketsSpanningPagesAreJoined)
{
    const std::string big(70000, 'b');
    Bytes comment = Concat({Bytes{0x03}, Text("vorbis"), VorbisCommentBody("v", {"TITLE=Long", "BIG=" + big}), Bytes{1}});
    // Split the packet over three pages as an encoder does.
    const size_t firstPart = 255 * 100;
    auto rawPage = [](std::uint32_t seq, std::uint8_t type, std::uint64_t granule, const Bytes& part, bool ends) {
        Bytes b = OggPage(9, seq, granule, type, {});
        b.pop_back();  // segment count 0
        size_t left = part.size();
        Bytes lacing;
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        if (ends)
            lacing.push_back(static_cast<unsigned char>(left));
        b.push_back(static_cast<unsigned char>(lacing.size()));
        b.insert(b.end(), lacing.begin(), lacing.end());
        b.insert(b.end(), part.begin(), part.end());
        return b;
    };
    const Bytes partA(comment.begin(), comment.begin() + firstPart);
    const Bytes partB(comment.begin() + firstPart, comment.begin() + 2 * firstPart);
    const Bytes partC(comment.begin() + 2 * firstPart, comment.end());
    const Bytes file = Concat({OggPage(9, 0, 0, 2, {VorbisIdentification(8000)}),
                               rawPage(1, 0, ~std::uint64_t(0), partA, false),
                               rawPage(2, 1, ~std::uint64_t(0), partB, false), rawPage(3, 1, 0, partC, true),
                               OggPage(9, 4, 16000, 4, {Bytes(50, 0)})});
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(Write("span.ogg", file).c_str(), 0));
    EXPECT_EQ(Tag(tags, "TITLE"), "Long");
    EXPECT_EQ(Tag(tags, "BIG"), big);
    EXPECT_EQ(Tag(tags, "LENGTH"), "2000");
}

TEST_F(TagFiles, VorbisCommentLengthsPastTheirBlockEndTheComments)
{
    Bytes body = VorbisCommentBody("v", {"TITLE=Kept"});
    PutLE32(body, 0xFFFFFFF0u);  // a length far past the end
    PutText(body, "ARTIST=Lost");
    body[4 + 1] = 2;  // announce two comments
    Bytes comment = Concat({Bytes{0x03}, Text("vorbis"), body});
    const Bytes file = Concat({OggPage(3, 0, 0, 2, {VorbisIdentification(8000)}), OggPage(3, 1, 0, 0, {comment}),
                               OggPage(3, 2, 8000, 4, {Bytes(8, 0)})});
    LAudioTagData tags;
    EXPECT_TRUE(tags.ReadTags(Write("c.ogg", file).c_str(), 0));
    EXPECT_EQ(Tag(tags, "TITLE"), "Kept");
    EXPECT_EQ(Tag(tags, "ARTIST"), "<absent>");
}

TEST_F(TagFiles, FlacCommentsAreRenamedPicturesKeptAndLengthsKeepMilliseconds)
{
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    const Bytes file = Concat({Text("fLaC"), FlacBlock(0, false, FlacStreamInfo(44100, 88300)),
                               FlacBlock(6, false, FlacPicture("image/gif", Text("GIF89a"))),
                               FlacBlock(4, false,
                                         VorbisCommentBody("reference libFLAC", {"DATE=2001", "DATE-EXT=2001-05-06",
                                                                                 "DISCNUMBER=2", "PUBLISHER=Label",
                                                                                 "TITLE=Flac Song"})),
                               FlacBlock(6, true, FlacPicture("image/png", png)), Bytes(16, 0xFF)});
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(Write("f.flac", file).c_str(), 0));
    const std::pair<const char*, const char*> expected[] = {
        {"YEAR", "2001"}, {"DATE", "2001-05-06"}, {"DISKNUMBER", "2"}, {"PRODUCER", "Label"},
        {"TITLE", "Flac Song"}, {"COMMENT", "reference libFLAC"}, {"LENGTH", "2002"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Tag(tags, name), value) << name;
    EXPECT_STREQ(tags.GetPictureExtension(), ".png");
    EXPECT_EQ(tags.GetPictureData(), png);

    LAudioTagData gifOnly;
    gifOnly.ReadTags(Write("g.flac", Concat({Text("fLaC"), FlacBlock(0, false, FlacStreamInfo(8000, 8000)),
                                              FlacBlock(6, true, FlacPicture("image/gif", Text("GIF89a")))}))
                         .c_str(),
                     0);
    EXPECT_FALSE(gifOnly.HasPicture());
    EXPECT_EQ(Tag(gifOnly, "LENGTH"), "1000") << "the length is stored without comments too";
    EXPECT_TRUE(temp.Entries().empty());
}

TEST_F(TagFiles, Mp4ItemsMapToTagsAndStructureErrorsGiveFalse)
{
    const Bytes items = Concat({
        M4AItem("\xA9nam", 1, Text("Mp4 Song")),
        M4AItem("\xA9" "ART", 1, Text("Mp4 Artist")),
        M4AItem("aART", 1, Text("Mp4 Band")),
        M4AItem("trkn", 0, Bytes{0, 0, 0, 4, 0, 12, 0, 0}),
        M4AItem("disk", 0, Bytes{0, 0, 0, 1, 0, 2}),
        M4AItem("gnre", 0, Bytes{0, 18}),
        M4AItem("tmpo", 21, Bytes{0, 128}),
        M4AItem("rtng", 21, Bytes{1}),
        M4AItem("covr", 13, JpegBytes()),
        M4AItem("----", 1, Text("free form")),
        M4AItem("\xA9" "day", 1, Text("2005")),
    });
    LAudioTagData tags;
    ASSERT_TRUE(tags.ReadTags(Write("m.m4a", M4AFile(items)).c_str(), 0));
    const std::pair<const char*, const char*> expected[] = {
        {"TITLE", "Mp4 Song"}, {"ARTIST", "Mp4 Artist"}, {"ALBUMARTIST", "Mp4 Band"}, {"TRACKNUMBER", "4"},
        {"DISKNUMBER", "1"},  {"GENRE", "Rock"},          {"BPM", "128"},          {"RATING", "1"},
        {"YEAR", "2005"},     {"LENGTH", "3000"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Tag(tags, name), value) << name;
    EXPECT_STREQ(tags.GetPictureExtension(), ".jpg");

    LAudioTagData genreZero;
    EXPECT_TRUE(genreZero.ReadTags(Write("z.mp4", M4AFile(M4AItem("gnre", 0, Bytes{0, 0}))).c_str(), 0));
    EXPECT_EQ(Tag(genreZero, "GENRE"), "<absent>");

    LAudioTagData noUdta;
    EXPECT_FALSE(noUdta.ReadTags(Write("n.m4r", M4AFile(items, false)).c_str(), 0));
    EXPECT_EQ(Tag(noUdta, "TITLE"), "<absent>");

    // A data atom of fewer than 16 bytes stops the list with false; an item
    // whose size runs past the list ends it, keeping what came before.
    Bytes shortData = Concat({M4AItem("\xA9nam", 1, Text("Before")), Atom("\xA9" "ART", Atom("data", Bytes{0, 0}))});
    LAudioTagData broken;
    EXPECT_FALSE(broken.ReadTags(Write("s.m4a", M4AFile(shortData)).c_str(), 0));
    EXPECT_EQ(Tag(broken, "TITLE"), "Before");
    Bytes overlong = M4AItem("\xA9nam", 1, Text("Long"));
    overlong[3] = 0x7F;
    LAudioTagData past;
    EXPECT_TRUE(past.ReadTags(Write("o.m4a", M4AFile(overlong)).c_str(), 0));
    EXPECT_EQ(Tag(past, "TITLE"), "<absent>");
}

TEST(TagFile, ForwardAndBackwardSearchesFindPatternsAcrossBlockEdges)
{
    ScratchFolder scratch;
    Bytes bytes(12000, 'x');
    const size_t forward = LTagFile::kScanBlockBytes - 2;  // straddles the first two blocks
    std::memcpy(bytes.data() + forward, "OggS", 4);
    std::memcpy(bytes.data() + 12000 - 5000 - 2, "OggS", 4);  // straddles the last two blocks
    WriteBytes(scratch.Path("f"), bytes);
    LTagFile file;
    ASSERT_TRUE(file.Open(scratch.Path("f").c_str()));
    std::uint64_t at = 0;
    ASSERT_TRUE(file.FindForward("OggS", 4, 0, at));
    EXPECT_EQ(at, forward);
    ASSERT_TRUE(file.FindBackward("OggS", 4, 5000, at));
    EXPECT_EQ(at, 12000u - 5000 - 2);
    EXPECT_FALSE(file.FindForward("none", 4, 0, at));
    EXPECT_FALSE(file.Open(scratch.Path("").c_str())) << "a folder is no tag file";
}

} // namespace
