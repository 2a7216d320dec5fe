// The installed program as a desktop user gets it: `cmake --install` of this
// build tree into a temporary prefix puts every file where the desktop and
// the program look for it, each file passes the desktop's own checkers, and
// the installed vorndj, started from another folder, shows its window with
// its class, icon and artwork, loads the files it is given on deck A, and
// takes a later start's files instead of opening a second window.
#include "LAppFolder.h"
#include "LComponent.h"
#include "LComponentServer.h"
#include "LComponentSignature.h"
#include "LFile.h"
#include "LUserSetting.h"
#include "ToolExit.h"
#include "support/LTestZipWriter.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sodium.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kId = kLApplicationId;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The environment of this test, less the resources override, plus extra
// (which replaces the variables it names).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    const auto replaced = [&](const char* entry) {
        for (const std::string& e : extra)
            if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "VORN_RESOURCES_DIR=", 19) != 0 && !replaced(*e))
            env.push_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A started child: its pid, and where its standard output and error went.
struct Child {
    pid_t pid = -1;
    std::string out, err;
};

Child Start(std::vector<std::string> args, const std::string& folder, const std::string& outputs,
            const std::vector<std::string>& extraEnv = {})
{
    Child child;
    child.out = outputs + ".out";
    child.err = outputs + ".err";
    std::vector<std::string> env = ChildEnvironment(extraEnv);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Exit status, or -1 when it did not end by itself within the time.
int Wait(const Child& child, int timeoutMs)
{
    if (child.pid <= 0)
        return -1;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
    pollfd ended {pidfd, POLLIN, 0};
    const bool done = pidfd >= 0 && poll(&ended, 1, timeoutMs) == 1;
    if (pidfd >= 0)
        close(pidfd);
    if (!done)
        return -1;
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunToEnd(std::vector<std::string> args, const std::string& folder, const std::string& outputs, int timeoutMs = 120000)
{
    return Wait(Start(std::move(args), folder, outputs), timeoutMs);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A one-second 16-bit stereo tone as a WAV file.
void WriteTone(const std::string& path, double hz)
{
    constexpr int kRate = 44100, kChannels = 2, kFrames = kRate;
    std::string data;
    for (int i = 0; i < kFrames; ++i) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / kRate));
        for (int c = 0; c < kChannels; ++c)
            data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream(path, std::ios::binary)
        << "RIFF" << u32(uint32_t(36 + data.size())) << "WAVEfmt " << u32(16) << u16(1) << u16(kChannels)
        << u32(kRate) << u32(kRate * kChannels * 2) << u16(kChannels * 2) << u16(16) << "data"
        << u32(uint32_t(data.size())) << data;
}

struct Rgb {
    int r, g, b;
};

bool Near(Rgb a, Rgb b, int tolerance = 6)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The program's icon at two known places (size s): the middle of the left
// platter is blue, the top of its rim is amber.
constexpr Rgb kPlatterMiddle {77, 191, 242};
constexpr Rgb kPlatterRim {242, 140, 38};

class DesktopInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("VORN_CMAKE_COMMAND") == nullptr)
            return;
        // In the test's private temporary folder, removed when it ends.
        std::string pattern = std::string(std::getenv("TMPDIR")) + "/install-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        gFolder = pattern;
        gPrefix = gFolder + "/prefix";
        gStatus = RunToEnd({std::getenv("VORN_CMAKE_COMMAND"), "--install", VORN_BINARY_DIR, "--prefix", gPrefix}, gFolder,
                      gFolder + "/install");
    }
    void SetUp() override
    {
        if (gFolder.empty())
            GTEST_SKIP() << "needs VORN_CMAKE_COMMAND";
        ASSERT_EQ(gStatus, 0) << ReadFile(gFolder + "/install.err");
        // The programs started here share this test's settings: the question
        // about the maker's site was answered (no) at an earlier start.
        ASSERT_TRUE(LUserSettingSetString("MakerServices", "ContactAllowed", "0"));
    }
    std::string Prefix(const std::string& path = "") const { return gPrefix + (path.empty() ? "" : "/" + path); }
    std::string Work() const { return gFolder; }

    static std::string gFolder;
    static std::string gPrefix;
    static int gStatus;
};

