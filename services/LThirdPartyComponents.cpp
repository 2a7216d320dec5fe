/*
 * Keeps a constant table of the components in use and turns it into one plain text of licence
 * terms. The text function walks the table from the first row to the one with a null name, passes
 * over rows flagged as having their own terms, and appends a block of lines for each of the
 * others. The first call builds the text and later calls hand out the same stored string. Paths
 * are only written into the text; no file is opened or checked here.
 */
#include "LThirdPartyComponents.h"

#include <string>

namespace {

// These paths are shown to the user exactly as written. They carry the version number because on
// Debian the unversioned names are links that move on to the newest licence, which would no longer
// match the version named in a row.
constexpr const char* kGPL2 = "/usr/share/common-licenses/GPL-2";
constexpr const char* kGPL3 = "/usr/share/common-licenses/GPL-3";
// Version 2 and version 2.1 are separate texts, so a row must take the constant that matches its
// licence string: the GTK 3 row says version 2 and uses this one, the GLib row says 2.1 and uses
// the next.
constexpr const char* kLGPL2 = "/usr/share/common-licenses/LGPL-2";
constexpr const char* kLGPL21 = "/usr/share/common-licenses/LGPL-2.1";
constexpr const char* kApache2 = "/usr/share/common-licenses/Apache-2.0";
// Used by the CA certificates row. Cairo's alternative is version 1.1 of this licence, a different
// text, so its row points to the LGPL instead.
constexpr const char* kMPL2 = "/usr/share/common-licenses/MPL-2.0";
// The closing slash matters, because the package name is appended directly after it.
constexpr const char* kCopyrightFolder = "/usr/share/doc/";

} // namespace

