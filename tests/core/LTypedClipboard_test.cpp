/*
 * Tests the clipboard's type rules, which need no display, and then real copies and pastes, which
 * do. The fixture binds the clipboard before it switches to a selection named after the process
 * id. Each fixture test clears that selection first, so it sees just the formats it copied itself.
 */
#include "LTypedClipboard.h"

#include "Clipboard.h"

#include "GtkLeakSuppressions.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(TypedClipboardTypesTest, MoreSpecificTypesConform)
{
    struct Case {
        const char* type;
        const char* asked;
        bool conforms;
    };
    // Conformance runs one way, from the specific type to the general: UTF-8 text serves a request
    // for public.text, but public.text doesn't serve one for UTF-8 text. The application's own
    // type matches itself, yet not public.data.
    const Case cases[] = {
        {"public.utf8-plain-text", "public.utf8-plain-text", true},
        {"public.utf8-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.html", "public.text", true},
        {"public.png", "public.image", true},
        {"public.text", "public.utf8-plain-text", false},
        {"public.png", "public.text", false},
        {"com.orvsoftware.vorn.items", "com.orvsoftware.vorn.items", true},
        {"com.orvsoftware.vorn.items", "public.data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LTypedClipboard::TypeConformsTo(c.type, c.asked), c.conforms) << c.type << " / " << c.asked;
    EXPECT_STREQ(LTypedClipboard::TypeOfFormat("UTF8_STRING"), "public.utf8-plain-text");
    EXPECT_STREQ(LTypedClipboard::FormatsOfType("public.png").front(), "image/png");
}

class TypedClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so a machine without a display
        // reports no failures.
        if (!m_board.BindClipboard())
            GTEST_SKIP() << "no display";
        // Other test programs share the display: a selection of our own.
        platform::Clipboard::SetSelection(("VORN_TEST_" + std::to_string(getpid())).c_str());
    }
    LTypedClipboard m_board;
};

TEST_F(TypedClipboardTest, TextRoundTripsThroughTheClipboard)
{
    const std::string text = "Deck B: \"Track $1\" \xC3\xA9";
    ASSERT_TRUE(m_board.ClearClipboard());
    ASSERT_EQ(m_board.CopyFormat("public.utf8-plain-text", text.data(), text.size()), text.size());
    EXPECT_TRUE(m_board.HasFormat("public.text"));
    EXPECT_FALSE(m_board.HasFormat("public.image"));
    // The stale bytes show that a paste replaces the vector's contents instead of adding to them.
    std::vector<uint8_t> back = {9, 9, 9};
    ASSERT_TRUE(m_board.PasteFormat("public.plain-text", &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

TEST_F(TypedClipboardTest, EmptyFormatsAreCountedAsZeroAndClearingEmpties)
{
    ASSERT_TRUE(m_board.ClearClipboard());
    // A count of 0 is the right answer for an empty format, so HasFormat must show that it was
    // stored. The null type below also gives 0, despite its one byte of data.
    EXPECT_EQ(m_board.CopyFormat("com.orvsoftware.vorn.marker", nullptr, 0), 0u);
    EXPECT_TRUE(m_board.HasFormat("com.orvsoftware.vorn.marker"));
    const std::vector<uint8_t> items = {1, 0, 2};
    EXPECT_EQ(m_board.CopyFormat("com.orvsoftware.vorn.items", items), 3u);
    std::vector<uint8_t> back;
    ASSERT_TRUE(m_board.PasteFormat("com.orvsoftware.vorn.items", &back));
    EXPECT_EQ(back, items);

    ASSERT_TRUE(m_board.ClearClipboard());
    EXPECT_FALSE(m_board.HasFormat("com.orvsoftware.vorn.items"));
    EXPECT_EQ(m_board.CopyFormat(nullptr, "x", 1), 0u);
}
