// The reviewers' tools open their inputs the way the program does: a pipe or
// a folder named like a sound or a picture is refused at once with what it
// is, never waited on (timeout's status 124 would say the tool hung), and
// nothing is written.
#include "ChildProgram.h"
#include "support/FormatFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

std::string Tool(const char* name)
{
    return std::string(VORN_BINARY_DIR) + "/bin/" + name;
}

TEST(ToolPipes, EveryToolRefusesAPipeOrAFolderNamedAsItsInputWithoutWaiting)
{
    ScratchFolder scratch;
    UseScratchHome(scratch);
    const std::string pipe = scratch.Path("in.wav");
    const std::string picture = scratch.Path("in.png");
    const std::string folder = scratch.Path("folder.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string out = scratch.Path("out.wav");
    struct Case {
        std::vector<std::string> args; // the input is args[1]
        const char* says;
    } cases[] = {
        {{Tool("vorn-decode"), pipe, out}, "is a pipe, not a regular file"},
        {{Tool("vorn-decode"), folder, out}, "is a folder, not a regular file"},
        {{Tool("vorn-bpm"), pipe}, "is a pipe, not a regular file"},
        {{Tool("vorn-stretch"), pipe, out, "1.1"}, "is a pipe, not a regular file"},
        {{Tool("vorn-stretch"), folder, out, "1.1", "--lock"}, "is a folder, not a regular file"},
        {{Tool("vorn-image"), picture, scratch.Path("out.png")}, "is a pipe, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> command = {"timeout", "60"};
        command.insert(command.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunChildProgram(command, scratch.Path("err")), 1);
        const Bytes err = ReadBytes(scratch.Path("err"));
        const std::string text(err.begin(), err.end());
        EXPECT_NE(text.find("\"" + c.args[1] + "\" " + c.says), std::string::npos) << text;
        struct stat info {};
        EXPECT_NE(stat(out.c_str(), &info), 0) << "an output was written";
        EXPECT_NE(stat(scratch.Path("out.png").c_str(), &info), 0) << "an output was written";
    }
}

} // namespace
