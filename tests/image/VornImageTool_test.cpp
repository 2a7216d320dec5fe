// The vorn-image converter as a reviewer runs it.

#include "support/PeerProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the built vorn-image program as a child process and judges it by its exit status, its
// standard error and the files it leaves. The fixture gives each test its own temporary folder:
// WriteFile puts inputs there, Run converts one path to another, and ReadFile fetches the result
// for an exact comparison. Names must be obtained through Path, because TearDown deletes only what
// Path has recorded and can remove the folder only once it is empty. The environment declared here
// is what Run copies for the child.
extern char** environ;

namespace {

using namespace std::string_literals;

class VornImageTool : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty TMPDIR counts as unset, otherwise the folder would be made in the root
        // directory.
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/vorn-image-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // storage. sFolder is set only after it succeeds.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        sFolder = folder;
    }
    void TearDown() override
    {
        // A name can be listed several times, or belong to a file that was never made; remove then
        // fails and the result is ignored. The files must go first, since rmdir refuses a folder
        // that still holds something.
        for (const std::string& name : lCreated)
            std::remove((sFolder + "/" + name).c_str());
        ::rmdir(sFolder.c_str());
    }

    std::string Path(const std::string& name)
    {
        // Recorded before the file exists, so outputs created by the tool are cleaned up as well
        // as inputs.
        lCreated.push_back(name);
        return sFolder + "/" + name;
    }
    void WriteFile(const std::string& name, const std::string& contents)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool can be started on it.
        std::ofstream(Path(name), std::ios::binary) << contents;
    }
    static std::string ReadFile(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so a missing output shows up as a
        // failed comparison.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs the tool; returns its exit status with its standard error.
    int Run(const std::string& in, const std::string& out, std::string& errors, const char* extraEnvironment = nullptr)
    {
        const std::string tool = VORN_BINARY_DIR "/bin/vorn-image";
        const std::string errorPath = Path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opens the file as descriptor 2 in the child only. O_TRUNC drops the text of an earlier
        // run in the same test.
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn wants pointers to non-const char, hence the casts. The list starts with the
        // program's own path and must end with a null pointer, as must the environment below.
        std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>(in.c_str()),
                                   const_cast<char*>(out.c_str()), nullptr};
        std::vector<char*> environment;
        if (extraEnvironment)
            environment.push_back(const_cast<char*>(extraEnvironment));
        // Copies the variables into a new list, so an extra setting reaches this one child and
        // never this process or later runs.
        for (char** variable = environ; *variable; ++variable)
            environment.push_back(*variable);
        environment.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns an error number directly, with 0 for success. On failure there is no
        // child to wait for, and errors keeps its old contents.
        const int spawned = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Read only after waitpid, when the child can write no more.
        errors = ReadFile(errorPath);
        // A child ended by a signal gives -1, which no real exit status (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string sFolder;
    std::vector<std::string> lCreated;
};

