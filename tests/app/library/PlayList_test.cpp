// The playlist model and its four file forms, read against files as other
// programs write them and against our own writers.
#include "LAttributeNames.h"
#include "LHashTable.h"
#include "LPlayList.h"
#include "LPlayListText.h"
#include "LProcessInterfaceVoid.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds the playlist model, its file readers and writers and its item attributes to exact results:
// paths, order numbers, file text, snapshot bytes. Where there are two ways to one answer, the
// plainer one is the measure: the document reader for the one-pass reader, LHashTable for
// LItemAttributes, MakeSnapshot for a take in steps, a walk of the chain for the vector of items.
// The file tests share a folder, a job and an error text, and use StopAfter to break off midway; a
// failed read must leave the list, and a failed write the old file, as it was.
std::vector<std::string> Paths(const LPlayList& list)
{
    std::vector<std::string> paths;
    for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
        paths.push_back(item->Path());
    return paths;
}

// Reads the number stored in each item rather than counting along the chain, so a result of 0, 1,
// 2 shows that the links and the stored orders agree.
std::vector<int> Orders(const LPlayList& list)
{
    std::vector<int> orders;
    for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
        orders.push_back(item->GetOrder());
    return orders;
}

// A job that asks to stop after a number of questions.
class StopAfter : public LProcessInterfaceVoid {
public:
    explicit StopAfter(int questions) : m_left(questions) { }
    // The count is compared before it is lowered: StopAfter(2) answers no, no, then yes from the
    // third question on, and StopAfter(0) says yes at once. An object that has run down stays at
    // yes, so each operation needs its own.
    bool IsToStop() override { return m_left-- <= 0; }

private:
    int m_left;
};

// Every test gets a fresh fixture, but within one test the error text is carried from call to
// call. A test that wants to see a new message has to clear it or look for particular words.
class PlayListFiles : public ::testing::Test {
protected:
    LibraryTestFolder folder;
    LProcessInterfaceVoid job;
    std::string error;
};

TEST_F(PlayListFiles, EmptyListsAreWrittenExactly)
{
    const LPlayList list;
    ASSERT_TRUE(list.SaveToXml(job, folder.File("e.xml").c_str(), error)) << error;
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("e.xml")), "<playlist>\n\n</playlist>\n");
    ASSERT_TRUE(list.SaveToPls(job, folder.File("e.pls").c_str(), false, error)) << error;
    // Compared byte for byte: the PLS form ends right after "Version=2" with no line break, while
    // the XML form ends with one.
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("e.pls")), "[playlist]\nNumberOfEntries=0\n\nVersion=2");
}

TEST_F(PlayListFiles, XmlEscapesValuesAndReadsThemBackUnchanged)
{
    LPlayList list;
    LPlayItem& item = list.AddSingleTrack("/m/Tom & Jerry's <best>.mp3");
    // The line break goes out as &#10; and the quotes as &quot;, so the value stays on one line of
    // the file and still comes back with its break and its quotes.
    item.Attributes().SetString("comment", "a<b>c & \"d\"\nsecond line");
    item.Attributes().SetString("title", " Song ");
    item.Attributes().SetString("album", "");
    item.Attributes().SetString("Zeta", "upper");
    const std::string path = folder.File("l.xml");
    ASSERT_TRUE(list.SaveToXml(job, path.c_str(), error)) << error;
    const std::string text = LibraryTestFolder::Read(path);
    EXPECT_NE(text.find("<path>/m/Tom &amp; Jerry&#39;s &lt;best&gt;.mp3</path>"), std::string::npos) << text;
    EXPECT_NE(text.find("<comment>a&lt;b&gt;c &amp; &quot;d&quot;&#10;second line</comment>"), std::string::npos);
    EXPECT_NE(text.find("\t\t<album></album>\n"), std::string::npos);
    // Keys in byte order: upper case first.
    EXPECT_LT(text.find("<Zeta>"), text.find("<album>"));

    LPlayList back;
    ASSERT_TRUE(back.LoadXml(job, path.c_str(), error)) << error;
    ASSERT_EQ(back.GetCount(), 1u);
    const LPlayItem& read = *back.GetFirst();
    EXPECT_EQ(read.Path(), "/m/Tom & Jerry's <best>.mp3");
    EXPECT_STREQ(read.Attributes().GetParm("comment", "-"), "a<b>c & \"d\"\nsecond line");
    EXPECT_STREQ(read.Attributes().GetParm("title", "-"), " Song ");
    // An empty value is written as an empty element but sets nothing when read, so the look-up
    // falls back to its default. Empty and absent are the same after one trip through a file.
    EXPECT_STREQ(read.Attributes().GetParm("album", "absent"), "absent");
}

