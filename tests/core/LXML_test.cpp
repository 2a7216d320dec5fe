/*
 * Tests the XML loader, element tree and writer, mostly by loading a text into a document and
 * comparing the saved output, the element data or the error message. Tables of cases drive the
 * round trips, entity references and error texts, while separate tests cover limits, early stops,
 * lookups, hand-built trees and files. A load that fails still leaves the elements read up to that
 * point, so several tests check the tree as well as the error. Loading fills a caller's buffer of
 * kErrorBytes, which is empty after success.
 */
#include "LProcessInterfaceVoid.h"
#include "LXMLDocument.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds both results of one load, because a text with an error can still leave a tree worth
// saving.
struct Parsed {
    std::string error;
    std::string saved;
};

Parsed ParseAndSave(const std::string& text)
{
    LXMLDocument document;
    // The buffer starts uninitialised and is read even after a good load, so LoadText has to write
    // an empty string when nothing went wrong.
    char error[LXMLLoader::kErrorBytes];
    document.LoadText(text.c_str(), error);
    LStringLongTemplate<char> out;
    document.Save(out);
    return {error, out.c_str()};
}

// The text of the first child of the first top-level element.
std::string DataOfRoot(const std::string& text, std::string* error = nullptr)
{
    LXMLDocument document;
    char buffer[LXMLLoader::kErrorBytes];
    document.LoadText(text.c_str(), buffer);
    if (error)
        *error = buffer;
    const LXMLElement* root = document.Children().GetFirst();
    // The marker tells a document without a top-level element from one whose root has empty data.
    return root ? root->GetElementData() : "<none>";
}

struct RoundTripCase {
    const char* name;
    const char* input;
    const char* output;
};

// The expected output is the writer's normal form, not the input's spelling. Attributes sort by
// byte value, so B (0x42) comes before a (0x61) and z (0x7A), and the bare value 3 gains quotes.
// In the line-break case, CR LF, LF CR, a lone CR and a lone LF each become one LF. Input spacing
// between elements is replaced by a line break and one tab per level.
const RoundTripCase kRoundTrips[] = {
    {"element without children is self-closed", "<a></a>", "<a/>\n"},
    {"nested elements are indented with tabs", "<a><b><c/></b></a>",
     "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>\n"},
    {"attributes come out in byte order", "<a z=\"1\" B='2' a=3/>", "<a B=\"2\" a=\"3\" z=\"1\"/>\n"},
    {"repeated attribute keeps its last value", "<a x=\"1\" x=\"2\"/>", "<a x=\"2\"/>\n"},
    {"xml:space is dropped", "<a XML:Space=\"preserve\" b=\"1\"/>", "<a b=\"1\"/>\n"},
    {"declaration writes its version first", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><r/>",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n"},
    {"comment, CDATA and DOCTYPE are written back as read",
     "<!DOCTYPE r [<!ENTITY x \"y\">]><r><!-- a < b --><![CDATA[<&>]]></r>",
     "<!DOCTYPE r [<!ENTITY x \"y\">]>\n<r>\n\t<!-- a < b -->\n\t<![CDATA[<&>]]>\n</r>\n"},
    {"whitespace between elements is never written", "<a>\n  <b/>\n  \n</a>\n", "<a>\n\t<b/>\n</a>\n"},
    {"element holding only whitespace is self-closed", "<a> \t\r\n</a>", "<a/>\n"},
    {"text is escaped, apostrophe kept", "<a>x &lt; y &amp; \"q\" 'p' &gt;</a>",
     "<a>x &lt; y &amp; &quot;q&quot; 'p' &gt;</a>\n"},
    {"element child then text: text runs into the end tag", "<a><b/>tail</a>", "<a>\n\t<b/>\ntail</a>\n"},
    {"line breaks in text become LF", "<a>1\r\n2\n\r3\r4\n5</a>", "<a>1\n2\n3\n4\n5</a>\n"},
    {"attribute values are escaped", "<a v=\"&lt;&amp;&quot;\"/>", "<a v=\"&lt;&amp;&quot;\"/>\n"},
    {"unquoted value ends at a blank", "<a v=abc w=d/>", "<a v=\"abc\" w=\"d\"/>\n"},
    {"quoted part joined with what follows", "<a v=\"ab\"cd/>", "<a v=\"abcd\"/>\n"},
    {"one blank before and after the equals sign", "<a v = \"1\"/>", "<a v=\"1\"/>\n"},
    {"processing instruction keeps its attributes", "<?pi x=\"1\"?>", "<?pi x=\"1\"?>\n"},
    {"top-level elements in order", "<a/><b/>", "<a/>\n<b/>\n"},
};

