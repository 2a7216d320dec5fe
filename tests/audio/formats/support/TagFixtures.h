#pragma once
// Builders of tagged files as bytes (ID3v2 tags, RIFF chunks, Ogg pages,
// FLAC metadata blocks, MP4 atoms) and a private temporary folder for the
// tag tests, so that what a reader leaves behind can be counted.

#include "FormatFixtures.h"

#include <string>
#include <vector>

namespace fixtures {

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& text);  // the bytes of text, no NUL

// ID3v2: a frame of version 2 (3-character id), 3 or 4, and a whole tag.
Bytes ID3Frame(int version, const std::string& id, const Bytes& data, std::uint16_t flags = 0);
Bytes ID3Tag(int version, std::uint8_t flags, const Bytes& frames);
// A 128-byte ID3v1 tag.
Bytes ID3v1(const std::string& title, const std::string& artist, std::uint8_t track, std::uint8_t genre);
// An MPEG audio frame, so the file looks like an MP3 after its tag.
Bytes MPEGFrame();

// RIFF: one chunk with its pad byte, and a WAVE form of chunks.
Bytes Chunk(const std::string& id, const Bytes& data);
Bytes WaveForm(const Bytes& chunks);

// Ogg: one page of the given packets (each must be shorter than 255 * 255).
Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::uint64_t granule, std::uint8_t headerType,
              const std::vector<Bytes>& packets);
Bytes VorbisIdentification(std::uint32_t rate);
Bytes VorbisCommentBody(const std::string& vendor, const std::vector<std::string>& comments);

// FLAC: a metadata block and a STREAMINFO body.
Bytes FlacBlock(std::uint8_t type, bool last, const Bytes& data);
Bytes FlacStreamInfo(std::uint32_t rate, std::uint64_t samples);
Bytes FlacPicture(const std::string& mime, const Bytes& picture);

// MP4: an atom, and an ilst item with its data atom.
Bytes Atom(const std::string& type, const Bytes& body);
Bytes M4AItem(const std::string& type, std::uint32_t typeIndicator, const Bytes& payload);
Bytes M4AFile(const Bytes& ilstItems, bool withUdta = true);

// A tiny JPEG signature with some bytes (never decoded).
Bytes JpegBytes();

// Points TMPDIR at a fresh folder while it lives; Entries() counts what is in
// the program's temporary folder there.
class TempFolderScope {
public:
    TempFolderScope();
    ~TempFolderScope();
    std::vector<std::string> Entries() const;

private:
    ScratchFolder scratch;
    std::string previous;
    bool hadPrevious = false;
};

}