TEST_F(VornImageTool, ConvertsByExtension)
{
    WriteFile("in.ppm", "P3 2 1 255\n255 0 0 0 0 255\n");
    std::string errors;
    ASSERT_EQ(Run(Path("in.ppm"), Path("out.pgm"), errors), 0) << errors;
    // Red becomes grey 0x4B (75) and blue 0x18 (24); the bitmap step below starts from these two
    // levels.
    EXPECT_EQ(ReadFile(Path("out.pgm")), "P5\n2 1\n255\n\x4B\x18"s);
    ASSERT_EQ(Run(Path("out.pgm"), Path("out.pbm"), errors), 0) << errors;
    // In a PBM a set bit is black. 75 stays white and 24 turns black, so the bits are 01 and the
    // padded byte is 0x40.
    EXPECT_EQ(ReadFile(Path("out.pbm")), "P4\n2 1\n\x40"s); // grey 24 is below the threshold 32
    // The extension is matched without regard to case, and .PNM yields the colour type P6 for this
    // picture.
    ASSERT_EQ(Run(Path("in.ppm"), Path("OUT.PNM"), errors), 0) << errors;
    EXPECT_EQ(ReadFile(Path("OUT.PNM")), "P6\n2 1\n255\n\xFF\x00\x00\x00\x00\xFF"s);
    // GIF is written only: two colours, a two-entry global table, one image.
    ASSERT_EQ(Run(Path("in.ppm"), Path("out.gif"), errors), 0) << errors;
    const std::string gif = ReadFile(Path("out.gif"));
    // After the signature come width 2 and height 1, low byte first. 0x80 says a global table
    // follows, with size bits 0 for two entries; two zero bytes precede red and blue.
    EXPECT_EQ(gif.substr(0, 19), "GIF89a\x02\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF"s);
    EXPECT_EQ(gif.back(), ';');
    struct stat info {};
    ASSERT_EQ(::stat(Path("OUT.PNM").c_str(), &info), 0);
    // An output created through mkstemp and left at its 0600 mode would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A codec library is opened when its format is first read or written, so the
// tool never maps the libraries of formats it does not touch (the dynamic
// loader's own list of the files it loads tells).
TEST_F(VornImageTool, MapsOnlyTheCodecLibraryOfTheFormatItConverts)
{
    WriteFile("in.ppm", "P3 2 1 255\n255 0 0 0 0 255\n");
    // Names stop before the version number, so the search also finds a versioned file such as
    // libjpeg.so.8.
    const std::vector<std::string> codecs = {"libpng16.so", "libjpeg.so", "libtiff.so", "libopenjp2.so", "libraw_r.so"};
    struct Case {
        const char* out;
        const char* codec; // the one library it needs, or null
    };
    const Case cases[] = {{"out.bmp", nullptr}, {"out.pgm", nullptr}, {"out.png", "libpng16.so"},
                          {"out.jp2", "libopenjp2.so"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string errors;
        // LD_DEBUG=files makes the loader log to standard error, so errors holds its list even
        // though the run succeeds.
        ASSERT_EQ(Run(Path("in.ppm"), Path(c.out), errors, "LD_DEBUG=files"), 0) << errors;
        for (const std::string& codec : codecs) {
            const bool loaded = errors.find("file=" + codec) != std::string::npos;
            // The null test comes first because a std::string must not be compared with a null
            // pointer. With no codec named, all five libraries must be absent.
            EXPECT_EQ(loaded, c.codec && codec == c.codec) << codec;
        }
    }
}

TEST_F(VornImageTool, ConvertsThroughEveryOwnFileFormat)
{
    // Three RGB pixels make a row of 9 bytes, which BMP for one pads to 12, so a mistake in row
    // padding would alter the picture.
    const std::string pixels = "P6\n3 2\n255\n"s + "\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\x10\x20\x30\x00\xFF\x00\xC8\xC9\xCA"s;
    const std::string blackAndWhite = "P6\n3 1\n255\n"s + "\xFF\xFF\xFF\x00\x00\x00\xFF\xFF\xFF"s;
    WriteFile("in.ppm", pixels);
    WriteFile("bw.ppm", blackAndWhite);
    for (const char* extension : {".bmp", ".dib", ".tga", ".pcx", ".ras", ".wbmp", ".psd", ".png", ".tif", ".tiff"}) {
        // WBMP stores one bit per pixel, so only a picture of pure black and white can come back
        // unchanged.
        const bool twoLevels = std::string(extension) == ".wbmp";
        const std::string in = twoLevels ? "bw.ppm" : "in.ppm";
        const std::string middle = std::string("middle") + extension;
        // The last extension decides the format, and the one before it keeps the names apart, so a
        // result left by an earlier format cannot pass for this one.
        const std::string back = std::string("back") + extension + ".ppm";
        std::string errors;
        ASSERT_EQ(Run(Path(in), Path(middle), errors), 0) << extension << ": " << errors;
        ASSERT_EQ(Run(Path(middle), Path(back), errors), 0) << extension << ": " << errors;
        EXPECT_EQ(ReadFile(Path(back)), twoLevels ? blackAndWhite : pixels) << extension;
    }
}

// An opaque picture (a JPEG always is) becomes an RGB PNG; one with real
// alpha keeps it. The colour type is byte 25 of the file (2 RGB, 6 RGBA).
TEST_F(VornImageTool, PNGHasAnAlphaChannelOnlyWhenThePictureNeedsOne)
{
    WriteFile("in.ppm", "P6\n3 2\n255\n"s + "\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\x10\x20\x30\x00\xFF\x00\xC8\xC9\xCA"s);
    // 2 x 1 pixels, 32 bits, top-left origin, 8 alpha bits; the second pixel half transparent.
    WriteFile("alpha.tga", "\x00\x00\x02"s + std::string(9, '\0') + "\x02\x00\x01\x00\x20\x28"s +
                               "\x10\x20\x30\xFF\x40\x50\x60\x80"s);
    struct Case {
        const char* in;
        // A format to pass through first, or null to convert straight to PNG.
        const char* middle;
        const char* out;
        char colourType;
    };
    const Case cases[] = {
        {"in.ppm", "in.jpg", "from-jpeg.png", 2},
        {"in.ppm", nullptr, "from-ppm.png", 2},
        {"alpha.tga", nullptr, "from-tga.png", 6},
    };
    for (const Case& c : cases) {
        std::string errors;
        std::string in = c.in;
        if (c.middle) {
            ASSERT_EQ(Run(Path(c.in), Path(c.middle), errors), 0) << errors;
            in = c.middle;
        }
        ASSERT_EQ(Run(Path(in), Path(c.out), errors), 0) << c.out << ": " << errors;
        const std::string png = ReadFile(Path(c.out));
        // Both checks guard what follows: substr throws when it starts past the end, and byte 25
        // has its meaning only if the IHDR chunk comes first.
        ASSERT_GT(png.size(), 25u) << c.out;
        ASSERT_EQ(png.substr(12, 4), "IHDR") << c.out;
        EXPECT_EQ(int(png[25]), int(c.colourType)) << c.out;
    }
}

TEST_F(VornImageTool, ReportsFailuresAndLeavesNoOutput)
{
    WriteFile("good.ppm", "P6 1 1 255\n\x01\x02\x03"s);
    WriteFile("bad.ppm", "P6 1 1 0\n\x01\x02\x03"s);
    WriteFile("garbage.png", "\x89PNG\r\n\x1a\n not really a picture");
    // A PSD whose pixels end after the first of three channels.
    WriteFile("short.psd", "8BPS\x00\x01"s + std::string(6, '\0') + "\x00\x03\x00\x00\x00\x01\x00\x00\x00\x01"s +
                               "\x00\x08\x00\x03"s + std::string(12, '\0') + "\x00\x00\x7F"s);
    WriteFile("good.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B"s);
    WriteFile("wide.pgm", "P5 65536 1 255\n" + std::string(65536, '\x80')); // wider than TGA can describe
    struct Case {
        std::string in, out, text;
    };
    // Each pair must fail with exactly this text, line end included. wide.pgm appears twice
    // because 65536 is one more than a 16-bit width field holds, in TGA and GIF alike, yet the two
    // messages differ.
    const Case cases[] = {
        {"bad.ppm", "a.ppm", "The image could not be loaded.\n"},
        {"missing.ppm", "b.ppm", "Could not open " + sFolder + "/missing.ppm: No such file or directory\n"},
        {"wide.pgm", "c.tga", "The image could not be saved\n"},
        {"good.ppm", "d.xyz", "Unknown image file type: " + sFolder + "/d.xyz\n"},
        {"good.ppm", "e.dng", "The image could not be saved\n"}, // camera RAW is read only
        {"garbage.png", "f.ppm", "The image could not be loaded.\n"},
        {"short.psd", "g.ppm", "The image could not be loaded. The file is truncated.\n"},
        {"wide.pgm", "h.gif", "The image could not be saved. The image is larger than the size limit.\n"},
        {"good.gif", "i.ppm", "The image could not be loaded.\n"}, // GIF is written only
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Run(Path(c.in), Path(c.out), errors), 1) << c.in << " -> " << c.out;
        EXPECT_EQ(errors, c.text);
        // Holds for failures while saving as well as while loading: no partial file may remain.
        EXPECT_NE(::access(Path(c.out).c_str(), F_OK), 0) << c.out << " was written";
    }
}

TEST_F(VornImageTool, NetpbmReadsItsOutput)
{
    if (!PeerProgramExists("pamfile"))
        FAIL() << "pamfile is missing: install netpbm (scripts/setup-deps.sh)";
    WriteFile("in.pgm", "P2 3 2 15\n0 5 10\n15 3 7\n");
    std::string errors;
    ASSERT_EQ(Run(Path("in.pgm"), Path("out.ppm"), errors), 0) << errors;
    std::string description;
    ASSERT_TRUE(RunPeerProgram({"pamfile", Path("out.ppm")}, "", description));
    // The input is plain grey at maxval 15, so this one line shows that the .ppm name forced
    // colour, the raw form and a rescale to 255.
    EXPECT_NE(description.find("PPM raw, 3 by 2  maxval 255"), std::string::npos) << description;
}

} // namespace