std::string DesktopInstall::gFolder;
std::string DesktopInstall::gPrefix;
int DesktopInstall::gStatus = -1;

TEST_F(DesktopInstall, ProgramsHelpersAndResourcesGoWhereTheProgramLooks)
{
    EXPECT_TRUE(IsExecutableFile(Prefix("bin/vorndj")));
    for (const char* tool : {"vorn-decode", "vorn-bpm", "vorn-stretch", "vorn-image", "vorn-artwork", "vorn-playlist",
                             "vorn-video", "vorn-cdrip"})
        EXPECT_TRUE(IsExecutableFile(Prefix("bin/") + tool)) << tool;
    // The helper programs stay off the PATH, where the program finds them.
    for (const char* helper : {"amrdec2", "aacdec3", "a52dec3", "mp3el2", "x264enc8", "aacenc4", "amrenc2"}) {
        EXPECT_TRUE(IsExecutableFile(Prefix(kLHelperProgramsUnderPrefix) + "/" + helper)) << helper;
        EXPECT_FALSE(IsExecutableFile(Prefix("bin/") + helper)) << helper;
    }
    for (const char* resource : {"resources/icns/play-32.png", "resources/png/374.png", "resources/cur/376.cur"})
        EXPECT_EQ(access((Prefix("share/vorndj/") + resource).c_str(), R_OK), 0) << resource;
    // PREFIX/share/vorn is the user's data folder for the prefix ~/.local:
    // the install puts nothing there.
    EXPECT_NE(access(Prefix("share/vorn").c_str(), F_OK), 0);

    // Decoding through the installed tools reaches an installed helper: the
    // installed vorn-decode turns a WAV into a WAV, from another folder.
    const std::string tone = Work() + "/tone.wav";
    WriteTone(tone, 440);
    EXPECT_EQ(RunToEnd({Prefix("bin/vorn-decode"), tone, Work() + "/decoded.wav"}, "/", Work() + "/decode"), 0)
        << ReadFile(Work() + "/decode.err");
    EXPECT_GT(ReadFile(Work() + "/decoded.wav").size(), 44u * 1000);
}

TEST_F(DesktopInstall, TheDesktopEntryPassesTheValidatorAndNamesTheProgramsWindows)
{
    const std::string entry = Prefix("share/applications/" + kId + ".desktop");
    ASSERT_EQ(RunToEnd({"desktop-file-validate", entry}, Work(), Work() + "/validate"), 0)
        << ReadFile(Work() + "/validate.out") << ReadFile(Work() + "/validate.err");
    EXPECT_EQ(ReadFile(Work() + "/validate.out"), "") << "no warnings either";
    const std::string text = ReadFile(entry);
    for (const std::string& line : std::vector<std::string> {"Name=Vorn DJ", "GenericName=DJ Mixer", "Exec=vorndj %F", "Icon=" + kId, "Categories=AudioVideo;Audio;Mixer;",
          "StartupWMClass=" + kId, "Terminal=false", "Type=Application"})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    for (const char* key : {"\nComment=", "\nKeywords=", "\nMimeType="})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The sound files and playlists it opens.
    for (const char* type : {"audio/x-wav;", "audio/mpeg;", "audio/flac;", "audio/ogg;", "audio/x-mpegurl;",
                             "audio/x-scpls;", "application/vnd.ms-wpl;"})
        EXPECT_NE(text.find(type), std::string::npos) << type;
}