TEST_F(PlayListFiles, HostileXmlFailsWithAMessageAndAddsNothing)
{
    // A complete item stands before the damage. A reader that added items as it met them would
    // leave /a.mp3 in the list, which the comparison with the single kept path would show.
    std::string nested = "<playlist><playitem><path>/a.mp3</path></playitem>";
    // None of these 2000 elements is closed, so the reader meets ever deeper nesting until the
    // text ends.
    for (int i = 0; i < 2000; ++i)
        nested += "<x>";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        { "deep nesting", nested },
        { "unknown entity", "<playlist><playitem><path>/a&bogus;.mp3</path></playitem></playlist>" },
        { "truncated", "<playlist><playitem><path>/a.mp3</path></playitem><playitem><pa" },
        { "binary", std::string("<playlist>\x01\x02<playitem>", 22) },
    };
    for (const Case& c : cases) {
        LPlayList list;
        list.AddSingleTrack("/kept.mp3");
        const std::string path = folder.Write("bad.xml", c.text);
        // Without this the message of the case before would still be there, and the check for a
        // non-empty error would pass on it.
        error.clear();
        EXPECT_FALSE(list.LoadXml(job, path.c_str(), error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(Paths(list), std::vector<std::string>{ "/kept.mp3" }) << c.name;
    }
}

// Everything a read gives: the answer, the message and every item whole.
std::string ReadOutcome(bool quickFirst, const std::string& text)
{
    LPlayList list;
    LProcessInterfaceVoid job;
    std::string error;
    // Both readers get the same source name, so a message that quotes it comes out alike and the
    // two outcomes can be compared as plain text.
    const bool read = quickFirst ? list.LoadXmlText(job, text.c_str(), "t.xml", error)
                                 : list.LoadXmlTextByDocument(job, text.c_str(), "t.xml", error);
    std::string out = (read ? "read|" : "failed|") + error;
    for (const LPlayItem* item = list.GetFirst(); item; item = item->next) {
        out += "\n[" + item->Path() + "]";
        const LItemAttributes& a = item->Attributes();
        // Going by index puts the order of the attributes into the outcome too, not only their
        // names and values.
        for (std::size_t i = 0; i < a.Count(); ++i)
            out += " " + a.NameAt(i) + "=" + a.ValueAt(i);
    }
    return out;
}

// The two readers must agree on the answer, the message and the items, for refused texts as much
// as for accepted ones. The loop does not say which texts are good; it only demands that both
// readers judge them alike.
TEST_F(PlayListFiles, TheOnePassXmlReaderReadsExactlyWhatTheDocumentReaderReads)
{
    LPlayList written;
    LPlayItem& a = written.AddSingleTrack("/m/Don't Stop & <Go>.mp3");
    a.Attributes().SetString("title", " Caf\xC3\xA9 \"live\"\tmix ");
    a.Attributes().SetString("comment", "line one\nline two\r\x01end");
    a.Attributes().SetString("album", "");
    written.AddSingleTrack("/m/\xE6\x97\xA5\xE6\x9C\xAC.flac").Attributes().SetInt("playtimes", 7);
    std::string own;
    ASSERT_TRUE(written.MakeXmlText(job, own));
    const std::string item = "<playitem><path>/x.mp3</path><title>T</title></playitem>";
    // The forms where a shortcut could part from a full parser: a byte order mark, CRLF line ends,
    // self-closed and repeated elements, character references for zero and for lone surrogates, a
    // second root, XML comments, element attributes, CDATA, nested elements, stray text, wrong end
    // tags and texts with no element.
    const std::string cases[] = {
        own,
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<playlist>\r\n" + item + "\r\n</playlist>\r\n",
        "<playlist><playitem><path>/a.mp3</path><album/><title></title><title>second</title></playitem></playlist>",
        "<playlist><playitem><title>&#233;&#x1F600;&#X41;&#0;&#xD800;&#55296;</title></playitem></playlist>",
        "<playlist><playitem><title>a&#9;b&#x0A;c</title><path>/p</path><path>/q</path></playitem></playlist>",
        "<playlist>" + item + "</playlist><playlist>" + item + "</playlist>",
        "<playlist><!-- note -->" + item + "</playlist>",
        "<playlist><playitem><title a=\"1\">t</title></playitem></playlist>",
        "<playlist><playitem><title><![CDATA[x<y]]></title></playitem></playlist>",
        "<playlist><playitem><title>raw\r\nbreak</title></playitem></playlist>",
        "<playlist><playitem><title>x<b>y</b></title></playitem></playlist>",
        "<playlist><playitem>stray<path>/s.mp3</path></playitem></playlist>",
        "<playlist><playitem><path>/s.mp3</path></playitem><other/></playlist>",
        "<library><playitem><path>/s.mp3</path></playitem></library>",
        "<playlist><playitem><path>/s.mp3</path></playitem>",
        "<playlist><playitem><path>/s.mp3</pathx></playitem></playlist>",
        "<playlist><playitem><path>/a&bogus;.mp3</path></playitem></playlist>",
        "",
        "   \n",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(ReadOutcome(true, text), ReadOutcome(false, text)) << text;
    // Agreement alone would also hold if both readers were wrong in the same way, so one outcome
    // is spelled out. The comment comes before the title because names are sorted, and the raw
    // carriage return and the \x01 byte survive.
    EXPECT_EQ(ReadOutcome(true, own), "read|\n[/m/Don't Stop & <Go>.mp3] comment=line one\nline two\r\x01end"
                                      " title= Caf\xC3\xA9 \"live\"\tmix "
                                      "\n[/m/\xE6\x97\xA5\xE6\x9C\xAC.flac] playtimes=7")
        << "an empty value is written but not read back";
}

TEST_F(PlayListFiles, AStoppedXmlReadAddsNothing)
{
    LPlayList big;
    // The list must be long enough for the reader to ask at least three times. With StopAfter(2)
    // the first two answers are no, so a short text could be read to its end and the call would
    // succeed.
    for (int i = 0; i < 5000; ++i)
        big.AddSingleTrack(("/m/" + std::to_string(i) + ".mp3").c_str());
    std::string text;
    ASSERT_TRUE(big.MakeXmlText(job, text));
    for (int questions : { 0, 1, 2 }) {
        LPlayList list;
        StopAfter stopping(questions);
        EXPECT_FALSE(list.LoadXmlText(stopping, text.c_str(), "t.xml", error)) << questions;
        EXPECT_EQ(error, "Reading was stopped.");
        // Items read before the stop must be dropped along with the rest, even when one or two
        // questions had already been answered with no.
        EXPECT_EQ(list.GetCount(), 0u);
    }
}

TEST_F(PlayListFiles, OversizedAndMissingFilesFailWithAMessage)
{
    const std::string big = folder.File("big.xml");
    {
        const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // One byte over the limit is the smallest size that has to be refused.
        ASSERT_EQ(ftruncate(fd, off_t(LPlayList::kMaxFileBytes) + 1), 0); // sparse
        close(fd);
    }
    LPlayList list;
    EXPECT_FALSE(list.LoadXml(job, big.c_str(), error));
    // A file of zero bytes would fail as XML anyway, so only the message shows that the size was
    // the reason.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_FALSE(list.Load(job, folder.File("none.m3u").c_str(), error));
    EXPECT_NE(error.find("Cannot open"), std::string::npos) << error;
    // The line inside would do for an M3U file. Load goes by the file name's ending, and .txt is
    // none of the forms it knows.
    EXPECT_FALSE(list.Load(job, folder.Write("list.txt", "/a.mp3\n").c_str(), error));
    // LoadXml is called directly here, so the ending plays no part; a well-formed document with
    // another root element has to be refused as well.
    EXPECT_FALSE(list.LoadXml(job, folder.Write("l.wpl", "<smil/>").c_str(), error));
    // One list went through all four failures, so this also shows that none of them left an item
    // behind.
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(PlayListFiles, WritesKeepTheOldFileWhenStoppedOrImpossible)
{
    LPlayList list;
    for (int i = 0; i < 5; ++i)
        list.AddSingleTrack(("/t" + std::to_string(i) + ".mp3").c_str());
    const std::string path = folder.Write("library.xml", "old contents");
    // Two questions are let through and the third stops, which puts the stop inside the work on
    // five items rather than before it.
    StopAfter stop(2);
    EXPECT_FALSE(list.SaveToXml(stop, path.c_str(), error));
    EXPECT_FALSE(error.empty());
    // The first job has used up its questions and would stop at once, so the WPL writer gets its
    // own.
    StopAfter stopWpl(2);
    const std::string wpl = folder.Write("l.wpl", "old wpl");
    EXPECT_FALSE(list.SaveToWpl(stopWpl, wpl.c_str(), error));
    // Looked at only after both stopped writes: the new text may not reach the old file's place
    // until it is complete.
    EXPECT_EQ(LibraryTestFolder::Read(path), "old contents");
    EXPECT_EQ(LibraryTestFolder::Read(wpl), "old wpl");
    EXPECT_FALSE(list.Save(job, folder.File("no/such/folder/l.xml").c_str(), false, error));
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    EXPECT_FALSE(list.Save(job, folder.File("l.txt").c_str(), false, error));
    // A refused ending must not leave an empty file behind either, so the name itself may not
    // exist.
    EXPECT_NE(access(folder.File("l.txt").c_str(), F_OK), 0);
}

TEST_F(PlayListFiles, M3u8FromAnotherProgram)
{
    // One line for each habit of other programs: a byte order mark, CRLF, blanks around a name, an
    // empty line, file addresses with percent codes or a host name, dot segments, a drive letter,
    // and a file name that merely starts with "http".
    const std::string m3u = "\xEF\xBB\xBF#EXTM3U\r\n"
                            "#EXTINF:123,Artist - Title\r\n"
                            "  song one.mp3  \r\n"
                            "\r\n"
                            "file:///srv/Music/Caf%C3%A9%20Bar.flac\r\n"
                            "file://localhost/srv/x.mp3\r\n"
                            "sub/../other/./two.mp3\r\n"
                            "C:\\Music\\a.mp3\r\n"
                            "http_remix.mp3\r\n"
                            "https://radio.example/stream.mp3\r\n"
                            "  http://radio.example/b.mp3\r\n";
    const std::string path = folder.Write("list.m3u8", m3u);
    LPlayList list;
    // Reading adds to what the list holds, so an item placed first must stay first and keep order
    // 0.
    list.AddSingleTrack("/existing.mp3");
    ASSERT_TRUE(list.Load(job, path.c_str(), error)) << error;
    const std::string base = folder.Path();
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ "/existing.mp3", base + "/song one.mp3",
                                                      "/srv/Music/Caf\xC3\xA9 Bar.flac", "/srv/x.mp3",
                                                      base + "/other/two.mp3", "C:\\Music\\a.mp3",
                                                      base + "/http_remix.mp3" }));
    // The numbering goes on from the item that was there, and the two web entries leave no gap in
    // it.
    EXPECT_EQ(Orders(list), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6 }));
    // No fetcher is passed, so web addresses become no items. They are kept aside in file order,
    // with the blanks around them removed.
    EXPECT_EQ(list.WebEntries(),
              (std::vector<std::string>{ "https://radio.example/stream.mp3", "http://radio.example/b.mp3" }));
}

TEST_F(PlayListFiles, LegacyM3uLinesAreReadAsWindows1252UnlessTheyNameAFile)
{
    // "Ça été €.mp3" in Windows-1252, and a Latin-1 name that exists as such.
    const std::string existing = "d\xE9j\xE0.mp3";
    // The file has to be on disk before the list is read, because its existence decides how the
    // second line's bytes are taken.
    folder.Write(existing, "");
    // In Windows-1252 \xC7 is Ç and \x80 is the euro sign, which become C3 87 and E2 82 AC in
    // UTF-8. The second line keeps its raw E9 and E0 bytes, since a file of exactly that name
    // exists. The literal is split after \xC7 because the following "a" would be read as another
    // hex digit.
    const std::string path = folder.Write("old.m3u", "\xC7" "a \xE9t\xE9 \x80.mp3\n" + existing + "\n");
    LPlayList list;
    ASSERT_TRUE(list.LoadM3u(job, path.c_str(), error)) << error;
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ folder.Path() + "/\xC3\x87" "a \xC3\xA9t\xC3\xA9 \xE2\x82\xAC.mp3",
                                                      folder.Path() + "/" + existing }));
}

