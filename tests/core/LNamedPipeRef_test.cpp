/*
 * Checks where LNamedPipeRef looks for a program's Unix socket and when _Open agrees to connect to
 * it. The fixture points XDG_RUNTIME_DIR at a test folder, Listen puts a socket there, and _Open
 * is then expected to return a working descriptor or -1. The refusal tests cover a missing socket,
 * a plain file, and a socket file or listening process that belongs to another user.
 */
#include "LNamedPipeRef.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <csignal>
#include <cstring>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

// The descriptor opendir uses is counted too, in every call alike, so only the difference between
// two counts means anything.
int OpenDescriptorCount()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* e = readdir(dir))
        count += e->d_name[0] != '.';
    closedir(dir);
    return count;
}

int Listen(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.c_str());
    // Once listen succeeds, the kernel queues connections by itself. That lets a test connect and
    // write before it calls accept, all in one thread.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A private runtime folder for the test, as the session would give.
class NamedPipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // chmod sets the mode exactly, whereas a mode given to mkdir is reduced by the umask.
        chmod(m_dir.Path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        mkdir((m_dir / "tovik").c_str(), 0700);
        mkdir((m_dir / "vorn").c_str(), 0700);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    LTestFolder m_dir;
};

} // namespace

TEST_F(NamedPipeTest, SocketPathsLieInTheRuntimeFolderOfTheirProgram)
{
    char path[260];
    LNamedPipeRef::MakeFilePath(path, "Tovik", "Tovik");
    EXPECT_EQ(std::string(path), m_dir / "tovik/.spipe.Tovik");
    // The second argument is the same as before, yet the folder changes to "vorn": here it follows
    // the pipe's name.
    LNamedPipeRef::MakeFilePath(path, "vornd", "Tovik");
    EXPECT_EQ(std::string(path), m_dir / "vorn/.spipe.vornd");
}

TEST_F(NamedPipeTest, BytesSentReachTheListeningProgram)
{
    int listener = Listen(m_dir / "tovik/.spipe.Tovik");
    ASSERT_GE(listener, 0);
    LNamedPipeRef pipe;
    int fd = pipe._Open("Tovik", "Tovik");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    // Nobody has accepted yet; the 13 bytes, sent without a terminator, wait in the socket's
    // buffer.
    ASSERT_EQ(write(fd, "open /a b.wav", 13), 13);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buffer[32] = {};
    ASSERT_EQ(read(peer, buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "open /a b.wav");
    ASSERT_EQ(write(peer, "ok", 2), 2);
    // The descriptor is non-blocking, so a read before the answer arrives would fail; poll waits
    // up to two seconds for it.
    pollfd wait = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 2000), 1);
    EXPECT_EQ(read(fd, buffer, sizeof buffer), 2);
    close(peer);
    close(listener);
}

TEST_F(NamedPipeTest, AMissingSocketGivesMinusOneWithoutOpeningAnything)
{
    int before = OpenDescriptorCount();
    LNamedPipeRef pipe;
    EXPECT_EQ(pipe._Open("Tovik", "Tovik"), -1);
    // An equal count shows that the failed call left no descriptor open.
    EXPECT_EQ(OpenDescriptorCount(), before);
    // A plain file by that name is no socket either.
    ASSERT_TRUE(WriteTestFile(m_dir / "tovik/.spipe.Tovik", ""));
    EXPECT_EQ(pipe._Open("Tovik", "Tovik"), -1);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(NamedPipeTest, ASocketOfAnotherUserIsNeverConnected)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Socket file owned by another user.
    const std::string path = m_dir / "tovik/.spipe.Tovik";
    int listener = Listen(path);
    ASSERT_GE(listener, 0);
    // The socket is still listening, so a refusal comes from the file's owner and not from a dead
    // socket.
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
    LNamedPipeRef pipe;
    EXPECT_EQ(pipe._Open("Tovik", "Tovik"), -1);
    close(listener);
    // Closing a socket leaves its file behind, and the child's bind would fail on the existing
    // name.
    unlink(path.c_str());

    // Socket file ours, but the listening program runs as another user.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, path.c_str());
        // The order matters. bind runs as root so that the file is ours; the group changes before
        // the user, because afterwards the right to do so is gone; listen comes last, because
        // Linux records the listener's credentials at that call.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || setgid(kOtherUser) != 0 ||
            setuid(kOtherUser) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    // With the parent's copy closed, a child that exits early makes the read below return 0
    // instead of waiting forever.
    close(ready[1]);
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    EXPECT_EQ(pipe._Open("Tovik", "Tovik"), -1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