TEST_F(DesktopInstall, TheMetadataValidatesAndTheManualPagesRender)
{
    const std::string metainfo = Prefix("share/metainfo/" + kId + ".metainfo.xml");
    EXPECT_EQ(RunToEnd({"appstreamcli", "validate", "--no-net", "--no-color", metainfo}, Work(), Work() + "/appstream"), 0)
        << ReadFile(Work() + "/appstream.out") << ReadFile(Work() + "/appstream.err");
    const std::string text = ReadFile(metainfo);
    EXPECT_NE(text.find("<id>" + kId + "</id>"), std::string::npos);
    EXPECT_NE(text.find(">" + kId + ".desktop</launchable>"), std::string::npos);

    // Each page renders without a warning; the tools' names open their
    // shared page.
    struct Page {
        const char* file;
        const char* expected;
    };
    const Page pages[] = {{"vorndj.1", "vorndj - two-deck DJ mixing application"},
                          {"vorndj.1", "VORN_CD_IMAGES"},
                          {"vorn-tools.1", "vorn-decode"},
                          {"vorn-decode.1", "vorn-stretch"},
                          {"vorn-artwork.1", "--desktop-icons"}};
    for (const Page& page : pages) {
        const std::string outputs = Work() + "/man-" + page.file;
        // From the manual's root, as man resolves the tools' ".so" pages.
        const Child man = Start({"man", "--warnings", "-l", std::string("man1/") + page.file}, Prefix("share/man"),
                                outputs, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LANG=C.UTF-8"});
        EXPECT_EQ(Wait(man, 60000), 0) << page.file << ReadFile(man.err);
        EXPECT_EQ(ReadFile(man.err), "") << page.file;
        EXPECT_NE(ReadFile(man.out).find(page.expected), std::string::npos) << page.file << ReadFile(man.out);
    }
}

// The statuses the tools' manual page lists are the ones every installed tool
// exits with; "--help" is an answer, never a file name.
TEST_F(DesktopInstall, TheToolsExitAsTheirManualPageSays)
{
    const Child man = Start({"man", "-l", "man1/vorn-tools.1"}, Prefix("share/man"), Work() + "/man-exit",
                            {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LANG=C.UTF-8"});
    ASSERT_EQ(Wait(man, 60000), 0) << ReadFile(man.err);
    const std::string page = ReadFile(man.out);
    const size_t section = page.find("\nEXIT STATUS\n");
    ASSERT_NE(section, std::string::npos) << page;
    const std::string exitStatus = page.substr(section, page.find("\nSEE ALSO\n") - section);
    struct ExitRow {
        int code;
        const char* meaning;
    };
    for (const ExitRow& status : {ExitRow {kToolExitSuccess, "Success."},
                                  ExitRow {kToolExitFailure, "Failure; the reason is on standard error."},
                                  ExitRow {kToolExitUsage, "Wrong arguments; the usage is on standard error."}})
        EXPECT_NE(exitStatus.find("       " + std::to_string(status.code) + "      " + status.meaning), std::string::npos)
            << status.code << exitStatus;

    const std::string missing = Work() + "/missing";
    struct Tool {
        const char* name;
        std::vector<std::string> failing; // arguments it must fail on
    } tools[] = {
        {"vorn-decode", {missing + ".wav", Work() + "/out.wav"}},
        {"vorn-bpm", {missing + ".wav"}},
        {"vorn-stretch", {missing + ".wav", Work() + "/out.wav", "1.1"}},
        {"vorn-image", {missing + ".png", Work() + "/out.png"}},
        {"vorn-artwork", {"/proc/no-such-folder"}},
        {"vorn-playlist", {missing + ".m3u", Work() + "/out.m3u"}},
        {"vorn-video", {missing + ".avi", Work() + "/out.avi"}},
        {"vorn-cdrip", {missing + ".cue", Work() + "/ripped"}},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        const std::string program = Prefix("bin/") + tool.name;
        const std::string usage = std::string("usage: ") + tool.name;
        const Child bare = Start({program}, Work(), Work() + "/bare");
        EXPECT_EQ(Wait(bare, 60000), kToolExitUsage);
        EXPECT_EQ(ReadFile(bare.err).rfind(usage, 0), 0u) << ReadFile(bare.err);
        for (const char* help : {"--help", "-h"}) {
            const Child asked = Start({program, help}, Work(), Work() + "/help");
            EXPECT_EQ(Wait(asked, 60000), kToolExitSuccess) << help;
            EXPECT_EQ(ReadFile(asked.out).rfind(usage, 0), 0u) << help << ReadFile(asked.out);
            EXPECT_EQ(ReadFile(asked.err), "") << help;
        }
        std::vector<std::string> args = {program};
        args.insert(args.end(), tool.failing.begin(), tool.failing.end());
        const Child failing = Start(args, Work(), Work() + "/failing");
        EXPECT_EQ(Wait(failing, 60000), kToolExitFailure) << ReadFile(failing.err);
        EXPECT_NE(ReadFile(failing.err), "");
    }
}

TEST_F(DesktopInstall, TheLicenceGoesWithTheProgramAndTheMetadataDeclaresIt)
{
    const std::string copying = ReadFile(Prefix("share/doc/vorn/COPYING"));
    EXPECT_NE(copying.find("SPDX-License-Identifier: GPL-3.0-or-later"), std::string::npos) << copying;
    EXPECT_NE(copying.find("either version 3\nof the License, or (at your option) any later version"), std::string::npos);
    EXPECT_NE(copying.find("/usr/share/common-licenses/GPL-3"), std::string::npos);
    const std::string metainfo = ReadFile(Prefix("share/metainfo/" + kId + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<project_license>GPL-3.0-or-later</project_license>"), std::string::npos);
}

// A component archive signed for name with the key set as the user's, with
// its version file, in folder as the resources hold them.
void ShipSignedComponent(const std::string& folder, const std::string& name, const unsigned char* secretKey)
{
    ASSERT_TRUE(LFile::CreateFolderTree(folder.c_str()));
    LTestZipWriter zip;
    zip.File(name, "#!/bin/sh\n", 0100755);
    ASSERT_TRUE(zip.Write(folder + "/" + name + ".zip"));
    const std::string message = LComponentSignedMessageHead(name.c_str(), "1.00") + zip.Bytes();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey);
    std::ofstream(folder + "/" + name + ".zip.sig", std::ios::binary)
        .write(reinterpret_cast<const char*>(signature), sizeof signature);
    std::ofstream(folder + "/" + name + "_linux.txt") << "version=1.0\n";
}

// The environment switches the tests use to redirect the program work only
// in the build tree's programs: the installed program takes its components
// from its own resources, checks their signatures with the library it
// loads, and does not own up to any switch.
TEST_F(DesktopInstall, TheInstalledProgramIgnoresTheTestSwitches)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, publicKey, sizeof publicKey);
    ASSERT_TRUE(LUserSettingSetString(kComponentServerSection, kComponentPublicKeySetting, hex));
    const std::string arch = std::string("/resources/components/") + LComponentArchitecture();
    // A resources folder of the switch's own, and the installed one.
    const std::string redirected = Work() + "/redirected";
    ShipSignedComponent(redirected + arch, "redirectdec", secretKey);
    ShipSignedComponent(Prefix("share/vorndj") + arch, "prefixdec", secretKey);
    const std::vector<std::string> switches = {
        "VORN_RESOURCES_DIR=" + redirected, "VORN_UNLOADABLE_LIBRARIES=" VORN_SODIUM_SONAME,
        "VORN_SYSTEM_ROOT=" + Work() + "/no-system", "VORN_DESKTOP_OPENER=/bin/false",
        // Without a display the program ends after installing its components.
        "DISPLAY=", "WAYLAND_DISPLAY="};
    char components[kMaxPathBytes];
    ASSERT_TRUE(LComponentGetComponentsFolder(components));
    auto installed = [&](const char* name) { return LFile::Exists((std::string(components) + "/" + name).c_str()); };
    const std::string buildTreeProgram = std::string(VORN_BINARY_DIR) + "/bin/vorndj";

    struct Run {
        const char* what;
        std::string program;
        std::vector<std::string> env;
        bool redirectedInstalled;
        bool helpNamesSwitches;
    } runs[] = {
        // The build tree's program shows that each switch works where it
        // should: the redirected resources are used...
        {"build tree, resources switch", buildTreeProgram, {switches[0], "DISPLAY=", "WAYLAND_DISPLAY="}, true, true},
        // ...and the signature library fails to load on request.
        {"build tree, every switch", buildTreeProgram, switches, false, true},
        {"installed, every switch", Prefix("bin/vorndj"), switches, false, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        LFile::DeleteFolderTree(components);
        const Child start = Start({run.program}, Work(), Work() + "/switches", run.env);
        EXPECT_EQ(Wait(start, 120000), 1) << ReadFile(start.err);
        EXPECT_NE(ReadFile(start.err).find("cannot open a display"), std::string::npos) << ReadFile(start.err);
        EXPECT_EQ(installed("redirectdec"), run.redirectedInstalled);
        const Child help = Start({run.program, "--help"}, Work(), Work() + "/help", run.env);
        EXPECT_EQ(Wait(help, 60000), 0);
        const std::string usage = ReadFile(help.out);
        for (const char* name : {"VORN_RESOURCES_DIR", "VORN_SYSTEM_ROOT", "VORN_DESKTOP_OPENER", "VORN_UNLOADABLE_LIBRARIES"})
            EXPECT_EQ(usage.find(name) != std::string::npos, run.helpNamesSwitches) << name << usage;
    }
    EXPECT_EQ(ReadFile(Prefix("share/man/man1/vorndj.1")).find("VORN_RESOURCES_DIR"), std::string::npos)
        << "the manual page offers no test switch";
    // The installed program unpacked the component its own resources ship:
    // the signature library loaded in spite of the switch.
    EXPECT_TRUE(installed("prefixdec"));
    LFile::DeleteFolderTree((Prefix("share/vorndj") + arch).c_str());
    LFile::DeleteFolderTree(components);
}

TEST_F(DesktopInstall, TheIconsAreOursAtEverySize)
{
    for (int size : {48, 128, 256}) {
        const std::string path =
            Prefix("share/icons/hicolor/") + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kId + ".png";
        cairo_surface_t* icon = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(icon), CAIRO_STATUS_SUCCESS) << path;
        EXPECT_EQ(cairo_image_surface_get_width(icon), size);
        EXPECT_EQ(cairo_image_surface_get_height(icon), size);
        const unsigned char* data = cairo_image_surface_get_data(icon);
        const int stride = cairo_image_surface_get_stride(icon);
        auto pixel = [&](double fx, double fy) {
            const auto* p = reinterpret_cast<const uint32_t*>(data + int(fy * size) * stride) + int(fx * size);
            return Rgb {int((*p >> 16) & 0xFF), int((*p >> 8) & 0xFF), int(*p & 0xFF)};
        };
        EXPECT_TRUE(Near(pixel(0.30, 0.5), kPlatterMiddle)) << size;
        EXPECT_TRUE(Near(pixel(0.30, 0.28), kPlatterRim)) << size;
        const auto* corner = reinterpret_cast<const uint32_t*>(data);
        EXPECT_EQ(*corner >> 24, 0u) << "rounded: the corner is clear";
        cairo_surface_destroy(icon);
    }
    const std::string svg = ReadFile(Prefix("share/icons/hicolor/scalable/apps/" + kId + ".svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("width=\"256"), std::string::npos);
}

// ---- the installed program on the display ----

// The program's windows come and go while they are walked (a control's own
// window, a panel built after the first frame): a window gone between the
// listing and the question is an answer of nothing, not an error that ends
// the test program.
class IgnoreGoneWindows {
public:
    explicit IgnoreGoneWindows(Display* display) : m_display(display), m_previous(XSetErrorHandler(Ignore)) { }
    ~IgnoreGoneWindows()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoreGoneWindows(const IgnoreGoneWindows&) = delete;
    IgnoreGoneWindows& operator=(const IgnoreGoneWindows&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_display;
    XErrorHandler m_previous;
};

class X11Display {
public:
    X11Display() : m_display(XOpenDisplay(nullptr)) { }
    ~X11Display()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display* Get() const { return m_display; }

    // The top-level windows whose class is the program's, shown or not.
    std::vector<Window> ProgramWindows(bool viewableOnly)
    {
        std::vector<Window> found;
        IgnoreGoneWindows trap(m_display);
        Collect(DefaultRootWindow(m_display), viewableOnly, 0, found);
        return found;
    }

    long Area(Window window)
    {
        XWindowAttributes attributes {};
        IgnoreGoneWindows trap(m_display);
        return XGetWindowAttributes(m_display, window, &attributes) ? long(attributes.width) * attributes.height : 0;
    }

    std::vector<unsigned long> Property(Window window, const char* name, Atom type)
    {
        std::vector<unsigned long> values;
        Atom actualType;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        IgnoreGoneWindows trap(m_display);
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 22, False, type,
                               &actualType, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }

private:
    void Collect(Window window, bool viewableOnly, int depth, std::vector<Window>& found)
    {
        XClassHint hint {};
        if (XGetClassHint(m_display, window, &hint)) {
            const bool ours = hint.res_name && hint.res_class && kId == hint.res_name && kId == hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
            XWindowAttributes attributes {};
            if (ours && XGetWindowAttributes(m_display, window, &attributes) &&
                (!viewableOnly || attributes.map_state == IsViewable) && attributes.width > 400) {
                found.push_back(window);
                return;
            }
        }
        if (depth > 2)
            return;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                Collect(children[i], viewableOnly, depth + 1, found);
            if (children)
                XFree(children);
        }
    }

    Display* m_display;
};

TEST_F(DesktopInstall, TheInstalledProgramStartsFromAnotherFolderWithItsClassIconAndArtwork)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    X11Display x;
    ASSERT_NE(x.Get(), nullptr);
    ASSERT_TRUE(x.ProgramWindows(false).empty()) << "another copy is on the display";
    const std::string elsewhere = Work() + "/elsewhere";
    mkdir(elsewhere.c_str(), 0755);
    const std::string first = elsewhere + "/first tone.wav", second = elsewhere + "/second.wav";
    WriteTone(first, 440);
    WriteTone(second, 660);
    // The user's data folder is PREFIX/share/vorn, as for an install to
    // ~/.local: the program's files and the installed ones stay apart.
    const std::vector<std::string> env = {"NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "VORN_REPORT_DECK_LOADS=1",
                                          "XDG_DATA_HOME=" + Prefix("share")};

    // Started as the desktop entry's Exec line does, with a file, from a
    // folder that is neither the build tree nor the prefix (a relative name).
    Child program = Start({Prefix("bin/vorndj"), "first tone.wav"}, elsewhere, Work() + "/vorndj", env);
    ASSERT_GT(program.pid, 0);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(program.out).find("deck A: ") != std::string::npos; }, 120000))
        << ReadFile(program.err);
    EXPECT_NE(ReadFile(program.out).find("deck A: " + first + "\n"), std::string::npos) << ReadFile(program.out);
    std::vector<Window> windows;
    EXPECT_TRUE(WaitFor([&] { return !(windows = x.ProgramWindows(true)).empty(); }, 30000));
    // The main window is the largest of its windows.
    std::sort(windows.begin(), windows.end(), [&](Window a, Window b) { return x.Area(a) > x.Area(b); });

    if (!windows.empty()) {
        // The window's icon is the installed icon's drawing.
        const std::vector<unsigned long> icons = x.Property(windows[0], "_NET_WM_ICON", XA_CARDINAL);
        bool probed = false;
        for (size_t at = 0; at + 2 < icons.size(); at += 2 + icons[at] * icons[at + 1]) {
            const unsigned long size = icons[at];
            if (size != 48 || icons[at + 1] != 48 || at + 2 + size * size > icons.size())
                continue;
            auto pixel = [&](double fx, double fy) {
                const unsigned long argb = icons[at + 2 + size_t(fy * size) * size + size_t(fx * size)];
                return Rgb {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
            };
            EXPECT_TRUE(Near(pixel(0.30, 0.5), kPlatterMiddle));
            EXPECT_TRUE(Near(pixel(0.30, 0.28), kPlatterRim));
            probed = true;
        }
        EXPECT_TRUE(probed) << "a 48-pixel window icon";

        // The artwork from PREFIX/share/vorndj: the empty deck B shows the
        // waveform's drop picture; its arrow's grey is on the screen.
        cairo_surface_t* picture = cairo_image_surface_create_from_png(Prefix("share/vorndj/resources/png/374.png").c_str());
        ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
        const int pw = cairo_image_surface_get_width(picture);
        const uint32_t arrow = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) +
                                                                 (cairo_image_surface_get_height(picture) / 3) *
                                                                     cairo_image_surface_get_stride(picture))[pw / 2];
        cairo_surface_destroy(picture);
        const Rgb arrowColour {int((arrow >> 16) & 0xFF), int((arrow >> 8) & 0xFF), int(arrow & 0xFF)};
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(x.Get(), windows[0], &attributes));
        int matching = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                XImage* image = XGetImage(x.Get(), windows[0], 0, 0, unsigned(attributes.width),
                                          unsigned(attributes.height), AllPlanes, ZPixmap);
                if (image == nullptr)
                    return false;
                matching = 0;
                for (int y = 0; y < attributes.height; ++y)
                    for (int xx = 0; xx < attributes.width; ++xx) {
                        const unsigned long p = XGetPixel(image, xx, y);
                        matching += Near(Rgb {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}, arrowColour, 2);
                    }
                XDestroyImage(image);
                return matching >= 100;
            },
            20000))
            << "pixels of the arrow's colour: " << matching;
    }

    // A later start with a file: it reaches the running copy and ends; the
    // file goes onto deck A there, and no second window opens.
    Child later = Start({Prefix("bin/vorndj"), second}, "/", Work() + "/later", env);
    EXPECT_EQ(Wait(later, 60000), 0) << ReadFile(later.err);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(program.out).find("deck A: " + second + "\n") != std::string::npos; },
                        60000))
        << ReadFile(program.out) << ReadFile(program.err);
    EXPECT_EQ(ReadFile(later.out), "");
    for (Window window : x.ProgramWindows(false)) {
        const std::vector<unsigned long> pid = x.Property(window, "_NET_WM_PID", XA_CARDINAL);
        EXPECT_EQ(pid, std::vector<unsigned long> {static_cast<unsigned long>(program.pid)}) << "a window of another copy";
    }

    kill(program.pid, SIGTERM);
    EXPECT_EQ(Wait(program, 30000), 0) << ReadFile(program.err);
    for (const char* noise : {"CRITICAL", "WARNING", "runtime error", "ERROR: AddressSanitizer"})
        EXPECT_EQ(ReadFile(program.err).find(noise), std::string::npos) << ReadFile(program.err);

    // The library went to the user's data folder, nothing of the user's into
    // the resources; resetting the program by removing its data folder
    // leaves the artwork in place.
    std::error_code ignored;
    EXPECT_TRUE(std::filesystem::is_directory(Prefix("share/vorn"), ignored)) << "the program's data folder";
    for (const auto& entry : std::filesystem::directory_iterator(Prefix("share/vorndj"), ignored))
        EXPECT_TRUE(entry.path().filename() == "help" || entry.path().filename() == "resources")
            << entry.path() << ": only what the install put there";
    std::filesystem::remove_all(Prefix("share/vorn"), ignored);
    EXPECT_EQ(access(Prefix("share/vorndj/resources/png/374.png").c_str(), R_OK), 0);
}

} // namespace