TEST(LXMLRoundTrip, WritesBackWhatWasRead)
{
    for (const auto& c : kRoundTrips) {
        Parsed parsed = ParseAndSave(c.input);
        EXPECT_EQ(parsed.saved, c.output) << c.name;
        // None of these inputs may raise an error, not even unquoted values or repeated
        // attributes.
        EXPECT_EQ(parsed.error, "") << c.name;
    }
}

TEST(LXMLRoundTrip, SecondRoundTripIsStable)
{
    // The exception is found by wording in the case's name, so renaming that case in the table
    // would bring it back into this test.
    for (const auto& c : kRoundTrips) {
        // Text after an element child keeps the line break written before it.
        if (std::string(c.name).find("text runs into") != std::string::npos)
            continue;
        // The first output is compared with the second, not with the input, since the first pass
        // may change the spelling: an empty element with a separate end tag becomes self-closed
        // and must then stay so.
        Parsed once = ParseAndSave(c.input);
        EXPECT_EQ(ParseAndSave(once.saved).saved, once.saved) << c.name;
    }
}

struct EntityCase {
    const char* input;
    std::string data;
};

TEST(LXMLEntities, ReferencesYieldTheirCharacters)
{
    // Results are UTF-8: U+00E9 takes two bytes, U+20AC three and U+1F600 four, and decimal 8364
    // equals hex 20AC. A surrogate, a value above 10FFFF and a negative number each give U+FFFD,
    // the bytes EF BF BD. In x4g1 the g is skipped, leaving hex 41, the letter A. An unknown name
    // such as nbsp leaves just the ampersand.
    const EntityCase cases[] = {
        {"<a>&amp;&lt;&gt;&quot;&apos;</a>", "&<>\"'"},
        {"<a>&#65;&#x41;</a>", "AA"},
        {"<a>&#x4g1;</a>", "A"},  // other characters skipped
        {"<a>&nbsp;x</a>", "&x"},
        {"<a>&;x</a>", "&x"},
        {"<a>&#xE9;</a>", "\xC3\xA9"},
        {"<a>&#x20AC;</a>", "\xE2\x82\xAC"},
        {"<a>&#8364;</a>", "\xE2\x82\xAC"},
        {"<a>&#x1F600;</a>", "\xF0\x9F\x98\x80"},
        {"<a>&#xD800;</a>", "\xEF\xBF\xBD"},
        {"<a>&#x110000;</a>", "\xEF\xBF\xBD"},
        {"<a>&#-1;</a>", "\xEF\xBF\xBD"},
        {"<a>ab&#X41;cd</a>", "ab"},  // upper-case X reads as decimal 0: the text is cut
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(DataOfRoot(c.input, &error), c.data) << c.input;
        // Replaced, skipped and cut references are all accepted silently.
        EXPECT_EQ(error, "") << c.input;
    }
}

TEST(LXMLEntities, ExternalEntityIsNeverResolved)
{
    // The reference to the declared entity is treated like an unknown name: the data is a lone
    // ampersand, with nothing from the named file.
    const char* text =
        "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n<r>&xxe;</r>";
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText(text, error);
    const LXMLElement* r = document.GetElement("r");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetElementData(), "&");
}

struct ErrorCase {
    const char* input;
    const char* error;
};

TEST(LXMLErrors, FirstErrorIsReportedWithLineAndColumn)
{
    const ErrorCase cases[] = {
        {"<a>x & y</a>",
         "Ln 1, Col 8: Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the "
         "'&' with '&amp;' or add a ';' at the end of the control string."},
        {"<a>x</b>",
         "Ln 1, Col 9: Element <a> should be terminated with </a>, was with b. Check you have terminated your "
         "element properly."},
        {"<a/>\n</b>", "Ln 2, Col 5: Misplaced </b> which does not match a <b>."},
        {"<a>\n<b>",
         "Ln 2, Col 4: (EOF) Element <b> should be terminated with </b>. Check you have terminated your element "
         "properly."},
        {"<a>1 < 2</a>", "Ln 1, Col 8: Misplaced < without name. Use &lt; instead of < if appropriate."},
        {"<a b=\"1\"", "Ln 1, Col 9: Tag <a> does not have a closing '>'"},
        {"<!-- open",
         "Ln 1, Col 10: (EOF) Element <!--> should be terminated with </!-->. Check you have terminated your "
         "element properly."},
        {"<a>\r\n\r\n\n\r<b>x</c></a>",
         "Ln 4, Col 9: Element <b> should be terminated with </b>, was with c. Check you have terminated your "
         "element properly."},
        {"<a>&x y;</a><b>", "Ln 1, Col 7: Strings starting with an ampersand (&) must end with a semicolon (;). "
                            "Either replace the '&' with '&amp;' or add a ';' at the end of the control string."},
    };
    for (const auto& c : cases) {
        Parsed parsed = ParseAndSave(c.input);
        EXPECT_EQ(parsed.error, c.error) << c.input;
    }
}