TEST_F(PlayListFiles, BackslashesBecomeSlashesOnlyWhenThatFormExists)
{
    // Only Music/a.mp3 is created. The first line finds it once the backslash is turned and is
    // stored with a slash; the second finds nothing and keeps its backslash, which is a legal
    // character in a file name here.
    ASSERT_EQ(mkdir(folder.File("Music").c_str(), 0700), 0);
    folder.Write("Music/a.mp3", "");
    const std::string path = folder.Write("list.m3u", "Music\\a.mp3\nMusic\\missing.mp3\n");
    LPlayList list;
    ASSERT_TRUE(list.LoadM3u(job, path.c_str(), error)) << error;
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ folder.File("Music/a.mp3"), folder.File("Music\\missing.mp3") }));
}

TEST_F(PlayListFiles, PlsVersion2TakesEntriesInFileOrder)
{
    // The lower-case "file2" and the ending .PLS show that neither keys nor endings depend on
    // case. Title and Length lines give no items, and the number of entries may come after the
    // entries themselves.
    const std::string pls = "[playlist]\r\nFile1=a.mp3\r\nTitle1=x\r\nLength1=200\r\nfile2=/abs/b.mp3\r\n"
                            "File3=file:///c%20d.ogg\r\nNumberOfEntries=3\r\nVersion=2\r\n";
    LPlayList list;
    ASSERT_TRUE(list.Load(job, folder.Write("l.PLS", pls).c_str(), error)) << error;
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ folder.File("a.mp3"), "/abs/b.mp3", "/c d.ogg" }));
}

TEST_F(PlayListFiles, WplWithMetaElementsBackslashesAndEntities)
{
    // The list lies one folder down so that "..\" has a level to leave.
    ASSERT_EQ(mkdir(folder.File("Lists").c_str(), 0700), 0);
    const std::string wpl = "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head>\r\n"
                            "<meta name=\"Generator\" content=\"Some Player -- 12.0\"/>\r\n"
                            "<meta name=\"ItemCount\" content=\"3\"/>\r\n<title>Mine &amp; yours</title>\r\n"
                            "</head>\r\n<body>\r\n<seq>\r\n"
                            "<media src=\"..\\Music\\a.mp3\" tid=\"{0000}\"/>\r\n"
                            "<media src=\"Rock &amp; Roll\\b.mp3\"/>\r\n"
                            "<media src=\"/abs/c.mp3\"/>\r\n<media/>\r\n"
                            "</seq>\r\n</body>\r\n</smil>\r\n";
    LPlayList list;
    ASSERT_TRUE(list.Load(job, folder.Write("Lists/l.wpl", wpl).c_str(), error)) << error;
    // From Lists, "..\Music\a.mp3" loses the step up together with its separator and becomes the
    // parent folder plus "Music\a.mp3". Later backslashes stay, entities are decoded, and the
    // media element without a source gives no item.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ folder.Path() + "/Music\\a.mp3",
                                                      folder.Path() + "/Lists/Rock & Roll\\b.mp3", "/abs/c.mp3" }));
}

TEST_F(PlayListFiles, WplWriterEscapesTitleAndPaths)
{
    LPlayList list;
    // This track lies below the list's own folder and is written as "x/...", while the next one
    // lies elsewhere and is written in full.
    list.AddSingleTrack((folder.Path() + "/x/R&B <1>.mp3").c_str());
    list.AddSingleTrack("/elsewhere/t.mp3");
    const std::string path = folder.File("A&B <mix>.wpl");
    ASSERT_TRUE(list.SaveToWpl(job, path.c_str(), error)) << error;
    // The title is the file name without its ending, escaped like the paths. The line ends are
    // mixed on purpose in the comparison: media lines end in a bare line feed, the lines around
    // them in CRLF.
    EXPECT_EQ(LibraryTestFolder::Read(path),
              "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head>\r\n<title>A&amp;B &lt;mix&gt;</title>\r\n</head>\r\n"
              "<body>\r\n<seq>\r\n<media src=\"x/R&amp;B &lt;1&gt;.mp3\"/>\n<media src=\"/elsewhere/t.mp3\"/>\n"
              "</seq>\r\n</body>\r\n</smil>\r\n");
    LPlayList back;
    ASSERT_TRUE(back.LoadWpl(job, path.c_str(), error)) << error;
    // Reading joins the relative source to the list's folder again, so both lists hold the same
    // full paths.
    EXPECT_EQ(Paths(back), Paths(list));
}