// Rows are filled by position, and the first seven fields are all plain strings, so two swapped
// values would still compile and only show up as wrong text. Name, use, licence and package must
// not be null in a real row, since they are appended to a string unchecked; only the licence text
// path may be null. Components without a shared library, such as programs and data packages, have
// an empty library string. The order of the rows is the order of the blocks in the text, and new
// rows must go before the last one, which ends the list.
const LThirdPartyComponent kThirdPartyComponents[] = {
    // Windows, drawing and text.
    {"GTK 3", "windows, controls and menus", "GNU Lesser General Public License, version 2 or later", kLGPL2,
     "libgtk-3-0", "libgtk-3.so libgdk-3.so", "libgtk-3-0 libgtk-3-dev", false},
    {"GLib", "event loop, files and desktop services", "GNU Lesser General Public License, version 2.1 or later",
     kLGPL21, "libglib2.0-0", "libglib-2.0.so libgobject-2.0.so libgio-2.0.so",
     "libglib2.0-0 libglib2.0-dev libglib2.0-dev-bin", false},
    {"Cairo", "drawing", "GNU Lesser General Public License, version 2.1 (or Mozilla Public License 1.1)", kLGPL21,
     "libcairo2", "libcairo.so", "libcairo2 libcairo2-dev", false},
    {"Pango", "text layout", "GNU Lesser General Public License, version 2 or later", kLGPL2, "libpango-1.0-0",
     "libpango-1.0.so libpangocairo-1.0.so", "libpango-1.0-0 libpango1.0-dev", false},
    {"ATK", "accessibility of the controls", "GNU Lesser General Public License, version 2 or later", kLGPL2,
     "libatk1.0-0", "libatk-1.0.so", "libatk1.0-0", false},
    {"GDK-PixBuf", "icons and pictures of the controls", "GNU Lesser General Public License, version 2.1 or later",
     kLGPL21, "libgdk-pixbuf-2.0-0", "libgdk_pixbuf-2.0.so", "libgdk-pixbuf-2.0-0", false},
    {"librsvg", "the toolkit's SVG pictures (the marks of check boxes and radio buttons)",
     "GNU Lesser General Public License, version 2.1 or later", kLGPL21, "librsvg2-common", "",
     "librsvg2-common", false},
    {"Fontconfig", "font matching", "MIT-style licence", nullptr, "libfontconfig1", "libfontconfig.so",
     "libfontconfig1 libfontconfig-dev", false},
    {"gspell", "spell checking in text fields", "GNU Lesser General Public License, version 2.1 or later", kLGPL21,
     "libgspell-1-2", "libgspell-1.so", "libgspell-1-2 libgspell-1-dev", false},
    {"libepoxy", "OpenGL of the video display", "MIT licence", nullptr, "libepoxy0", "libepoxy.so",
     "libepoxy0 libepoxy-dev", false},
    // Pictures.
    {"libpng", "PNG pictures", "libpng licence", nullptr, "libpng16-16", "libpng16.so", "libpng16-16 libpng-dev",
     false},
    {"libjpeg-turbo", "JPEG pictures", "Independent JPEG Group licence and BSD-style licences", nullptr,
     "libjpeg62-turbo", "libjpeg.so", "libjpeg62-turbo libjpeg62-turbo-dev", false},
    {"libtiff", "TIFF pictures", "libtiff licence (BSD-style)", nullptr, "libtiff6", "libtiff.so",
     "libtiff6 libtiff-dev", false},
    {"OpenJPEG", "JPEG 2000 pictures", "BSD 2-clause licence", nullptr, "libopenjp2-7", "libopenjp2.so",
     "libopenjp2-7 libopenjp2-7-dev", false},
    {"LibRaw", "camera RAW pictures", "GNU Lesser General Public License, version 2.1 (or CDDL 1.0)", kLGPL21,
     "libraw20", "libraw_r.so libraw.so", "libraw20 libraw-dev", false},
    // Sound and MIDI.
    {"PortAudio", "sound devices", "MIT-style licence", nullptr, "libportaudio2", "libportaudio.so",
     "libportaudio2 portaudio19-dev", false},
    {"ALSA library", "sound devices and MIDI ports", "GNU Lesser General Public License, version 2.1 or later",
     kLGPL21, "libasound2", "libasound.so", "libasound2 libasound2-dev", false},
    {"JACK", "sound devices through a JACK server", "GNU Lesser General Public License, version 2.1 or later",
     kLGPL21, "libjack-jackd2-0", "libjack.so", "libjack-jackd2-0 libjack-jackd2-dev jackd2", false},
    {"RtMidi", "MIDI controllers", "MIT-style licence", nullptr, "librtmidi6", "librtmidi.so",
     "librtmidi6 librtmidi-dev", false},
    {"FluidSynth", "playing MIDI files", "GNU Lesser General Public License, version 2.1 or later", kLGPL21,
     "libfluidsynth3", "libfluidsynth.so", "libfluidsynth3 libfluidsynth-dev", false},
    {"TimGM6mb SoundFont", "the instruments of MIDI files", "GNU General Public License, version 2", kGPL2,
     "timgm6mb-soundfont", "", "timgm6mb-soundfont", false},
    // Audio CDs.
    {"libcdio", "reading audio CDs", "GNU General Public License, version 3 or later", kGPL3, "libcdio19",
     "libcdio.so libcdio_cdda.so", "libcdio19 libcdio-cdda2 libcdio-dev", false},
    {"cdparanoia (libcdio-paranoia)", "ripping audio CD tracks without errors",
     "GNU General Public License, version 3 or later", kGPL3, "libcdio-paranoia2", "libcdio_paranoia.so",
     "libcdio-paranoia2 libcdio-paranoia-dev", false},
    // Encoders and decoders: the programs built here link them, or the
    // program runs them.
    {"LAME", "MP3 encoding (the lame program and the MP3 encoder program)",
     "GNU Lesser General Public License, version 2 or later", kLGPL2, "libmp3lame0", "libmp3lame.so",
     "libmp3lame0 libmp3lame-dev lame", false},
    {"x264", "H.264 video encoding (the video encoder program)", "GNU General Public License, version 2 or later",
     kGPL2, "libx264-164", "libx264.so", "libx264-164 libx264-dev", false},
    {"opencore-amr", "AMR narrow-band sound", "Apache License, version 2.0", kApache2, "libopencore-amrnb0",
     "libopencore-amrnb.so", "libopencore-amrnb0 libopencore-amrnb-dev", false},
    {"FAAD2", "AAC decoding", "GNU General Public License, version 2 or later", kGPL2, "libfaad2", "libfaad.so",
     "libfaad2 libfaad-dev faad", true},
    {"liba52", "AC-3 decoding", "GNU General Public License, version 2 or later", kGPL2, "liba52-0.7.4",
     "liba52-0.7.4.so liba52.so", "liba52-0.7.4 liba52-0.7.4-dev", true},
    {"FFmpeg", "video and further sound formats (loaded when installed)",
     "GNU Lesser General Public License, version 2.1 or later (parts GPL)", kLGPL21, "libavcodec59",
     "libavcodec.so libavformat.so libavutil.so libswscale.so libswresample.so",
     "libavcodec59 libavformat59 libavutil57 libswscale6 libswresample4 libavcodec-dev libavformat-dev "
     "libavutil-dev libswscale-dev libswresample-dev ffmpeg",
     true},
    {"Vorbis tools", "Ogg Vorbis files (oggdec, oggenc)", "GNU General Public License, version 2", kGPL2,
     "vorbis-tools", "", "vorbis-tools", false},
    {"FLAC", "FLAC files (flac)", "GNU General Public License, version 2 or later", kGPL2, "flac", "", "flac",
     false},
    {"Speex", "Speex files (speexdec)", "BSD 3-clause licence", nullptr, "speex", "", "speex", false},
    {"Musepack tools", "Musepack files (mpcdec, mpcenc)", "BSD 3-clause licence and LGPL", nullptr,
     "musepack-tools", "", "musepack-tools", false},
    {"Opus tools", "Opus files (opusdec)", "BSD 2-clause licence", nullptr, "opus-tools", "", "opus-tools", false},
    {"WebP", "WebP pictures (dwebp, cwebp)", "BSD 3-clause licence", nullptr, "webp", "", "webp", false},
    // Archives, downloads and signatures.
    {"libzip", "zip archives", "BSD 3-clause licence", nullptr, "libzip4", "libzip.so", "libzip4 libzip-dev",
     false},
    {"zlib", "compressed data", "zlib licence", nullptr, "zlib1g", "libz.so", "zlib1g", false},
    {"minizip", "zip archives of components", "zlib licence", nullptr, "libminizip1", "libminizip.so",
     "libminizip1", false},
    {"Info-ZIP UnZip", "unpacking components", "Info-ZIP licence", nullptr, "unzip", "", "unzip", false},
    {"Snappy", "compressed data of components", "BSD 3-clause licence", nullptr, "libsnappy1v5", "libsnappy.so",
     "libsnappy1v5", false},
    {"OpenSSL", "secure connections of components", "Apache License, version 2.0", kApache2, "libssl3",
     "libssl.so libcrypto.so", "libssl3", false},
    {"GnuTLS", "encrypted web connections (https)", "GNU Lesser General Public License, version 2.1 or later",
     kLGPL21, "libgnutls30", "libgnutls.so", "libgnutls30 libgnutls28-dev", false},
    {"CA certificates", "the authorities https checks servers against", "Mozilla Public License, version 2.0",
     kMPL2, "ca-certificates", "", "ca-certificates", false},
    {"xdg-utils", "opening pages, help and folders (xdg-open)", "MIT licence", nullptr, "xdg-utils", "",
     "xdg-utils", false},
    {"libsodium", "checking the signatures of downloads", "ISC licence", nullptr, "libsodium23", "libsodium.so",
     "libsodium23 libsodium-dev", false},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false},
};

