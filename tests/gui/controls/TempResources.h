/*
 * Gives a test a resources tree on disk that the program finds through an environment variable.
 * The constructor makes the folders and sets the variable, the writers add files by paths relative
 * to the resources folder, and the destructor clears the variable and deletes the tree. The
 * variable belongs to the whole process, so of two objects alive at once the later one wins, and
 * the first to go clears it for both.
 */
#pragma once
// A private resources folder for one test: <tmp>/resources/{cur,png,jpg,icns},
// named to the program by VORN_RESOURCES_DIR while the object lives and
// removed afterwards.

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

class TempResources {
public:
    TempResources()
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes the name it chose over the X's in this
        // same string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-resources.XXXXXX";
        if (mkdtemp(pattern.data()))
            root = pattern;
        mkdir((root + "/resources").c_str(), 0755);
        for (const char* sub : {"cur", "png", "jpg", "icns"})
            mkdir((root + "/resources/" + sub).c_str(), 0755);
        setenv("VORN_RESOURCES_DIR", root.c_str(), 1);
    }
    ~TempResources()
    {
        unsetenv("VORN_RESOURCES_DIR");
        // FTW_DEPTH visits a folder after its contents, as remove fails on a folder that is not
        // empty. FTW_PHYS keeps the walk from following links.
        nftw(root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    // <root>/resources/<relative>
    std::string Path(const std::string& relative) const { return root + "/resources/" + relative; }

    // A PNG of one colour (0xAARRGGBB, premultiplied as Cairo keeps it).
    bool WritePNG(const std::string& relative, int width, int height, uint32_t argb) const
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                              (argb >> 24) / 255.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        const bool ok = cairo_surface_write_to_png(s, Path(relative).c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }

    bool CopyFixture(const std::string& fixture, const std::string& relative) const
    {
        std::ifstream in(std::string(VORN_SOURCE_DIR "/tests/gui/controls/fixtures/") + fixture, std::ios::binary);
        std::ofstream out(Path(relative), std::ios::binary);
        out << in.rdbuf();
        // A fixture that is missing or empty gives false, because inserting no characters sets the
        // output's fail bit.
        return in.good() && out.good();
    }

private:
    std::string root;
};