TEST(PlayListPaths, MakePathRelative)
{
    // The folder must match up to a slash: "/Users/a/Music2" begins with the same letters as
    // "/Users/a/Music" but is another folder. The folder itself, with or without a closing slash,
    // stays whole, as cutting it would leave no name to write.
    struct Case {
        const char* track;
        const char* playlist;
        const char* written;
    } cases[] = {
        { "/Users/a/Music/x/t.mp3", "/Users/a/Music/l.m3u", "x/t.mp3" },
        { "/Users/a/Music2/t.mp3", "/Users/a/Music/l.m3u", "/Users/a/Music2/t.mp3" },
        { "/t.mp3", "/l.m3u", "t.mp3" },
        { "/Users/a/Music/", "/Users/a/Music/l.m3u", "/Users/a/Music/" },
        { "/Users/a/Music", "/Users/a/Music/l.m3u", "/Users/a/Music" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LPlayList::MakePathRelative(c.track, c.playlist), c.written) << c.track;
}

TEST(PlayListPaths, WplSourcesResolveAgainstTheListsFolder)
{
    // Each leading step up removes one folder from "/Users/a/Lists": one step gives "/Users/a",
    // two give "/Users". An absolute path or a drive letter ignores the list's folder altogether.
    struct Case {
        const char* value;
        const char* resolved;
    } cases[] = {
        { "..\\Music\\a.mp3", "/Users/a/Music\\a.mp3" },
        { "../../b.mp3", "/Users/b.mp3" },
        { "./c.mp3", "/Users/a/Lists/c.mp3" },
        { "d.mp3", "/Users/a/Lists/d.mp3" },
        { "/abs/e.mp3", "/abs/e.mp3" },
        { "C:\\f.mp3", "C:\\f.mp3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(playlisttext::ResolveWplSource(c.value, "/Users/a/Lists"), c.resolved) << c.value;
}

TEST(PlayListModel, MoveAndRemoveRenumber)
{
    // The target is the place the item has afterwards. Moving 1 to 4 takes out "b" and leaves a,
    // c, d, e, f; "b" then goes in at index 4, before "f". An index outside the list changes
    // nothing.
    struct Case {
        const char* name;
        int from;
        int to;
        int remove;   // -2: no removal
        std::vector<std::string> order; // paths after, by letter
    } cases[] = {
        { "move down the list", 4, 1, -2, { "a", "e", "b", "c", "d", "f" } },
        { "move up the list", 1, 4, -2, { "a", "c", "d", "e", "b", "f" } },
        { "move onto itself", 2, 2, -2, { "a", "b", "c", "d", "e", "f" } },
        { "move a missing index", 9, 1, -2, { "a", "b", "c", "d", "e", "f" } },
        { "remove", -1, -1, 2, { "a", "b", "d", "e", "f" } },
        { "remove a missing index", -1, -1, 17, { "a", "b", "c", "d", "e", "f" } },
    };
    for (const Case& c : cases) {
        LPlayList list;
        for (const char* name : { "a", "b", "c", "d", "e", "f" })
            list.AddSingleTrack(name);
        // -2 marks a case that moves; the -1 values in the removal cases are never used.
        if (c.remove != -2)
            list.RemoveSingleItem(c.remove);
        else
            list.MoveSingleItem(c.from, c.to);
        EXPECT_EQ(Paths(list), c.order) << c.name;
        // Whatever was moved or removed, the stored orders must run from 0 without a gap, also
        // after a call that found nothing to do.
        std::vector<int> expected;
        for (std::size_t i = 0; i < c.order.size(); ++i)
            expected.push_back(int(i));
        EXPECT_EQ(Orders(list), expected) << c.name;
    }
}

TEST(PlayListModel, SortKeepsTheChainOrderOfEqualIndexes)
{
    LPlayList list;
    for (const char* name : { "a", "b", "c", "d" })
        list.AddSingleTrack(name);
    // a and c share order 1, b and d share order 0. A sort that keeps equal items in their chain
    // order has to give b, d, a, c.
    const int orders[] = { 1, 0, 1, 0 };
    int i = 0;
    for (LPlayItem* item = list.GetFirst(); item; item = item->next)
        item->SetOrder(orders[i++]);
    list.Sort();
    EXPECT_EQ(Paths(list), (std::vector<std::string>{ "b", "d", "a", "c" }));
    // Sorting relinks the chain, so the remembered last item must follow it; the append below
    // hangs its item there.
    EXPECT_EQ(list.GetLast()->Path(), "c");
    list.AddSingleTrack("e");
    // Four items were there before, so the new one gets 4, although the highest order set by hand
    // was 1.
    EXPECT_EQ(list.GetLast()->GetOrder(), 4);
}

TEST(PlayListModel, PathIndexFollowsAddsRemovalsAndRepointing)
{
    LPlayList list;
    list.AddSingleTrack("/a.mp3");
    LPlayItem& b = list.AddSingleTrack("/b.mp3");
    // The same path twice is allowed. A look-up gives the first of them in the chain, and after
    // that one is removed it must find the other.
    list.AddSingleTrack("/a.mp3");
    EXPECT_EQ(list.FindByPath("/a.mp3")->GetOrder(), 0);
    EXPECT_FALSE(list.ContainsPath("/A.mp3"));
    // The path is changed through the item, not the list, yet the list's index has to drop the old
    // path and find the same item under the new one.
    b.SetPath("/c.mp3");
    EXPECT_FALSE(list.ContainsPath("/b.mp3"));
    EXPECT_EQ(list.FindByPath("/c.mp3"), &b);
    list.RemoveSingleItem(0);
    // With the first item gone, /c.mp3 has order 0 and the second /a.mp3 order 1.
    EXPECT_EQ(list.FindByPath("/a.mp3")->GetOrder(), 1);
    list.Clear();
    EXPECT_FALSE(list.ContainsPath("/a.mp3"));
    LPlayItem copy(list.AddSingleTrack("/d.mp3"));
    copy.SetPath("/free.mp3"); // a copy belongs to no list
    EXPECT_TRUE(list.ContainsPath("/d.mp3"));
    EXPECT_FALSE(list.ContainsPath("/free.mp3"));
}

// The saver writes only when the count moved: every kind of change moves
// it, and reading the list or setting an attribute to the text it has does not.
TEST(PlayListModel, EveryChangeMovesTheChangeCountAndNothingElseDoes)
{
    // Each act gets a new list of three items whose artist is "A". The false cases matter as much
    // as the true ones, since a count that moves without a change would make the saver write for
    // nothing.
    struct Case {
        const char* name;
        bool changes;
        void (*act)(LPlayList&);
    } cases[] = {
        { "append", true, [](LPlayList& l) { l.AddSingleTrack("/z.mp3"); } },
        { "delete", true, [](LPlayList& l) { l.DeleteItem(l.GetFirst()); } },
        { "remove by order", true, [](LPlayList& l) { l.RemoveSingleItem(1); } },
        { "move", true, [](LPlayList& l) { l.MoveSingleItem(0, 2); } },
        { "rename", true, [](LPlayList& l) { l.GetFirst()->SetPath("/y.mp3"); } },
        { "order index", true, [](LPlayList& l) { l.GetLast()->SetOrder(7); } },
        { "attribute set", true, [](LPlayList& l) { l.GetLast()->Attributes().SetString("bpm", "128.0"); } },
        { "attribute removed", true, [](LPlayList& l) { l.GetFirst()->Attributes().DeleteField("artist"); } },
        { "attributes cleared", true, [](LPlayList& l) { l.GetFirst()->Attributes().Clear(); } },
        { "attributes replaced", true, [](LPlayList& l) { l.GetFirst()->Attributes() = LItemAttributes(); } },
        { "clear", true, [](LPlayList& l) { l.Clear(); } },
        { "same attribute text", false, [](LPlayList& l) { l.GetFirst()->Attributes().SetString("artist", "A"); } },
        { "absent attribute removed", false, [](LPlayList& l) { l.GetFirst()->Attributes().DeleteField("none"); } },
        { "look-ups and a snapshot", false,
          [](LPlayList& l) {
              l.FindByOrder(1);
              l.FindByPath("/b.mp3");
              l.MakeSnapshot();
          } },
        { "a copy of an item changed", false,
          [](LPlayList& l) {
              // Copies of the item and of its attributes must not carry the link to the list's
              // counter with them.
              LPlayItem copy(*l.GetFirst());
              copy.Attributes().SetString("artist", "B");
              LItemAttributes table(l.GetFirst()->Attributes());
              table.SetString("artist", "C");
          } },
    };
    for (const Case& c : cases) {
        LPlayList list;
        for (const char* path : { "/a.mp3", "/b.mp3", "/c.mp3" })
            list.AddSingleTrack(path).Attributes().SetString("artist", "A");
        // Filling the list moves the count too, so the starting value is taken only now.
        const std::uint64_t before = list.GetChangeCount();
        c.act(list);
        EXPECT_EQ(list.GetChangeCount() != before, c.changes) << c.name;
    }
}

// A take in small steps with the list changing between them ends with the
// list as it is when the take ends (what was changed behind the cursor is
// left for the next take, which the count asks for).
TEST(PlayListModel, ASnapshotTakenInStepsFollowsAppendsAndRestartsAfterDeletesAndSorts)
{
    // The first step takes items 0 to 2. The acts then change the list behind, at and ahead of
    // that point; moving item 4 to the front, for example, puts an item not yet taken where a take
    // that simply went on would miss it.
    struct Case {
        const char* name;
        void (*act)(LPlayList&);
    } cases[] = {
        { "append", [](LPlayList& l) { l.AddSingleTrack("/new.mp3").Attributes().SetString("k", "v"); } },
        { "delete the last item taken", [](LPlayList& l) { l.DeleteItem(l.FindByOrder(2)); } },
        { "delete every item", [](LPlayList& l) { l.Clear(); } },
        { "move", [](LPlayList& l) { l.MoveSingleItem(4, 0); } },
        { "attribute ahead of the cursor", [](LPlayList& l) { l.GetLast()->Attributes().SetString("k", "w"); } },
    };
    for (const Case& c : cases) {
        LPlayList list;
        for (int i = 0; i < 6; ++i)
            list.AddSingleTrack(("/" + std::to_string(i) + ".mp3").c_str()).Attributes().SetInt("n", i);
        LPlayListSnapshotTaker taker(list);
        // Begin has to empty the string it is given, so it starts with text that would spoil the
        // result.
        std::string taken = "stale";
        taker.Begin(taken);
        EXPECT_TRUE(taken.empty()) << c.name;
        ASSERT_FALSE(taker.Step(taken, 3)) << c.name;
        c.act(list);
        int steps = 0;
        // Even a full restart over six or seven items needs only four steps of two. The bound of
        // ten turns a take that keeps starting again into a failure instead of an endless loop.
        while (!taker.Step(taken, 2))
            ASSERT_LT(++steps, 10) << c.name;
        EXPECT_EQ(taken, list.MakeSnapshot()) << c.name;
    }
    LPlayList empty;
    LPlayListSnapshotTaker taker(empty);
    std::string taken;
    taker.Begin(taken);
    // With nothing to take, the very first step must report the end.
    EXPECT_TRUE(taker.Step(taken, 1));
    EXPECT_TRUE(taken.empty());
}

// Items in a take: a path, key and value pairs, an empty key.
std::size_t ItemsInSnapshot(const std::string& snapshot)
{
    std::size_t items = 0, at = 0;
    auto next = [&] {
        const std::size_t end = snapshot.find('\0', at);
        const std::size_t length = end - at;
        at = end + 1;
        return length;
    };
    while (at < snapshot.size()) {
        next();
        // For "/a", "k", "v" and an empty key, the path is skipped, "k" has length 1 so its value
        // is skipped, and length 0 then ends the item. Only keys are tested, so an empty value
        // does not end it early. The text must hold whole items with a zero byte after each field.
        while (next() != 0)
            next();
        ++items;
    }
    return items;
}

// A take of a list that grows while it is taken never copies what it holds
// into larger memory: a step whose room would not do starts again in room
// for the whole list, and the take still ends with the whole list.
TEST(PlayListModel, ASnapshotOfAGrowingListIsNeverCopiedIntoLargerRoom)
{
    LPlayList list;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            LPlayItem& item = list.AddSingleTrack(("/music/" + std::to_string(list.GetCount()) + ".wav").c_str());
            // Titles run from 20 to 59 letters, so the items differ in size and the room needed
            // cannot be told from their number alone.
            item.Attributes().SetString("Title", std::string(20 + list.GetCount() % 40, 't'));
            item.Attributes().SetInt("Length", int(list.GetCount()));
        }
    };
    add(64);
    LPlayListSnapshotTaker taker(list);
    std::string taken;
    taker.Begin(taken);
    constexpr std::size_t kBlock = 8;
    int steps = 0, restarts = 0;
    for (bool whole = false; !whole; ++steps) {
        ASSERT_LT(steps, 5000);
        // The address of the text shows whether it was moved to other memory; the contents alone
        // would look the same after a copy.
        const char* before = taken.data();
        const std::size_t itemsBefore = ItemsInSnapshot(taken);
        whole = taker.Step(taken, kBlock);
        const std::size_t itemsAfter = ItemsInSnapshot(taken);
        // A step adds at most eight items. If the text moved and holds more than eight, older ones
        // were carried over, which is the copy that may not happen.
        if (taken.data() != before) {
            // Moved: only a take that started again may.
            ASSERT_LE(itemsAfter, kBlock) << "step " << steps << " copied " << itemsBefore << " items";
            ++restarts;
        }
        // The list grows by 16 for each step of 8, so the take falls further behind until the list
        // reaches 4000. From 64 items that is exactly 246 additions.
        if (list.GetCount() < 4000)
            add(int(kBlock) * 2);
    }
    EXPECT_EQ(taken, list.MakeSnapshot());
    EXPECT_EQ(list.GetCount(), 4000u);
    // Each start makes room for half again the whole list.
    EXPECT_LE(restarts, 16);
}

// The first take learns how much an item takes; the next one starts in room
// for the whole list and for tracks added while it runs, so it never moves,
// even when the items are far longer than a first guess would allow.
TEST(PlayListModel, ATakeAfterAWholeOneStartsInRoomForTheWholeList)
{
    LPlayList list;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Path and title make each item about 1500 bytes long, so a size guessed for ordinary
            // tracks would be far too small.
            LPlayItem& item = list.AddSingleTrack(("/music/" + std::string(900, 'p') + std::to_string(list.GetCount()) + ".wav").c_str());
            item.Attributes().SetString("Title", std::string(600, 't'));
        }
    };
    add(300);
    LPlayListSnapshotTaker taker(list);
    std::string taken;
    taker.Begin(taken);
    // This take must run to its end, as only a whole one tells the taker how large the items
    // really are.
    while (!taker.Step(taken, 16)) { }
    // The saver hands each take a string of its own.
    std::string next;
    taker.Begin(next);
    // Read straight after Begin and before any step, so the room must already be made by then;
    // making it in the first step would change the address.
    const char* room = next.data();
    int steps = 0;
    while (!taker.Step(next, 16)) {
        ASSERT_EQ(next.data(), room) << "step " << steps;
        // Only the first four unfinished steps add tracks, 64 in all. The list grows from 300 to
        // 364 items, which has to fit the spare room.
        if (++steps < 5)
            add(16);
    }
    EXPECT_EQ(next.data(), room);
    EXPECT_EQ(next, list.MakeSnapshot());
}

