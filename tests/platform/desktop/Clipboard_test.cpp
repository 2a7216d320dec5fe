/*
 * Round-trips data through the desktop clipboard. The fixture skips where no display is available
 * and otherwise switches Clipboard to a selection named after the process id; the tests then put
 * typed bytes on it and read them back, or list the types on offer. Clipboard is reached through
 * static calls, so each test starts with Clear instead of relying on an empty selection.
 */
#include "Clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

using platform::Clipboard;

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Clipboard::Available())
            GTEST_SKIP() << "no display";
        // Other test programs share the display: a selection of our own.
        Clipboard::SetSelection(("VORN_TEST_" + std::to_string(getpid())).c_str());
    }
};

} // namespace

TEST_F(ClipboardTest, TextPutIsReadBackThroughTheDisplay)
{
    const std::string text = "Deck A \xE2\x80\x94 \"quoted\" $HOME";
    ASSERT_TRUE(Clipboard::Clear());
    ASSERT_TRUE(Clipboard::Put("text/plain;charset=utf-8", text.data(), text.size()));
    std::vector<uint8_t> back;
    ASSERT_TRUE(Clipboard::Get("text/plain;charset=utf-8", back));
    EXPECT_EQ(AsText(back), text);
}

TEST_F(ClipboardTest, EveryFormatOfTheItemIsOfferedAndClearRemovesThem)
{
    ASSERT_TRUE(Clipboard::Clear());
    ASSERT_TRUE(Clipboard::Put("text/html", "<b>x</b>", 8));
    // The size is given explicitly because the data begins with a zero byte: a length taken from
    // the string would be 0.
    ASSERT_TRUE(Clipboard::Put("application/x-vorn-test", "\x00\x01\x02", 3));
    std::vector<std::string> targets;
    ASSERT_TRUE(Clipboard::Targets(targets));
    EXPECT_NE(std::find(targets.begin(), targets.end(), "text/html"), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "application/x-vorn-test"), targets.end());
    std::vector<uint8_t> binary;
    ASSERT_TRUE(Clipboard::Get("application/x-vorn-test", binary));
    EXPECT_EQ(binary, (std::vector<uint8_t>{0, 1, 2}));

    ASSERT_TRUE(Clipboard::Clear());
    std::vector<uint8_t> gone;
    EXPECT_FALSE(Clipboard::Get("text/html", gone));
}
