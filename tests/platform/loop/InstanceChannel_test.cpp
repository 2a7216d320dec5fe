// The one-copy channel: a later start's paths reach the running copy through
// the real socket and event loop; a dead copy's socket, a copy that does not
// answer and an oversized request are handled without hanging either side.
#include "EventLoop.h"
#include "InstanceChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using platform::EventLoop;
using platform::InstanceChannel;
using HandOff = InstanceChannel::HandOff;

namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(runtime, nullptr);
        path = std::string(runtime) + "/channel-test.instance";
        unlink(path.c_str());
    }
    void TearDown() override { unlink(path.c_str()); }

    // Runs the loop until the future is ready (the other side runs on a
    // thread of its own); false after 20 s.
    template <typename T>
    bool RunUntilReady(std::future<T>& future)
    {
        EventLoop& loop = EventLoop::Main();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            loop.IterateOnce(false);
            usleep(1000);
        }
        return true;
    }
    void RunFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            EventLoop::Main().IterateOnce(false);
            usleep(1000);
        }
    }

    // A socket bound at path that nobody serves: closed at once, as a crash
    // leaves it, or listening but never accepting, as a copy that hangs.
    int BindUnserved(bool listening)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            EXPECT_EQ(listen(fd, 4), 0);
            return fd;
        }
        close(fd);
        return -1;
    }

    std::string path;
};

TEST_F(InstanceChannelTest, SocketPathIsInTheRuntimeFolderAndRefusesTooLongOnes)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceChannel::SocketPathFor("com.example.app"), runtime + "/com.example.app.instance");
    EXPECT_EQ(InstanceChannel::SocketPathFor(std::string(200, 'x').c_str()), "");
    EXPECT_EQ(InstanceChannel::SocketPathFor(""), "");
}

TEST_F(InstanceChannelTest, WithNobodyListeningTheStartIsTheFirst)
{
    EXPECT_EQ(InstanceChannel::HandToRunning(path, {"/a.wav"}), HandOff::kNoneRunning);
}

TEST_F(InstanceChannelTest, PathsOfALaterStartReachTheRunningCopyInOrder)
{
    InstanceChannel channel;
    std::vector<std::vector<std::string>> opened;
    ASSERT_TRUE(channel.Listen(path, [&](std::vector<std::string> paths) { opened.push_back(std::move(paths)); }));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u) << "only the user may connect";

    const std::vector<std::string> sent = {"/music/a b.wav", "/music/100%.mp3", "/music/line\nbreak.flac",
                                           "/music/\xc3\xa9t\xc3\xa9.ogg"};
    auto handed = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, sent); });
    ASSERT_TRUE(RunUntilReady(handed));
    EXPECT_EQ(handed.get(), HandOff::kDelivered);
    RunFor(50); // the handler runs on the loop, after the answer
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], sent);

    // A start without files still reaches it (to bring its window forward).
    auto bare = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, {}); });
    ASSERT_TRUE(RunUntilReady(bare));
    EXPECT_EQ(bare.get(), HandOff::kDelivered);
    RunFor(50);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].empty());
}

TEST_F(InstanceChannelTest, ASecondListenerIsRefusedAndTheSocketGoesWithTheFirst)
{
    {
        InstanceChannel first;
        ASSERT_TRUE(first.Listen(path, [](std::vector<std::string>) { }));
        InstanceChannel second;
        EXPECT_FALSE(second.Listen(path, [](std::vector<std::string>) { }));
        EXPECT_TRUE(first.IsListening());
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "removed when the copy ends";
    EXPECT_EQ(InstanceChannel::HandToRunning(path, {"/a.wav"}), HandOff::kNoneRunning);
}

TEST_F(InstanceChannelTest, TheSocketOfACopyThatDiedIsTakenOver)
{
    BindUnserved(false);
    EXPECT_EQ(InstanceChannel::HandToRunning(path, {"/a.wav"}), HandOff::kNoneRunning);

    InstanceChannel channel;
    std::vector<std::string> opened;
    ASSERT_TRUE(channel.Listen(path, [&](std::vector<std::string> paths) { opened = std::move(paths); }));
    auto handed = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, {"/b.wav"}); });
    ASSERT_TRUE(RunUntilReady(handed));
    EXPECT_EQ(handed.get(), HandOff::kDelivered);
    RunFor(50);
    EXPECT_EQ(opened, std::vector<std::string>{"/b.wav"});
}

TEST_F(InstanceChannelTest, ACopyThatDoesNotAnswerOrAnOversizedRequestIsNoDelivery)
{
    {
        // The later start gives up in time.
        const int stuck = BindUnserved(true);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(InstanceChannel::HandToRunning(path, {"/a.wav"}, 300), HandOff::kNoAnswer);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        close(stuck);
        unlink(path.c_str());
    }
    InstanceChannel channel;
    int calls = 0;
    ASSERT_TRUE(channel.Listen(path, [&](std::vector<std::string>) { ++calls; }));
    const std::vector<std::string> huge(3, "/" + std::string(InstanceChannel::kMaxRequestBytes / 2, 'x'));
    auto handed = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, huge, 5000); });
    ASSERT_TRUE(RunUntilReady(handed));
    EXPECT_NE(handed.get(), HandOff::kDelivered);
    RunFor(50);
    EXPECT_EQ(calls, 0);
    // The channel still serves the next start.
    auto next = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, {"/c.wav"}); });
    ASSERT_TRUE(RunUntilReady(next));
    EXPECT_EQ(next.get(), HandOff::kDelivered);
    RunFor(50);
    EXPECT_EQ(calls, 1);
}