TEST_F(PlayListFiles, NonAsciiAndLongPathsSurviveEveryForm)
{
    // The name is padded by the length of the folder's path, so the full path comes to 315 bytes
    // wherever the test folder lies.
    const std::string longName = std::string(310 - folder.Path().size(), 'x') + ".mp3";
    // The third path spells its accents as a letter plus a combining mark. Each form has to hand
    // back those bytes and not the single composed letter, or the path would no longer name the
    // same file.
    const std::vector<std::string> tracks = {
        folder.Path() + "/\xC3\x87" "a \xC3\xA9t\xC3\xA9.mp3",
        folder.Path() + "/\xE9\x9F\xB3\xE6\xA5\xBD/\xE6\x9B\xB2.flac",
        folder.Path() + "/Cafe\xCC\x81 de\xCC\x81" "compose\xCC\x81.ogg",
        folder.Path() + "/" + longName,
        "/other/place/R&B 'quoted' \"x\".mp3",
    };
    ASSERT_GE(tracks[3].size(), 300u);
    std::string m3u = "#EXTM3U\r\n";
    for (const std::string& track : tracks)
        m3u += "#EXTINF:10,x\r\n" + track + "\r\n";
    // The paths travel from M3U8 to XML to PLS and back to M3U8, each list being filled only from
    // the file the one before it wrote. A loss in any one form therefore shows at the end.
    LPlayList first;
    ASSERT_TRUE(first.Load(job, folder.Write("in.m3u8", m3u).c_str(), error)) << error;
    ASSERT_EQ(Paths(first), tracks);
    ASSERT_TRUE(first.Save(job, folder.File("via.xml").c_str(), false, error)) << error;
    LPlayList second;
    ASSERT_TRUE(second.Load(job, folder.File("via.xml").c_str(), error)) << error;
    ASSERT_TRUE(second.Save(job, folder.File("via.pls").c_str(), false, error)) << error;
    LPlayList third;
    ASSERT_TRUE(third.Load(job, folder.File("via.pls").c_str(), error)) << error;
    ASSERT_TRUE(third.Save(job, folder.File("out.m3u8").c_str(), false, error)) << error;
    LPlayList last;
    ASSERT_TRUE(last.Load(job, folder.File("out.m3u8").c_str(), error)) << error;
    EXPECT_EQ(Paths(last), tracks);
    // Inside the folder the paths are written relative, the others in full.
    const std::string firstLine = "\xC3\x87" "a \xC3\xA9t\xC3\xA9.mp3\n";
    // The comparison starts at the first byte, so it also shows that our writer puts no byte order
    // mark and no header line before the first track.
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("out.m3u8")).substr(0, firstLine.size()), firstLine);
}

} // namespace

// The items by order are handed out only while the chain holds orders 0 to
// n-1 in turn; after any change that breaks that, readers must walk the chain.
TEST(PlayListModel, ItemsInOrderAreGivenOnlyWhileTheChainIsInOrder)
{
    struct Case {
        const char* name;
        void (*act)(LPlayList&);
        bool inOrder;
    } cases[] = {
        { "appends", [](LPlayList&) { }, true },
        { "an order set by hand", [](LPlayList& l) { l.FindByOrder(0)->SetOrder(9); }, false },
        { "orders swapped", [](LPlayList& l) {
              // The first item is fetched before any order changes. After the next line two items
              // have order 0, and looking for 0 could then give the wrong one.
              LPlayItem* first = l.FindByOrder(0);
              l.FindByOrder(3)->SetOrder(0);
              first->SetOrder(3);
          }, false },
        { "orders swapped, then sorted", [](LPlayList& l) {
              LPlayItem* first = l.FindByOrder(0);
              l.FindByOrder(3)->SetOrder(0);
              first->SetOrder(3);
              l.Sort();
          }, true },
        { "a delete", [](LPlayList& l) { l.DeleteItem(l.FindByOrder(1)); }, false },
        { "a delete, then renumbered", [](LPlayList& l) { l.RemoveSingleItem(1); }, true },
        { "a move", [](LPlayList& l) { l.MoveSingleItem(4, 0); }, true },
        { "an append after a sort", [](LPlayList& l) {
              // For a moment two items hold order 5. Whichever of them the next look-up finds gets
              // 0, and the orders are 0 to 5 once more.
              l.FindByOrder(0)->SetOrder(5);
              l.FindByOrder(5)->SetOrder(0);
              l.Sort();
              // Asking here builds the vector after the sort, so the append that follows has to
              // reach a vector that already exists.
              l.ItemsInOrderIfChainIs();
              l.AddSingleTrack("/late.mp3");
          }, true },
        { "cleared", [](LPlayList& l) { l.Clear(); }, true },
    };
    for (const Case& c : cases) {
        LPlayList list;
        for (int i = 0; i < 6; ++i)
            list.AddSingleTrack(("/" + std::to_string(i) + ".mp3").c_str());
        ASSERT_NE(list.ItemsInOrderIfChainIs(), nullptr) << c.name; // made once before the change
        c.act(list);
        // A plain delete leaves the orders 0, 2, 3, 4, 5 and so gives null, while RemoveSingleItem
        // closes the gap. A cleared list counts as in order and gives an empty vector, not null.
        const std::vector<LPlayItem*>* items = list.ItemsInOrderIfChainIs();
        EXPECT_EQ(items != nullptr, c.inOrder) << c.name;
        if (items == nullptr)
            continue;
        std::vector<LPlayItem*> chain;
        for (LPlayItem* item = list.GetFirst(); item; item = item->next)
            chain.push_back(item);
        EXPECT_EQ(*items, chain) << c.name;
        for (std::size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i]->GetOrder(), int32_t(i)) << c.name;
    }
}