TEST(LXMLErrors, AmpersandWithBlankCutsTheText)
{
    std::string error;
    // The text before the ampersand survives, including its blank; the rest is dropped although
    // the element is properly closed.
    EXPECT_EQ(DataOfRoot("<a>Rock & Roll</a>", &error), "Rock ");
    EXPECT_FALSE(error.empty());
}

TEST(LXMLErrors, UnterminatedElementKeepsWhatWasRead)
{
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    // Both lib and the third item are left open. The message names the inner one, and that item
    // still counts among the three.
    document.LoadText("<lib><item n=\"1\"/><item n=\"2\"/><item n=\"3\">", error);
    EXPECT_NE(std::string(error).find("(EOF) Element <item>"), std::string::npos) << error;
    int count = 0;
    for (LXMLElement::NamedElementIterator it(document.GetElement("lib"), "item"); it; it.Next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST(LXMLErrors, MisplacedEndTagEndsTheDocument)
{
    Parsed parsed = ParseAndSave("<a/></x><b/>");
    // Element b follows the stray end tag and is missing from the output, so reading stopped
    // there.
    EXPECT_EQ(parsed.saved, "<a/>\n");
}

TEST(LXMLLoader, LineBreaksFoldToOneLfInValuesAndNames)
{
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText("<a v=\"1\r\n2\n\r3\r4\"/>", error);
    EXPECT_STREQ(document.GetElement("a")->Attributes().GetParm("v", ""), "1\n2\n3\n4");
}

TEST(LXMLLoader, LongNamesAreCutTo259Bytes)
{
    // The same 300-byte name serves as element and attribute, so the cut to 259 is checked for
    // both. The attribute is looked up by its shortened name, with "-" as the answer if it isn't
    // found.
    const std::string name(300, 'n');
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText(("<" + name + " " + name + "=\"v\"/>").c_str(), error);
    const LXMLElement* element = document.Children().GetFirst();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(std::string(element->GetName()), std::string(259, 'n'));
    EXPECT_STREQ(element->Attributes().GetParm(std::string(259, 'n').c_str(), "-"), "v");
}

TEST(LXMLLoader, CDataIsNotTheParentsData)
{
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText("<a><![CDATA[x]]></a>", error);
    EXPECT_STREQ(document.GetElement("a")->GetElementData(), "");
    // A CDATA section becomes a child element of its own, with this odd name, and holds the text
    // that the parent's data leaves out.
    EXPECT_STREQ(document.GetElement("a")->GetElement("![CDATA[")->GetElementData(), "x");
}

TEST(LXMLLoader, NestingDepthIsCapped)
{
    std::string deep;
    // The input goes far deeper than the cap, so the tree's depth can only come from the loader's
    // limit.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText(deep.c_str(), error);
    EXPECT_NE(std::string(error).find("nested more than 256 deep"), std::string::npos) << error;
    int depth = 0;
    // Each level has a single child, so following first children measures the depth. The top-level
    // element counts as level one.
    for (const LXMLElement* e = document.Children().GetFirst(); e; e = e->Children().GetFirst())
        ++depth;
    EXPECT_EQ(depth, LXMLLoader::kMaxNestingDepth);
}

TEST(LXMLLoader, StopRequestEndsTheLoadEarly)
{
    // The text must be long enough for the loader to ask the job three times before it runs out of
    // items.
    std::string text = "<lib>";
    for (int i = 0; i < 2000; ++i)
        text += "<item/>";
    text += "</lib>";
    // A job that asks to stop on its third question.
    struct StopOnThird : LProcessInterfaceVoid {
        int asked = 0;
        // From the third question on the answer stays true, so a count of exactly 3 afterwards
        // shows that the loader asked no more once it was told to stop.
        bool IsToStop() override { return ++asked >= 3; }
    } job;
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText(text.c_str(), error, &job);
    EXPECT_EQ(job.asked, 3);
    // Stopping on request isn't an error: the message stays empty and the items read so far
    // remain, more than none but fewer than 2000.
    EXPECT_STREQ(error, "");
    const size_t items = document.GetElement("lib")->Children().GetCount();
    EXPECT_GT(items, 0u);
    EXPECT_LT(items, 2000u);
}

TEST(LXMLElement, IteratorsAndLookups)
{
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    document.LoadText("<l><t>x</t><u/><t>y</t>text</l>", error);
    const LXMLElement* l = document.GetElement("l");
    ASSERT_NE(l, nullptr);
    std::string seen;
    for (LXMLElement::ConstNamedElementIterator it(l, "t"); it; it.Next())
        seen += it->GetElementData();
    EXPECT_EQ(seen, "xy");
    // Text is stored as a child whose name is empty, so the empty name finds it.
    EXPECT_STREQ(l->GetElement("")->GetData(), "text");
    // Element names are case-sensitive.
    EXPECT_EQ(l->GetElement("T"), nullptr);
    LXMLElement::NamedElementIterator none(document.GetElement("l"), "missing");
    EXPECT_FALSE(none);
    // An iterator without a match is false from the start, and calling Next on it is allowed and
    // stays false.
    EXPECT_FALSE(none.Next());
}

TEST(LXMLElement, BuiltByHandAndWrittenCompactly)
{
    LXMLDocument document;
    // Elements are created with new and handed to their parents through AppendChild; the test
    // deletes none of them.
    auto* library = new LXMLElement("library");
    auto* track = new LXMLElement("track");
    track->Attributes().SetParmBottom("path", "/music/a&b.mp3");
    track->AppendChild(LXMLElement::NewText("T\xC3\xA9l\xC3\xA9"));
    library->AppendChild(track);
    document.AppendChild(library);
    LStringLongTemplate<char> compact;
    // Level -1 turns off the tabs but not every line break: one still follows the end of track and
    // of library. The ampersand was set as plain text and is escaped only on writing, while the
    // UTF-8 bytes pass through unchanged.
    library->SaveToBuffer(compact, -1);
    EXPECT_STREQ(compact.c_str(), "<library><track path=\"/music/a&amp;b.mp3\">T\xC3\xA9l\xC3\xA9</track>\n</library>\n");
    LStringLongTemplate<char> indented;
    // Level 1 puts one tab before library and two before its child.
    library->SaveToBuffer(indented, 1);
    EXPECT_STREQ(indented.c_str(),
                 "\t<library>\n\t\t<track path=\"/music/a&amp;b.mp3\">T\xC3\xA9l\xC3\xA9</track>\n\t</library>\n");
}

TEST(LXMLDocument, LoadsFilesAndReportsWhatWentWrong)
{
    LTestFolder folder;
    char error[LXMLLoader::kErrorBytes];
    const std::string missing = folder / "missing.xml";
    LXMLDocument absent(missing.c_str(), error);
    EXPECT_EQ(std::string(error), "File does not exist: " + missing);
    EXPECT_TRUE(absent.Children().IsEmpty());

    // UTF-16 with its byte-order mark is read as UTF-8 text.
    const std::string utf16 = folder / "utf16.xml";
    // FF FE is the little-endian mark, so each ASCII character below is written as its own byte
    // followed by a zero byte.
    std::string bytes = "\xFF\xFE";
    for (char c : std::string("<a v=\"1\"/>")) {
        bytes += c;
        bytes += '\0';
    }
    ASSERT_TRUE(WriteTestFile(utf16, bytes));
    LXMLDocument wide(utf16.c_str(), error);
    EXPECT_STREQ(error, "");
    ASSERT_NE(wide.GetElement("a"), nullptr);
    EXPECT_STREQ(wide.GetElement("a")->Attributes().GetParm("v", ""), "1");
}

TEST(LXMLDocument, RefusesAFileLargerThanFreeMemoryAllows)
{
    LTestFolder folder;
    const std::string path = folder / "big.xml";
    ASSERT_TRUE(WriteTestFile(path, "<a>0123456789</a>"));  // 17 bytes need more than 340 free
    // 17 bytes times 20 is 340, and exactly that much free memory is still refused, while 341 is
    // enough. Faking the figure lets a tiny file reach the limit.
    LXMLDocument::SetFreeHeapQuery([]() -> std::uint64_t { return 340; });
    char error[LXMLLoader::kErrorBytes];
    LXMLDocument refused(path.c_str(), error);
    EXPECT_EQ(std::string(error), "Not enough memory available to load " + path);
    EXPECT_TRUE(refused.Children().IsEmpty());
    LXMLDocument::SetFreeHeapQuery([]() -> std::uint64_t { return 341; });
    LXMLDocument loaded(path.c_str(), error);
    // The buffer still held the refusal message, so a successful load must clear it.
    EXPECT_STREQ(error, "");
    EXPECT_NE(loaded.GetElement("a"), nullptr);
    // The query is static and outlives this test, so the fake figure is taken out again for the
    // tests that follow.
    LXMLDocument::SetFreeHeapQuery(nullptr);
}

TEST(LXMLDocument, SaveToFileReplacesTheFileWhole)
{
    LTestFolder folder;
    const std::string path = folder / "out.xml";
    ASSERT_TRUE(WriteTestFile(path, "old"));
    LXMLDocument document;
    document.AppendChild(new LXMLElement("x"));
    ASSERT_TRUE(document.SaveToFile(path.c_str()));
    // An exact match shows that the old text is gone and the new wasn't added after it.
    EXPECT_EQ(ReadTestFile(path), "<x/>\n");
    // Saving doesn't create missing parent folders; it returns false.
    EXPECT_FALSE(document.SaveToFile((folder / "no/such/folder/out.xml").c_str()));
}

}  // namespace
