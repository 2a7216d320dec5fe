/*
 * Draws the program's icons and two cursors from code and writes them below a given folder. Write
 * goes through the icon table and the cursors; for each picture Draw runs a painter on a new
 * image, and WritePNG or WriteCursor turns the result into a file. These files are written under a
 * temporary name and reach their real one through Publish, so a failed write leaves an earlier
 * file in place. Icon painters use a grid of 16 units multiplied by s, while cursor painters work
 * directly in pixels.
 */
#include "LGuiArtwork.h"

#include "LGuiArtworkFiles.h"
#include "LGraphicsPath.h"
#include "LImagePainter.h"
#include "LPaintSurface.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace LGuiArtwork {

namespace {

// The dark theme's accents.
const LGuiColor kPanel = LGuiColor::FromRGB(38, 41, 48);
const LGuiColor kRim = LGuiColor::FromRGB(96, 102, 116);
const LGuiColor kLight = LGuiColor::FromRGB(232, 234, 238);
const LGuiColor kGreen = LGuiColor::FromRGB(60, 214, 110);
const LGuiColor kAmber = LGuiColor::FromRGB(255, 170, 30);
const LGuiColor kBlue = LGuiColor::FromRGB(70, 170, 255);
const LGuiColor kRed = LGuiColor::FromRGB(240, 60, 60);

using Painter = void (*)(LPaintContext&, float s);

LGraphicsPath Circle(float cx, float cy, float r)
{
    LGraphicsPath path;
    path.AddArc(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
    path.AddClose();
    return path;
}

// Points are in grid units and multiplied by s here. At least two are needed, as p[0] and p[1] are
// read at once. Each further edge starts at the previous point, and AddClose supplies the edge
// back to the first.
LGraphicsPath Polygon(std::initializer_list<LPointTemplate<float>> points, float s)
{
    LGraphicsPath path;
    const LPointTemplate<float>* p = points.begin();
    path.AddLine(p[0].x * s, p[0].y * s, p[1].x * s, p[1].y * s);
    for (size_t i = 2; i < points.size(); ++i)
        path.AddLine(p[i - 1].x * s, p[i - 1].y * s, p[i].x * s, p[i].y * s);
    path.AddClose();
    return path;
}

// A rounded dark button face behind every icon; s is the icon's size / 16.
void Face(LPaintContext& c, float s)
{
    // The disc runs from 0.1 to 14.9 units, centred on 7.5; at size 32, s is 2 and the centre is
    // pixel position 15.
    LGraphicsPath face = Circle(7.5f * s, 7.5f * s, 7.4f * s);
    LPaintSurface::FillPath(c, LGuiBrushGradientRadial(7.5f * s, 5.5f * s, 9 * s, 9 * s,
                                                       LGuiColorAlpha::FromColor(kPanel),
                                                       LGuiColorAlpha::FromRGBA(70, 75, 88)),
                            face);
    // The rim is never thinner than one pixel: 0.6 is raised to 1 at size 16, while size 32 gets
    // 1.2.
    LPaintSurface::DrawPath(c, kRim, face, std::max(1.0f, s * 0.6f));
}

void Play(LPaintContext& c, float s)
{
    Face(c, s);
    // Face has to come first in each icon, since what is painted later covers it.
    LPaintSurface::FillPath(c, kGreen, Polygon({{5.5f, 4}, {11.5f, 7.5f}, {5.5f, 11}}, s));
}

void Pause(LPaintContext& c, float s)
{
    Face(c, s);
    LPaintSurface::FillPath(c, kAmber, Polygon({{4.5f, 4}, {6.5f, 4}, {6.5f, 11}, {4.5f, 11}}, s));
    LPaintSurface::FillPath(c, kAmber, Polygon({{8.5f, 4}, {10.5f, 4}, {10.5f, 11}, {8.5f, 11}}, s));
}

void Cue(LPaintContext& c, float s)
{
    Face(c, s);
    LPaintSurface::FillPath(c, kAmber, Polygon({{4, 4}, {11, 4}, {7.5f, 11}}, s));
}

void Sync(LPaintContext& c, float s)
{
    Face(c, s);
    LGraphicsPath upper, lower;
    // Angles grow towards +y, so 200 to 340 passes over the top and 20 to 160 under the bottom.
    // That leaves gaps of 40 degrees at the left and right for the arrowheads.
    upper.AddArc(3.5f * s, 3.5f * s, 8 * s, 8 * s, 200, 140);
    lower.AddArc(3.5f * s, 3.5f * s, 8 * s, 8 * s, 20, 140);
    LPaintSurface::DrawPath(c, kBlue, upper, 1.3f * s);
    LPaintSurface::DrawPath(c, kBlue, lower, 1.3f * s);
    LPaintSurface::FillPath(c, kBlue, Polygon({{11.5f, 3.5f}, {12.5f, 7}, {9.5f, 6}}, s));
    // The first arrowhead turned by half a turn about (7.5, 7.5): each coordinate is 15 minus the
    // other's, so 11.5, 3.5 becomes 3.5, 11.5. Move both together.
    LPaintSurface::FillPath(c, kBlue, Polygon({{3.5f, 11.5f}, {2.5f, 8}, {5.5f, 9}}, s));
}

void Loop(LPaintContext& c, float s)
{
    Face(c, s);
    LGraphicsPath ring;
    // From 30 to 330 degrees, leaving 60 open at the right; the arrowhead sits on the upper end.
    ring.AddArc(4 * s, 4.5f * s, 7 * s, 6 * s, 30, 300);
    LPaintSurface::DrawPath(c, kGreen, ring, 1.4f * s);
    LPaintSurface::FillPath(c, kGreen, Polygon({{10, 3.5f}, {12.5f, 6.5f}, {9, 7}}, s));
}

void Record(LPaintContext& c, float s)
{
    Face(c, s);
    LPaintSurface::FillPath(c, kRed, Circle(7.5f * s, 7.5f * s, 3.5f * s));
}

// The program: a record on a dark face with a green play mark.
void Program(LPaintContext& c, float s)
{
    Face(c, s);
    LPaintSurface::FillPath(c, LGuiColor::FromRGB(16, 17, 20), Circle(7.5f * s, 7.5f * s, 6 * s));
    // The grooves go on after the disc that would hide them, and keep at least half a pixel of
    // width: 0.3 becomes 0.5 at size 16.
    for (float r : {5.0f, 4.0f, 3.0f})
        LPaintSurface::DrawPath(c, LGuiColor::FromRGB(58, 60, 66), Circle(7.5f * s, 7.5f * s, r * s),
                                std::max(0.5f, 0.3f * s));
    LPaintSurface::FillPath(c, kGreen, Circle(7.5f * s, 7.5f * s, 1.8f * s));
    // The centre hole is painted over the green label, so it has to come last.
    LPaintSurface::FillPath(c, kPanel, Circle(7.5f * s, 7.5f * s, 0.6f * s));
}

struct Icon {
    const char* name;
    Painter paint;
};

// The name becomes part of the file name and is what IconNames reports, so a new row here is
// enough to have an icon drawn, written and listed.
const Icon kIcons[] = {{"play", Play},   {"pause", Pause},   {"cue", Cue},       {"sync", Sync},
                       {"loop", Loop},   {"record", Record}, {"vorndj", Program}};

// The cursors: a scratch hand is a turntable dot with a grip ring, the
// waveform cursor a bar with arrows both ways; both have their hot spot in
// the middle and a dark edge so they show on light and dark.
void ScratchCursor(LPaintContext& c, float)
{
    // Discs go from large to small, each leaving a ring of the one before: radius 10.5 under 9
    // leaves a dark edge of 1.5 pixels. The scale parameter is unnamed because it only serves to
    // match Painter.
    LPaintSurface::FillPath(c, LGuiColor::FromRGB(0, 0, 0), Circle(11.5f, 11.5f, 10.5f));
    LPaintSurface::FillPath(c, kLight, Circle(11.5f, 11.5f, 9));
    LPaintSurface::FillPath(c, LGuiColor::FromRGB(20, 20, 24), Circle(11.5f, 11.5f, 6.5f));
    LPaintSurface::FillPath(c, kAmber, Circle(11.5f, 11.5f, 2));
    LPaintSurface::FillPath(c, kAmber, Polygon({{11, 1.5f}, {12, 1.5f}, {12, 5}, {11, 5}}, 1));
}

void WaveformCursor(LPaintContext& c, float)
{
    const LGuiColor black = LGuiColor::FromRGB(0, 0, 0);
    LPaintSurface::FillPath(c, black, Polygon({{0, 11.5f}, {6, 5}, {6, 9.5f}, {10, 9.5f}, {10, 1}, {13, 1},
                                               {13, 9.5f}, {17, 9.5f}, {17, 5}, {23, 11.5f}, {17, 18}, {17, 13.5f},
                                               {13, 13.5f}, {13, 22}, {10, 22}, {10, 13.5f}, {6, 13.5f}, {6, 18}},
                                              1));
    // The same outline drawn smaller, so black shows around it: the bar spans 10 to 13 in black
    // and 11 to 12 in light, one pixel on either side. A change to one outline needs the same
    // change in the other.
    LPaintSurface::FillPath(c, kLight, Polygon({{1.5f, 11.5f}, {5, 7.5f}, {5, 10.5f}, {11, 10.5f}, {11, 2}, {12, 2},
                                                {12, 10.5f}, {18, 10.5f}, {18, 7.5f}, {21.5f, 11.5f}, {18, 15.5f},
                                                {18, 12.5f}, {12, 12.5f}, {12, 21}, {11, 21}, {11, 12.5f},
                                                {5, 12.5f}, {5, 15.5f}},
                                               1));
}

LGuiImage Draw(Painter paint, int size, float scale)
{
    LGuiImage image;
    {
        // The inner block ends the painter before the image is returned, so no painter is left
        // working on it.
        LImagePainter painter(image, size, size);
        painter.GetContext().SetAntiAlias(true);
        paint(painter.GetContext(), scale);
    }
    return image;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    // Cairo hands over the PNG in pieces, so each is appended; closure is the string that
    // WriteCursor passes in.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    // Shifting gives the same bytes on every machine: 22 in four bytes is 22, 0, 0, 0.
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A Windows cursor file of one entry holding the picture as PNG.
bool WriteCursor(const LGuiImage& image, int hotX, int hotY, const std::string& path)
{
    // The PNG is made in memory first because the entry before it must state its length.
    std::string png;
    if (!image.GetSurface() ||
        cairo_surface_write_to_png_stream(image.GetSurface(), AppendBytes, &png) != CAIRO_STATUS_SUCCESS)
        return false;
    constexpr uint32_t kHeaderBytes = 6, kEntryBytes = 16;
    std::string file;
    PutLittleEndian(file, 0, 2); // reserved
    PutLittleEndian(file, 2, 2); // type: cursor
    PutLittleEndian(file, 1, 2); // one entry
    // Width and height have one byte each, so 255 is the largest that fits as itself; 256 becomes
    // 0, which the format reads as 256. The two zeros are the colour count and a reserved byte.
    file += char(image.GetWidth()), file += char(image.GetHeight()), file += '\0', file += '\0';
    // In a cursor entry these two fields hold the hot spot; an icon entry has colour planes and
    // bit depth there.
    PutLittleEndian(file, uint32_t(hotX), 2);
    PutLittleEndian(file, uint32_t(hotY), 2);
    PutLittleEndian(file, uint32_t(png.size()), 4);
    // The picture starts right after the header and the single entry, at byte 22.
    PutLittleEndian(file, kHeaderBytes + kEntryBytes, 4);
    file += png;
    return WriteFileBytes(file, path);
}

} // namespace

// Renamed into place once whole.
bool Publish(const std::string& temporary, const std::string& path, bool written)
{
    // A failed write never gets to the rename, so whatever stood at path before is kept.
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

bool WriteFileBytes(const std::string& bytes, const std::string& path)
{
    // The temporary file is in the same folder because rename cannot move a file between file
    // systems.
    const std::string temporary = path + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes buffered bytes and can fail even after a full fwrite, so its result counts
    // too. fclose stands first in the condition so that the file is closed after a short write as
    // well.
    if (out)
        written = std::fclose(out) == 0 && written;
    return Publish(temporary, path, written);
}

bool WritePNG(const LGuiImage& image, const std::string& path)
{
    const std::string temporary = path + ".part";
    // An image without a surface gives false here, and Publish then only clears up.
    return Publish(temporary, path,
                   image.GetSurface() &&
                       cairo_surface_write_to_png(image.GetSurface(), temporary.c_str()) == CAIRO_STATUS_SUCCESS);
}

const std::vector<std::string>& IconNames()
{
    // Built on the first call and kept, so the reference stays valid; the order is that of kIcons.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Icon& icon : kIcons)
            n.push_back(icon.name);
        return n;
    }();
    return names;
}

// The subfolders icns, png and cur have to exist, as opening a file does not create them.
bool Write(const std::string& folder)
{
    bool ok = true;
    // Using &= instead of && lets the remaining files be written after one fails, while the result
    // still reports the failure.
    for (const Icon& icon : kIcons)
        for (int size : kIconSizes)
            ok &= WritePNG(Draw(icon.paint, size, size / 16.0f),
                           folder + "/icns/" + icon.name + "-" + std::to_string(size) + ".png");
    const struct {
        int id;
        Painter paint;
    } cursors[] = {{kScratchCursor, ScratchCursor}, {kWaveformCursor, WaveformCursor}};
    for (const auto& cursor : cursors) {
        const LGuiImage image = Draw(cursor.paint, kCursorPixels, 1);
        const std::string name = std::to_string(cursor.id);
        ok &= WritePNG(image, folder + "/png/" + name + ".png");
        // For an even size the hot spot is the pixel just left of and above the exact middle.
        ok &= WriteCursor(image, kCursorPixels / 2 - 1, kCursorPixels / 2 - 1, folder + "/cur/" + name + ".cur");
    }
    ok &= WriteMixingSurface(folder);
    return ok;
}

} // namespace LGuiArtwork