// A new order for every item at once: the chain, the orders and the look-up
// by order all follow; anything but a permutation over a chain in order
// changes nothing.
// The journal a reader of the whole list (the search's texts) follows: every
// item added (by hand or by a reader), removed or changed, each change seen
// by a reader, none of another list's, and a clear or an overflow told.
TEST(PlayListModel, TheChangeJournalNamesEveryItemAddedRemovedOrChanged)
{
    using Kind = LPlayItemChange::Kind;
    LPlayList list;
    // A reader keeps its own position and starts at the journal's present end, so it sees only
    // what happens from here on.
    std::uint64_t position = list.JournalEnd();
    const auto taken = [&list, &position] {
        std::vector<std::pair<const LPlayItem*, Kind>> out;
        // ChangesSince moves the position forward as it reports, so each call of this helper gives
        // only the changes since the one before.
        EXPECT_TRUE(list.ChangesSince(position, [&out](const LPlayItemChange& c) { out.emplace_back(c.item, c.kind); }));
        return out;
    };
    using Seen = std::vector<std::pair<const LPlayItem*, Kind>>;
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(list.LoadXmlText(job,
                                 "<?xml version=\"1.0\"?>\n<playlist>\n<playitem>\n<path>/a.mp3</path>\n"
                                 "<title>A</title>\n</playitem>\n<playitem>\n<path>/b.mp3</path>\n</playitem>\n"
                                 "</playlist>\n",
                                 "t.xml", error))
        << error;
    LPlayItem* a = list.FindByOrder(0);
    LPlayItem* b = list.FindByOrder(1);
    LPlayItem& c = list.AddSingleTrack("/c.mp3");
    c.Attributes().SetString("title", "C"); // an import's fields: one entry with the add
    c.Attributes().SetInt("playtimes", 3);
    EXPECT_EQ(taken(), (Seen { { a, Kind::kAdded }, { b, Kind::kAdded }, { &c, Kind::kAdded } }));
    c.Attributes().SetString("title", "C2"); // after a reader took the add: an entry of its own
    // Nobody read the journal between these two changes, so they fold into one entry for the item.
    c.Attributes().SetString("title", "C3");
    b->Attributes().DeleteField("nothing"); // no change, no entry
    a->Attributes().Clear();
    EXPECT_EQ(taken(), (Seen { { &c, Kind::kAttributes }, { a, Kind::kAttributes } }));
    // Orders, paths and sorts change no attribute.
    b->SetOrder(5);
    // Renumber refuses a list whose orders are not 0 to n-1, so the 5 set by hand has to be put
    // right first.
    list.ReOrder();
    b->SetPath("/b2.mp3");
    // The item at 0 goes to 2 and the one at 2 goes to 0, so c is now first and a last. That is
    // why removing order 0 further down takes c away.
    ASSERT_TRUE(list.Renumber({ 2, 1, 0 }));
    EXPECT_EQ(taken(), Seen {});
    // A copy, and another list's items, are not this list's.
    LPlayItem copy(c);
    copy.Attributes().SetString("title", "copy");
    LPlayList other;
    other.AddItem(c).Attributes().SetString("title", "other");
    // Kept as an address to compare with the journal's entry. The item is gone after the delete,
    // so neither this pointer nor the one in the entry may be followed.
    const LPlayItem* removed = b;
    list.DeleteItem(b);
    list.RemoveSingleItem(0);
    EXPECT_EQ(taken(), (Seen { { removed, Kind::kRemoved }, { &c, Kind::kRemoved } }));
    // A clear, and more entries than kept, leave a reader behind: it must
    // take the whole list again, from the end.
    std::uint64_t behind = position;
    list.Clear();
    // A reader that is too far behind gets false and not one entry, as the callback would fail the
    // test. It must not take part of the changes for the whole.
    EXPECT_FALSE(list.ChangesSince(behind, [](const LPlayItemChange&) { ADD_FAILURE(); }));
    position = list.JournalEnd();
    LPlayItem& d = list.AddSingleTrack("/d.mp3");
    EXPECT_EQ(taken(), (Seen { { &d, Kind::kAdded } }));
    behind = position;
    // The journal has to hold fewer entries than these 5000 changes make, otherwise the old
    // position would still be served and the last check would fail.
    for (int i = 0; i < 5000; ++i) {
        d.Attributes().SetInt("playtimes", i);
        std::uint64_t end = list.JournalEnd(); // taken by another reader: nothing folds
        list.ChangesSince(end, [](const LPlayItemChange&) {});
    }
    EXPECT_FALSE(list.ChangesSince(behind, [](const LPlayItemChange&) {}));
}

TEST(PlayListModel, RenumberingByAPermutationRelinksTheChainInOneGo)
{
    struct Case {
        const char* name;
        // Indexed by the present place and holding the new one: in "rotated", the item at 0 goes
        // to 1 and the item at 5 goes to the front.
        std::vector<int> newOrderOf;
        void (*before)(LPlayList&);
        bool done;
    } cases[] = {
        { "reversed", { 5, 4, 3, 2, 1, 0 }, nullptr, true },
        { "the same", { 0, 1, 2, 3, 4, 5 }, nullptr, true },
        { "rotated", { 1, 2, 3, 4, 5, 0 }, nullptr, true },
        { "twice the same place", { 0, 0, 2, 3, 4, 5 }, nullptr, false },
        { "a place past the end", { 0, 1, 2, 3, 4, 6 }, nullptr, false },
        { "a negative place", { -1, 1, 2, 3, 4, 5 }, nullptr, false },
        { "too few", { 0, 1, 2, 3, 4 }, nullptr, false },
        { "chain out of order", { 5, 4, 3, 2, 1, 0 }, [](LPlayList& l) { l.FindByOrder(0)->SetOrder(9); }, false },
    };
    for (const Case& c : cases) {
        LPlayList list;
        for (int i = 0; i < 6; ++i)
            list.AddSingleTrack(("/" + std::to_string(i) + ".mp3").c_str());
        if (c.before)
            c.before(list);
        // Path and order are noted together, so a refused call that had altered only the numbers,
        // or only the links, would be seen.
        std::vector<std::string> chainBefore;
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
            chainBefore.push_back(item->Path() + "@" + std::to_string(item->GetOrder()));
        const uint64_t changes = list.GetChangeCount();
        EXPECT_EQ(list.Renumber(c.newOrderOf), c.done) << c.name;
        std::vector<std::string> chain;
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
            chain.push_back(item->Path() + "@" + std::to_string(item->GetOrder()));
        if (!c.done) {
            EXPECT_EQ(chain, chainBefore) << c.name;
            // A refusal must not move the count either, or a list that stayed the same would look
            // changed.
            EXPECT_EQ(list.GetChangeCount(), changes) << c.name;
            continue;
        }
        // This holds for the case "the same" too: an accepted renumbering counts as a change even
        // if each item keeps its place.
        EXPECT_GT(list.GetChangeCount(), changes) << c.name;
        ASSERT_EQ(chain.size(), 6u) << c.name;
        // The chain and the look-up by order are checked apart, since either could be left at the
        // old arrangement while the other is right.
        for (int from = 0; from < 6; ++from) {
            const int to = c.newOrderOf[std::size_t(from)];
            EXPECT_EQ(chain[std::size_t(to)], "/" + std::to_string(from) + ".mp3@" + std::to_string(to)) << c.name;
            ASSERT_NE(list.FindByOrder(to), nullptr) << c.name;
            EXPECT_EQ(list.FindByOrder(to)->Path(), "/" + std::to_string(from) + ".mp3") << c.name;
        }
        const std::vector<LPlayItem*>* items = list.ItemsInOrderIfChainIs();
        ASSERT_NE(items, nullptr) << c.name;
        EXPECT_EQ((*items)[0], list.GetFirst()) << c.name;
        EXPECT_EQ(list.GetLast()->next, nullptr) << c.name;
        list.AddSingleTrack("/late.mp3"); // the chain's tail is right
        EXPECT_EQ(list.GetLast()->Path(), "/late.mp3") << c.name;
        EXPECT_EQ(list.FindByOrder(6), list.GetLast()) << c.name;
    }
}