const char* LThirdPartyComponentsTerms()
{
    // The lambda runs once, when control first reaches this line, and the language makes other
    // threads wait until it has finished. Because the string is constant afterwards, the pointer
    // returned below stays valid and callers must not free it.
    static const std::string terms = [] {
        std::string text = "Third-party components\r\n\r\nThis program uses the following components. Each is "
                           "distributed under its own licence; on this system the full licence text and the "
                           "copyright notice of each are in the files named below.\r\n";
        // There is no stored row count, so a null name is the only stop. One placed earlier by
        // mistake would silently drop every row after it.
        for (const LThirdPartyComponent* c = kThirdPartyComponents; c->name != nullptr; ++c) {
            // FAAD2, liba52 and FFmpeg carry this flag, so they get no block here although they
            // stay in the table.
            if (c->termsOfItsOwn)
                continue;
            text += "\r\n";
            text += c->name;
            text += " (";
            text += c->use;
            text += ")\r\nLicence: ";
            text += c->licence;
            text += "\r\nLicence text: ";
            // Appending a null pointer to a std::string is undefined, so rows without a common
            // licence file, such as Fontconfig, get a phrase that sends the reader to the notice
            // on the next line.
            text += c->licenceText != nullptr ? c->licenceText : "in the copyright notice";
            text += "\r\nCopyright notice: ";
            text += kCopyrightFolder;
            text += c->package;
            text += "/copyright\r\n";
        }
        return text;
    }();
    return terms.c_str();
}
