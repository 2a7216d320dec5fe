// Text on the desktop clipboard: round trips, text cut at a zero byte and
// read within its length, 8-bit text, and a clipboard with rich text only.
#include "support/EditTestSupport.h"

#include <vector>

namespace {

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_EDIT_GUI();
        UsePrivateClipboard();
        ASSERT_TRUE(board.BindClipboard());
    }
    // Takes the clipboard with one format of exactly these bytes.
    void Offer(const char* type, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(board.ClearClipboard());
        ASSERT_EQ(board.CopyFormat(type, bytes), bytes.size());
    }

    LTypedClipboard board;
};

TEST_F(Clipboard, TextRoundTripsAndIsOfferedAsEveryTextTarget)
{
    const char* texts[] = { "abc", "Caf\xC3\xA9 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA7", "" };
    for (const char* text : texts) {
        LClipboardCopyText(text);
        EXPECT_TRUE(LClipboardHasText()) << text;
        EXPECT_FALSE(LClipboardHasRTF());
        LStringLongTemplate<char> back("stale");
        LClipboard::PasteText(back);
        EXPECT_STREQ(back.c_str(), text);
    }
    // What other programs read: the text's bytes under the UTF-8 targets.
    LClipboardCopyText("abc");
    std::vector<uint8_t> raw;
    ASSERT_TRUE(platform::Clipboard::Get("UTF8_STRING", raw));
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "abc");
    ASSERT_TRUE(platform::Clipboard::Get("text/plain;charset=utf-8", raw));
    EXPECT_EQ(raw.size(), 3u);
}

TEST_F(Clipboard, RichTextOnlyIsRtfButNotText)
{
    const std::string rtf = "{\\rtf1\\ansi bold}";
    Offer("public.rtf", std::vector<uint8_t>(rtf.begin(), rtf.end()));
    EXPECT_TRUE(LClipboardHasRTF());
    EXPECT_FALSE(LClipboardHasText());
    LStringLongTemplate<char> text("stale");
    EXPECT_FALSE(LClipboardPasteText(text));
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(Clipboard, EmptyClipboardPastesNothing)
{
    ASSERT_TRUE(board.ClearClipboard());
    EXPECT_FALSE(LClipboardHasText());
    EXPECT_FALSE(LClipboardHasRTF());
    LStringLongTemplate<char> text("stale");
    EXPECT_FALSE(LClipboardPasteText(text));
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(Clipboard, PastedDataIsReadWithinItsLengthAndEndsAtAZeroByte)
{
    struct Case {
        const char* type;
        std::vector<uint8_t> bytes;
        const char* pasted;
    };
    const Case cases[] = {
        { "public.utf8-plain-text", { 'a', 'b', 0, 'c', 'd' }, "ab" },
        // No terminator at all: the copy stops at the data's end.
        { "public.utf8-plain-text", { 'x', 'y', 'z' }, "xyz" },
        // An old program's 8-bit text is read as Latin-1.
        { "public.plain-text", { 'c', 'a', 'f', 0xE9 }, "caf\xC3\xA9" },
    };
    for (const Case& c : cases) {
        Offer(c.type, c.bytes);
        LStringLongTemplate<char> text;
        EXPECT_TRUE(LClipboardPasteText(text));
        EXPECT_STREQ(text.c_str(), c.pasted);
    }
}

} // namespace