namespace {

// Everything a reader can learn of item attributes, as one text.
std::string Described(const LItemAttributes& a)
{
    std::string out = std::to_string(a.Count()) + ":";
    for (std::size_t i = 0; i < a.Count(); ++i)
        out += " [" + a.NameAt(i) + "]=[" + a.ValueAt(i) + "]";
    return out;
}

// The entries are counted while walking them, which gives the text the same shape as the one made
// from LItemAttributes, so the two compare directly.
std::string Described(const LHashTable& t)
{
    std::size_t count = 0;
    std::string entries;
    for (auto* entry = t.First(); entry; entry = LHashTable::Next(entry), ++count)
        entries += " [" + entry->key + "]=[" + entry->value + "]";
    return std::to_string(count) + ":" + entries;
}

} // namespace

// The item's compact attributes against the general table, which the list's
// files and every reader were written for: after each step the same entries
// in the same order, the same answers and the same changes counted.
TEST(ItemAttributes, EveryStepAnswersAsTheGeneralTableDoes)
{
    // Longer than the 65535 bytes that a 16-bit length can express, so lengths have to be kept in
    // something wider.
    const std::string longValue(70000, 'x');
    // One step done twice, once on each kind of store, so that both go through the same history.
    struct Step {
        const char* what;
        std::function<void(LItemAttributes&)> ours;
        std::function<void(LHashTable&)> table;
    };
    auto set = [](const char* name, std::string value) {
        // The value is captured by copy because the functions run long after this helper has
        // returned.
        return Step{name, [=](LItemAttributes& a) { a.SetString(name, value.c_str()); },
                    [=](LHashTable& t) { t.SetString(name, value.c_str()); }};
    };
    auto remove = [](const char* name) {
        return Step{name, [=](LItemAttributes& a) { a.DeleteField(name); }, [=](LHashTable& t) { t.DeleteField(name); }};
    };
    // The steps build on each other: a name set to the text it has, values that grow and shrink,
    // an empty name, an empty value, removal of the long entry between others, null arguments, and
    // use after a clear. The least int is written as a subtraction because its digits alone do not
    // fit an int.
    const std::vector<Step> steps = {
        set("title", "Song"), set("artist", "Someone"), set("Zeta", "upper case sorts first"), set("", "empty name"),
        set("bpm", ""), set("title", "Song"), set("title", "A longer title than before"), set("title", "Short"),
        set("never seen before \xc3\xa9", "\xe2\x82\xac 5"), set("long", longValue), set("after long", "kept"),
        remove("long"), remove("absent"), remove(""), set("long", "short now"), remove("Zeta"),
        Step{"null name and value", [](LItemAttributes& a) { a.SetString(nullptr, nullptr); },
             [](LHashTable& t) { t.SetString(nullptr, nullptr); }},
        Step{"numbers", [](LItemAttributes& a) { a.SetInt("length", -2147483647 - 1); a.SetInt("plays", 12); },
             [](LHashTable& t) { t.SetInt("length", -2147483647 - 1); t.SetInt("plays", 12); }},
        Step{"cleared", [](LItemAttributes& a) { a.Clear(); }, [](LHashTable& t) { t.Clear(); }},
        set("after clear", "1"), remove("after clear"), set("bpm", "99999999999"), set("flag", "1yes"),
    };
    const char* probes[] = { "title", "artist", "Zeta", "", "bpm", "long", "after long", "length", "plays", "flag",
                             "never seen before \xc3\xa9", "nothing", nullptr };
    std::uint64_t ourChanges = 0, tableChanges = 0;
    LItemAttributes ours;
    LHashTable table;
    ours.CountChangesIn(&ourChanges);
    table.CountChangesIn(&tableChanges);
    for (const Step& step : steps) {
        step.ours(ours);
        step.table(table);
        // Stops the test at the first difference, because later steps start from this state and
        // would only repeat the fault.
        ASSERT_EQ(Described(ours), Described(table)) << step.what;
        EXPECT_EQ(ourChanges, tableChanges) << step.what;
        // A copy and a conversion to the table are tried after every step, so they also meet the
        // odd states in between, such as the moment after the long value is removed.
        EXPECT_EQ(Described(LItemAttributes(ours)), Described(table)) << step.what << " (a copy)";
        EXPECT_EQ(Described(ours.ToTable()), Described(table)) << step.what;
        for (const char* name : probes) {
            const char* label = name ? name : "(null)";
            // With a null default, an absent name gives null and an empty value gives "", so the
            // two cannot be taken for each other.
            const char* mine = ours.GetParm(name, nullptr);
            const char* theirs = table.GetParm(name, nullptr);
            ASSERT_EQ(mine == nullptr, theirs == nullptr) << step.what << " / " << label;
            if (mine) {
                EXPECT_STREQ(mine, theirs) << step.what << " / " << label;
            }
            // The default -7 is a number no step sets. Values such as "99999999999" and "1yes"
            // have no obvious reading as a number, so what counts is that both stores give the
            // same one.
            EXPECT_EQ(ours.GetInt(name, -7), table.GetInt(name, -7)) << step.what << " / " << label;
            EXPECT_EQ(ours.GetBool(name, true), table.GetBool(name, true)) << step.what << " / " << label;
            // Eight bytes hold "default" with its closing zero exactly, while longer values have
            // to be cut, and both stores must cut them at the same place.
            char a[8], b[8];
            ours.GetString(name, "default", a, sizeof a);
            table.GetString(name, "default", b, sizeof b);
            EXPECT_STREQ(a, b) << step.what << " / " << label;
        }
    }
}

// Many names and values set, replaced and removed at random, as a long-lived
// library's items see over years; a value taken from the same item while it
// grows must arrive whole.
TEST(ItemAttributes, ARandomLifeOfManyEntriesAnswersAsTheGeneralTableDoes)
{
    // The fixed seed gives the same sequence on every run, so a step number in a failure message
    // can be reached again.
    std::mt19937 random(119);
    std::vector<std::string> names;
    // 7919 has no factor in common with 1000, so the sixty numbers differ: i of 0 gives Tag0, 1
    // gives cuepoint919 and 3 gives Tag757. The two beginnings, one upper and one lower case, mix
    // in the sort order.
    for (int i = 0; i < 60; ++i)
        names.push_back((i % 3 ? "cuepoint" : "Tag") + std::to_string(i * 7919 % 1000));
    LItemAttributes ours;
    LHashTable table;
    for (int step = 0; step < 4000; ++step) {
        const std::string& name = names[random() % names.size()];
        const unsigned what = random() % 10;
        if (what < 6) {
            // About one step in ten may write up to 599 letters, the other settings at most 11 and
            // sometimes none, so entries keep growing, shrinking and becoming empty.
            const std::string value(random() % (what == 0 ? 600 : 12), char('a' + random() % 26));
            ours.SetString(name.c_str(), value.c_str());
            table.SetString(name.c_str(), value.c_str());
        } else if (what < 8) {
            // From another entry of the same item: its text may move as the
            // block grows.
            const std::string& from = names[random() % names.size()];
            ours.SetString(name.c_str(), ours.GetParm(from.c_str(), "none"));
            table.SetString(name.c_str(), table.GetParm(from.c_str(), "none"));
        } else {
            ours.DeleteField(name.c_str());
            table.DeleteField(name.c_str());
        }
        // Trim may change no entry, and the comparison right below checks that. Running it in the
        // middle also makes later settings grow a block that was just trimmed.
        if (step % 97 == 0)
            ours.Trim();
        ASSERT_EQ(Described(ours), Described(table)) << "step " << step;
    }
    LItemAttributes assigned;
    assigned.Assign(table);
    EXPECT_TRUE(assigned == ours);
    // No earlier step can have left this value: the random ones repeat a single letter and the
    // fallback is "none". The two must therefore differ now.
    assigned.SetString(names[0].c_str(), "different");
    EXPECT_FALSE(assigned == ours);
}

