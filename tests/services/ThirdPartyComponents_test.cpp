// The third-party components the About box lists, held against what ships:
// every library the built programs link, every system program or library
// the program runs or loads, and every package scripts/deps installs is
// either a listed component or named here as one that does not ship. A new
// dependency therefore cannot be left out of the terms unnoticed.
#include "LComponent.h"
#include "LThirdPartyComponents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The C and C++ run-time every program has, and the sanitizers' own.
bool IsRuntime(const std::string& soname)
{
    for (const char* stem : { "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "libpthread.so",
                              "libdl.so", "librt.so", "libresolv.so", "libclang_rt" })
        if (soname.rfind(stem, 0) == 0)
            return true;
    return false;
}

// A soname ("libgtk-3.so.0") matches a listed stem ("libgtk-3.so").
const LThirdPartyComponent* ComponentLinking(const std::string& soname)
{
    for (const LThirdPartyComponent* c = kThirdPartyComponents; c->name != nullptr; ++c)
        for (const std::string& stem : Words(c->libraries))
            if (soname == stem || soname.rfind(stem + ".", 0) == 0)
                return c;
    return nullptr;
}

const LThirdPartyComponent* ComponentOfPackage(const std::string& package)
{
    for (const LThirdPartyComponent* c = kThirdPartyComponents; c->name != nullptr; ++c)
        for (const std::string& p : Words(c->packages))
            if (p == package)
                return c;
    return nullptr;
}

// The shared libraries a program names (its NEEDED entries).
std::vector<std::string> Needed(const std::string& program)
{
    std::vector<std::string> needed;
    const std::string command = "readelf -d '" + program + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return needed;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text = line;
        if (text.find("(NEEDED)") == std::string::npos)
            continue;
        const size_t open = text.find('['), close = text.find(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            needed.push_back(text.substr(open + 1, close - open - 1));
    }
    pclose(pipe);
    return needed;
}

// What scripts/deps installs that does not ship or run with the program:
// compilers and build tools, the test display, test and benchmark peers,
// fixture makers and the fonts the tests pin.
const std::set<std::string> kNotShipped {
    // building
    "build-essential", "ccache", "clang", "cmake", "libclang-rt-14-dev", "lld", "llvm-14", "ninja-build", "pkg-config",
    // checking the installed desktop files
    "appstream", "desktop-file-utils", "man-db",
    // tests and benchmarks
    "googletest", "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "xvfb", "xauth", "openbox", "libx11-dev",
    "libxtst-dev", "fonts-dejavu-core", "fonts-dejavu-extra", "libgl1-mesa-dri",
    // peers and fixture makers
    "aubio-tools", "bchunk", "cd-paranoia", "fluidsynth", "gifsicle", "id3v2", "imagemagick", "libfftw3-dev",
    "libgsm-tools", "libgsm1-dev", "libmpg123-dev", "libplist-utils", "librubberband-dev", "libsamplerate0-dev",
    "libsndfile1-dev", "libsox-fmt-all", "libsoxr-dev", "libsoundtouch-dev", "libxml2-dev", "libxml2-utils", "mpg123",
    "mixxx", "netpbm", "sox", "tstools", "zip",
};

std::vector<std::string> DepsPackages()
{
    std::vector<std::string> packages;
    const fs::path folder = fs::path(VORN_SOURCE_DIR) / "scripts" / "deps";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            line = line.substr(0, line.find('#'));
            for (const std::string& w : Words(line.c_str()))
                packages.push_back(w);
        }
    }
    return packages;
}

TEST(ThirdPartyComponents, EveryLibraryTheBuiltProgramsLinkIsListed)
{
    const char* programs = std::getenv("VORN_SHIPPED_PROGRAMS");
    ASSERT_NE(programs, nullptr) << "the build names the programs it makes";
    std::vector<std::string> paths;
    std::stringstream list(programs);
    for (std::string path; std::getline(list, path, ':');)
        if (!path.empty())
            paths.push_back(path);
    ASSERT_FALSE(paths.empty());
    for (const std::string& program : paths) {
        const std::vector<std::string> needed = Needed(program);
        EXPECT_FALSE(needed.empty()) << program << " could not be read";
        for (const std::string& soname : needed)
            if (!IsRuntime(soname)) {
                EXPECT_NE(ComponentLinking(soname), nullptr)
                    << fs::path(program).filename().string() << " links " << soname << ", which the terms do not list";
            }
    }
}

TEST(ThirdPartyComponents, EverySystemProgramOrLibraryThatRunsWithTheProgramIsListed)
{
    size_t count = 0;
    const LSystemComponent* system = LComponentSystemComponents(count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
        for (const std::string& package : Words(system[i].packages))
            EXPECT_NE(ComponentOfPackage(package), nullptr)
                << system[i].prefix << " runs " << package << ", which the terms do not list";
}

TEST(ThirdPartyComponents, EveryPackageTheScriptsInstallIsListedOrDoesNotShip)
{
    const std::vector<std::string> packages = DepsPackages();
    ASSERT_FALSE(packages.empty());
    for (const std::string& package : packages)
        EXPECT_TRUE(ComponentOfPackage(package) != nullptr || kNotShipped.count(package) != 0)
            << "scripts/deps installs " << package << ": list it as a component, or as one that does not ship";
    // Nothing named as not shipping is listed as a component too.
    for (const std::string& package : kNotShipped)
        EXPECT_EQ(ComponentOfPackage(package), nullptr) << package;
}

TEST(ThirdPartyComponents, TheTermsNameEachComponentItsLicenceAndWhereItsTextIs)
{
    const std::string text = LThirdPartyComponentsTerms();
    for (const char* name : { "LAME", "x264", "opencore-amr", "libcdio", "cdparanoia", "GTK 3", "GLib", "Cairo",
                              "Pango", "PortAudio", "FluidSynth", "libpng", "libjpeg-turbo", "libtiff", "OpenJPEG",
                              "LibRaw", "libzip", "RtMidi", "libsodium" })
        EXPECT_NE(text.find(std::string("\n") + name), std::string::npos) << name;
    for (const LThirdPartyComponent* c = kThirdPartyComponents; c->name != nullptr; ++c) {
        EXPECT_NE(std::string(c->licence).find_first_not_of(' '), std::string::npos) << c->name;
        if (c->termsOfItsOwn)
            continue;
        // Where the full texts are named, they are there on this system (the
        // development packages bring the run-time ones).
        if (c->licenceText != nullptr) {
            EXPECT_TRUE(fs::exists(c->licenceText)) << c->name << ": " << c->licenceText;
        }
        EXPECT_NE(text.find(std::string("/usr/share/doc/") + c->package + "/copyright"), std::string::npos)
            << c->name;
    }
}

} // namespace