// A client that connects and never sends: it stays a socket of this test's
// until the channel drops it.
int ConnectIdle(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The channel has dropped the client fd (end of stream or a reset).
bool Dropped(int fd)
{
    pollfd entry {fd, POLLIN, 0};
    if (poll(&entry, 1, 0) != 1)
        return false;
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Clients that connect and send nothing neither pile up nor stay: past the
// cap the oldest go, each goes at its deadline, and a real later start is
// served among them.
TEST_F(InstanceChannelTest, IdleConnectionsAreCappedAndDroppedAtTheirDeadline)
{
    InstanceChannel channel;
    int calls = 0;
    ASSERT_TRUE(channel.Listen(path, [&](std::vector<std::string>) { ++calls; }));
    constexpr size_t kIdle = InstanceChannel::kMaxConnections + 40;
    std::vector<int> idle;
    while (idle.size() < kIdle) {
        const int fd = ConnectIdle(path);
        if (fd >= 0)
            idle.push_back(fd);
        EventLoop::Main().IterateOnce(false); // accepts; a full backlog empties
    }
    for (int i = 0; i < 20; ++i)
        EventLoop::Main().IterateOnce(false);
    size_t open = 0;
    for (int fd : idle)
        open += Dropped(fd) ? 0 : 1;
    EXPECT_LE(open, InstanceChannel::kMaxConnections);
    auto handed = std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, {"/a.wav"}); });
    ASSERT_TRUE(RunUntilReady(handed));
    EXPECT_EQ(handed.get(), HandOff::kDelivered);
    // Every idle one goes once its deadline has passed.
    auto allDropped = std::async(std::launch::async, [&] {
        for (int fd : idle) {
            pollfd entry {fd, POLLIN, 0};
            if (poll(&entry, 1, 30000) != 1)
                return false;
        }
        return true;
    });
    ASSERT_TRUE(RunUntilReady(allDropped));
    EXPECT_TRUE(allDropped.get());
    for (int fd : idle) {
        EXPECT_TRUE(Dropped(fd));
        close(fd);
    }
    RunFor(50);
    EXPECT_EQ(calls, 1);
}

// Whatever else lies at the socket's place is never connected to: a later
// start runs as the first, and the first start clears a link, a file or an
// empty folder of the user's away (never what a link names) and listens;
// a folder it cannot clear is refused with the reason.
TEST_F(InstanceChannelTest, OnlyTheProgramsOwnSocketIsUsedAndJunkInItsPlaceIsReplaced)
{
    const std::string other = path + ".other";
    const std::string file = path + ".file";
    unlink(other.c_str());
    // Another program's socket, listening: it must never get a connection.
    const int foreign = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", other.c_str());
    ASSERT_EQ(bind(foreign, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(foreign, 4), 0);
    FILE* kept = std::fopen(file.c_str(), "w");
    ASSERT_NE(kept, nullptr);
    std::fputs("kept", kept);
    std::fclose(kept);
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool replaced;
    } cases[] = {
        {"a dangling link", [&] { ASSERT_EQ(symlink((path + ".gone").c_str(), path.c_str()), 0); }, true},
        {"a link to another program's socket", [&] { ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0); }, true},
        {"a link to a file", [&] { ASSERT_EQ(symlink(file.c_str(), path.c_str()), 0); }, true},
        {"an empty folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, true},
        {"a folder with a file in it",
         [&] {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             std::fclose(std::fopen((path + "/x").c_str(), "w"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        EXPECT_EQ(InstanceChannel::HandToRunning(path, {"/a.wav"}, 2000), HandOff::kNoneRunning);
        {
            InstanceChannel channel;
            int calls = 0;
            EXPECT_EQ(channel.Listen(path, [&](std::vector<std::string>) { ++calls; }), c.replaced);
            if (c.replaced) {
                EXPECT_TRUE(channel.Refusal().empty()) << channel.Refusal();
                auto handed =
                    std::async(std::launch::async, [&] { return InstanceChannel::HandToRunning(path, {"/b.wav"}); });
                ASSERT_TRUE(RunUntilReady(handed));
                EXPECT_EQ(handed.get(), HandOff::kDelivered);
                RunFor(50);
                EXPECT_EQ(calls, 1);
            } else {
                EXPECT_NE(channel.Refusal().find("is a folder, not this program's socket"), std::string::npos)
                    << channel.Refusal();
                unlink((path + "/x").c_str());
                rmdir(path.c_str());
            }
        }
        EXPECT_LT(accept(foreign, nullptr, nullptr), 0) << "another program's socket was connected to";
        struct stat info {};
        EXPECT_EQ(lstat(other.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        FILE* in = std::fopen(file.c_str(), "r");
        ASSERT_NE(in, nullptr);
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text - 1, in), 4u);
        std::fclose(in);
        EXPECT_STREQ(text, "kept");
    }
    close(foreign);
    unlink(other.c_str());
    unlink(file.c_str());
}

} // namespace