// Readers on other threads read items while names are added elsewhere (the
// table of names grows and moves many times meanwhile).
TEST(ItemAttributes, ReadersOnManyThreadsSeeEveryValueWhileNamesAreAdded)
{
    LPlayList list;
    // The list is complete before the first thread starts and is not changed while they run. Only
    // the shared table of names grows, so a wrong value can come only from there.
    for (int i = 0; i < 200; ++i) {
        LItemAttributes& a = list.AddSingleTrack(("/t" + std::to_string(i)).c_str()).Attributes();
        a.SetString("title", ("Title " + std::to_string(i)).c_str());
        a.SetInt("plays", i);
    }
    std::atomic<bool> adding{true};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            // The pass comes before the test, so each reader goes through the list at least once
            // even if the names are all added before it starts.
            do {
                int i = 0;
                for (const LPlayItem* item = list.GetFirst(); item; item = item->next, ++i)
                    if (item->Attributes().GetInt("plays", -1) != i ||
                        item->Attributes().GetParm("title", "") != "Title " + std::to_string(i) ||
                        item->Attributes().GetParm("absent name", nullptr) != nullptr)
                        ++wrong;
            } while (adding.load());
        });
    const std::uint32_t before = LAttributeNames::Count();
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 20000; ++i)
        ids.push_back(LAttributeNames::Add("reader test name " + std::to_string(i)));
    adding = false;
    // The threads hold references to the list, the flag and the counter, so they must end before
    // these do, and only then is the count of wrong values final.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // The table is shared by the whole process and may already hold names, so only the growth is
    // checked.
    EXPECT_GE(LAttributeNames::Count(), before + 20000);
    for (int i = 0; i < 20000; i += 997) {
        EXPECT_EQ(LAttributeNames::Name(ids[std::size_t(i)]), "reader test name " + std::to_string(i));
        EXPECT_EQ(LAttributeNames::Find("reader test name " + std::to_string(i)), ids[std::size_t(i)]);
    }
    // A look-up of an unknown name must say so and not add it.
    EXPECT_EQ(LAttributeNames::Find("a name no one added"), LAttributeNames::kAbsent);
}

// A library as the program writes it, with the fields an import and a
// night's playing give a track: read and written again, it must come out byte
// for byte, whichever reader took it in and in whatever order its fields were
// set.
TEST_F(PlayListFiles, ALibraryWithEveryKindOfFieldIsWrittenBackByteForByte)
{
    // The fields stand in byte order, with the capitalised Grouping first, because that is the
    // order the writer uses; any other order here could not come back byte for byte.
    const std::string library =
        "<playlist>\n\n"
        "\t<playitem>\n"
        "\t\t<path>/music/Caf\xc3\xa9 &amp; Bar/01 - Opening &lt;live&gt;.flac</path>\n"
        "\t\t<Grouping>Warm-up</Grouping>\n"
        "\t\t<album>Nights</album>\n"
        "\t\t<artist>DJ &quot;Someone&quot;</artist>\n"
        "\t\t<beatoffset>1234</beatoffset>\n"
        "\t\t<bpm>124.50</bpm>\n"
        "\t\t<comment>first line&#10;second line</comment>\n"
        "\t\t<cuepoint0>44100</cuepoint0>\n"
        "\t\t<cuepoint1>88200</cuepoint1>\n"
        "\t\t<cuepointbeatloop0>4</cuepointbeatloop0>\n"
        "\t\t<feedto>Deck A</feedto>\n"
        "\t\t<filepathvalid>1</filepathvalid>\n"
        "\t\t<length>13230000</length>\n"
        "\t\t<originalfilepath>/music/Caf\xc3\xa9 &amp; Bar/01 - Opening &lt;live&gt;.flac</originalfilepath>\n"
        "\t\t<playtimes>17</playtimes>\n"
        "\t\t<samplerate>44100</samplerate>\n"
        "\t\t<title>Opening</title>\n"
        "\t\t<version>2</version>\n"
        "\t</playitem>\n\n"
        "\t<playitem>\n"
        "\t\t<path>/music/b.mp3</path>\n"
        "\t\t<title>" + std::string(3000, 'T') + "</title>\n"
        "\t</playitem>\n\n"
        "\t<playitem>\n"
        "\t\t<path>/music/c.wav</path>\n"
        "\t</playitem>\n\n"
        "</playlist>\n";
    const std::string path = folder.File("library.xml");
    for (const bool quick : { true, false }) {
        LPlayList list;
        ASSERT_TRUE(quick ? list.LoadXmlText(job, library.c_str(), "library.xml", error)
                          : list.LoadXmlTextByDocument(job, library.c_str(), "library.xml", error))
            << error;
        ASSERT_EQ(list.GetCount(), 3u);
        // The first item has 17 fields besides its path, which is kept apart from the attributes.
        EXPECT_EQ(list.GetFirst()->Attributes().Count(), 17u);
        ASSERT_TRUE(list.SaveToXml(job, path.c_str(), error, true)) << error;
        EXPECT_EQ(LibraryTestFolder::Read(path), library) << (quick ? "one pass" : "document");

        // The same items built field by field in the opposite order.
        LPlayList built;
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next) {
            LPlayItem& copy = built.AddSingleTrack(item->GetPath());
            const LItemAttributes& a = item->Attributes();
            // The test comes before the decrement, so the unsigned index runs from the last field
            // down to 0 and stops there without wrapping round.
            for (std::size_t i = a.Count(); i-- > 0;)
                copy.Attributes().SetString(a.NameAt(i).c_str(), a.ValueAt(i));
        }
        std::string text;
        ASSERT_TRUE(built.MakeXmlText(job, text));
        // Fields set from last to first must give the same text, so the order in the file cannot
        // depend on the order of setting.
        EXPECT_EQ(text, library);
    }
}

// A file whose fields come in any order and repeat reads as the same fields
// set one by one (the last of a name wins), in name order; and a hand-made
// item of many thousands of fields in falling order reads in one pass, not
// one move of every entry per field (which took minutes at this size).
TEST_F(PlayListFiles, FieldsInAnyOrderAndRepeatedReadAsSetOneByOne)
{
    // Eight fields with three names repeated leave five entries. The later title, bpm and album
    // win, and Alpha comes first since capitals sort before small letters.
    const std::string mixed = "<playlist>\n\t<playitem>\n\t\t<path>/m/a.mp3</path>\n"
                              "\t\t<title>One</title>\n\t\t<bpm>120.00</bpm>\n\t\t<album>X</album>\n"
                              "\t\t<title>Two</title>\n\t\t<zeta>z</zeta>\n\t\t<bpm>121.00</bpm>\n"
                              "\t\t<album>Y</album>\n\t\t<Alpha>a</Alpha>\n\t</playitem>\n</playlist>\n";
    const std::string expected = "5: [Alpha]=[a] [album]=[Y] [bpm]=[121.00] [title]=[Two] [zeta]=[z]";
    constexpr int kMany = 200000;
    std::string many = "<playlist>\n\t<playitem>\n\t\t<path>/m/b.mp3</path>\n";
    // Counting down puts f199999 first and f000000 last, so each new field belongs in front of all
    // those before it, the worst case for a store that inserts in order.
    for (int i = kMany; i-- > 0;) {
        char field[64];
        // Six digits with leading zeros make the byte order of the names the same as the order of
        // the numbers, so field i must end up at index i.
        std::snprintf(field, sizeof field, "\t\t<f%06d>%d</f%06d>\n", i, i, i);
        many += field;
    }
    many += "\t</playitem>\n</playlist>\n";
    for (const bool quick : { true, false }) {
        const char* how = quick ? "one pass" : "document";
        LPlayList list;
        ASSERT_TRUE(quick ? list.LoadXmlText(job, mixed.c_str(), "library.xml", error)
                          : list.LoadXmlTextByDocument(job, mixed.c_str(), "library.xml", error))
            << error;
        ASSERT_EQ(list.GetCount(), 1u) << how;
        const LItemAttributes& a = list.GetFirst()->Attributes();
        std::string seen = std::to_string(a.Count()) + ":";
        for (std::size_t i = 0; i < a.Count(); ++i)
            seen += " [" + a.NameAt(i) + "]=[" + a.ValueAt(i) + "]";
        EXPECT_EQ(seen, expected) << how;

        LPlayList big;
        ASSERT_TRUE(quick ? big.LoadXmlText(job, many.c_str(), "library.xml", error)
                          : big.LoadXmlTextByDocument(job, many.c_str(), "library.xml", error))
            << error;
        const LItemAttributes& b = big.GetFirst()->Attributes();
        ASSERT_EQ(b.Count(), std::size_t(kMany)) << how;
        // Both ends, their neighbour and the middle are looked at by place and by name, which
        // shows that the sorted order and the look-up agree on the same entries.
        for (int i : { 0, 1, kMany / 2, kMany - 1 }) {
            char name[16];
            std::snprintf(name, sizeof name, "f%06d", i);
            EXPECT_EQ(b.NameAt(std::size_t(i)), name) << how;
            EXPECT_EQ(b.GetInt(name, -1), i) << how;
        }
    }
}
