// Dart files are rewrapped as WAV files with format tag 34: the header fields,
// the copied speech, stops between chunks, and sources or destinations that
// cannot be used.
#include "LPCDartDecode.h"
#include "LProcessInterfaceVoid.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The top byte is widened before its shift, because shifting it by 24 as an int could reach the
// sign bit. Needs at + 3 to be inside b.
std::uint32_t LE32(const Bytes& b, size_t at)
{
    return std::uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// Lets the given number of checks pass and asks to stop from then on: 0 stops at the first check,
// 1 at the second.
class StopAfter : public LProcessInterfaceVoid {
public:
    explicit StopAfter(int checks) : left(checks) {}
    bool IsToStop() override { return left-- <= 0; }
    int left;
};

class DartDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-dart");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string Write(const char* name, size_t size)
    {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        // Byte i is (7 * i + 3) modulo 256, so neighbouring bytes differ and a copy that starts a
        // few bytes off does not match. The stream closes on return, before the path is used.
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7 + 3));
        return path;
    }
    static Bytes ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
};

TEST_F(DartDecode, HeaderSizesFollowTheSource)
{
    // The first 1024 source bytes are not copied, so data is size - 1024, or 0 for shorter files.
    // 33792 gives exactly one 32768-byte chunk; 100000 gives three and a rest of 672.
    struct Case {
        size_t size;
        std::uint32_t data;
    } cases[] = {{0, 0}, {1024, 0}, {1025, 1}, {33792, 32768}, {100000, 98976}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string source = Write("in.dart", c.size);
        const std::string wav = dir + "/out.wav";
        LPCDartDecode job{source.c_str(), wav.c_str()};
        LProcessInterfaceVoid none;
        ASSERT_EQ(kProcessDone, Process(none, job));
        const Bytes out = ReadAll(wav);
        ASSERT_EQ(out.size(), 78u + c.data);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 78 + data - 8.
        EXPECT_EQ(LE32(out, 4), c.data + 70);
        EXPECT_EQ(out[20] | out[21] << 8, 34);
        EXPECT_EQ(LE32(out, 24), 8000u);
        // Agrees with the fields checked below: 8000 * 32 / 240 is 1066.7, rounded up to 1067.
        EXPECT_EQ(LE32(out, 28), 1067u);
        EXPECT_EQ(out[32], 32);
        EXPECT_EQ(out[40] | out[41] << 8, 240);
        EXPECT_EQ(LE32(out, 74), c.data);
        const Bytes in = ReadAll(source);
        // The min keeps the iterator inside an empty source, where there is nothing to compare.
        EXPECT_TRUE(std::equal(out.begin() + 78, out.end(), in.begin() + std::min<size_t>(1024, in.size())));
    }
}

TEST_F(DartDecode, StopBeforeTheFirstChunkLeavesTheHeaderOnly)
{
    const std::string source = Write("in.dart", 70000);
    const std::string wav = dir + "/out.wav";
    LPCDartDecode job{source.c_str(), wav.c_str()};
    StopAfter stop(0);
    EXPECT_EQ(kProcessStopped, Process(stop, job));
    EXPECT_EQ(ReadAll(wav).size(), 78u);
    // One passed check lets one chunk through. The same job runs again over the earlier output,
    // and the size shows that the file was started afresh, not appended to.
    StopAfter later(1);
    EXPECT_EQ(kProcessStopped, Process(later, job));
    EXPECT_EQ(ReadAll(wav).size(), 78u + 32768u);
}

TEST_F(DartDecode, MissingSourceOrUnwritableDestinationFails)
{
    const std::string missing = dir + "/none.dart";
    const std::string wav = dir + "/out.wav";
    LProcessInterfaceVoid none;
    LPCDartDecode a{missing.c_str(), wav.c_str()};
    EXPECT_EQ(kProcessFailed, Process(none, a));
    // A source that cannot be opened must not leave an output file behind.
    EXPECT_FALSE(std::ifstream(wav).good());

    // This source is readable, so the failure can only come from the destination, whose folders do
    // not exist.
    const std::string source = Write("in.dart", 5000);
    const std::string intoFolder = dir + "/no/such/folder.wav";
    LPCDartDecode b{source.c_str(), intoFolder.c_str()};
    EXPECT_EQ(kProcessFailed, Process(none, b));
}

} // namespace
