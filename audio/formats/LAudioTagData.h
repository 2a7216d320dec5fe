#pragma once
// The descriptive tags of an audio file (title, artist, album, length, ...) as
// one table of named UTF-8 values whatever the file format, plus the lyrics,
// the attached picture and the WAV bext and cart records. Read-only: nothing
// writes tags back into audio files.
//
// Pictures stay in memory. A file is written only when a caller asks for
// GetPicturePath(): a new file of its own in the temporary folder, removed
// when this object is destroyed, so a library scan leaves nothing behind and
// two readers never share a picture file. Used by one thread at a time.

#include "BWF.h"
#include "CART.h"
#include "LHashTable.h"
#include "LStringLongTemplate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LTagFile;

// One ID3v2 frame as found in the tag.
struct ID3v2FrameDesc {
    // Indexes into flags: status flags of the first flag byte, then format flags
    // of the second (ID3v2.4 layout; ID3v2.3 flags are mapped to their equals).
    enum Flag {
        kTagAlterPreservation, kFileAlterPreservation, kReadOnly,
        kGrouping, kCompression, kEncryption, kUnsynchronisation, kDataLengthIndicator,
        kFlagCount
    };
    char id[5] = {};
    std::uint32_t dataSize = 0;
    std::uint8_t flags[kFlagCount] = {};
    std::uint32_t dataOffset = 0;  // within the tag
    std::uint32_t nextOffset = 0;
};

class LAudioTagData : public LHashTable {
public:
    // Which WAV readers ReadTags runs.
    static constexpr int kWavKindInfo = 0;
    static constexpr int kWavKindBWF = 1;
    static constexpr int kWavKindCART = 2;
    static constexpr int kWavKindAll = 3;

    // Gives the extension (".jpg", ".png", ".bmp") of picture bytes whose
    // declared type says nothing, or null when they are no picture the system
    // shows. The image library may install a decoder-backed check at start-up;
    // the default looks at the formats' signatures.
    using PictureSniffer = const char* (*)(const unsigned char* data, std::size_t bytes);
    static void SetPictureSniffer(PictureSniffer sniffer);

    LAudioTagData() = default;
    LAudioTagData(const LAudioTagData&) = delete;
    LAudioTagData& operator=(const LAudioTagData&) = delete;
    ~LAudioTagData();

    // Runs the readers that the path's extension selects (case ignored); true
    // when any of them found tags.
    bool ReadTags(const char* path, int wavKind);

    // Stores value with leading and trailing spaces (0x20 only) removed; when
    // overwrite is false a non-empty value already stored stays.
    void SetTag(const char* name, const char* value, bool overwrite);

    // ---- MP3: ID3v2 at the start of the file, ID3v1 at its end ----
    bool ReadTagsMP3(const char* path);
    bool ReadTagsID3v2(LTagFile& file, std::uint64_t offset);
    bool ReadTagsID3v1(const char* path);
    bool ReadTagsID3v1(LTagFile& file);

    // ---- WAV: RIFF INFO and DISP, Broadcast Wave bext, AES46 cart ----
    bool ReadTagsWAV(const char* path);
    bool ReadTagsBWF(const char* path);
    bool ReadTagsCART(const char* path);

    // ---- Ogg Vorbis, Ogg Opus, FLAC, MP4 ----
    bool ReadTagsOGG(const char* path);
    bool ReadTagsOPUS(const char* path);
    bool ReadTagsFLAC(const char* path);
    bool ReadTagsM4A(const char* path);
    // Lengths in milliseconds, 0 when they cannot be worked out.
    static std::uint64_t GetOGGAudioLength(LTagFile& file);
    static std::uint64_t GetOpusAudioLength(LTagFile& file);
    static std::uint64_t GetFlacAudioLength(LTagFile& file);
    static std::uint64_t GetM4AAudioLength(LTagFile& file, std::uint64_t moovStart, std::uint64_t moovSize);
    // Looks for an atom of the type among the sibling atoms from position up
    // to end; true with position at the atom's start and its size stored.
    static bool FindM4AAtom(const char* type, LTagFile& file, std::uint64_t& position, std::uint64_t& size,
                            std::uint64_t end);
    // The tag name of an MP4 item type, or null.
    static const char* MapiTunesTagToHashTag(const char* type);

    // ---- results besides the table ----
    const LStringLongTemplate<char>& GetLyrics() const { return lyrics; }
    std::uint8_t GetID3v2MajorVersion() const { return id3v2MajorVersion; }
    const BWF& GetBWF() const { return bwf; }
    const CART& GetCART() const { return cart; }
    bool HasPicture() const { return !pictureData.empty(); }
    const std::vector<unsigned char>& GetPictureData() const { return pictureData; }
    // ".jpg", ".png" or ".bmp"; "" without a picture.
    const char* GetPictureExtension() const { return pictureExtension; }
    // The picture as a file of its own in the temporary folder, written on the
    // first call and removed with this object; "" without a picture or when
    // the file cannot be written.
    const char* GetPicturePath();

    // Stores a picture found by a reader; the last one stored wins.
    void StorePicture(const unsigned char* data, std::size_t bytes, const char* extension);
    // Stores a length in milliseconds as "LENGTH" (0 stores nothing).
    void StoreLength(std::uint64_t milliseconds);

private:
    // ID3v2 frames, from a tag already read into memory.
    bool GetID3v2FrameDescription(const std::vector<unsigned char>& tag, std::uint32_t position,
                                  ID3v2FrameDesc& desc) const;
    void AddTagID3v2(const char* id, const unsigned char* data, std::uint32_t size);
    void AddPictureID3v2(const unsigned char* data, std::uint32_t size, bool version2Picture);
    void AddGenreID3v2(const unsigned char* data, std::uint32_t size);

    // A run of Vorbis comments in memory; flacNames applies the FLAC renames.
    void ReadVorbisComments(const unsigned char* data, std::size_t bytes, bool storeVendor, bool flacNames);
    bool ReadFlacPicture(const unsigned char* data, std::size_t bytes);
    bool ReadM4AItems(LTagFile& file, std::uint64_t start, std::uint64_t end);

    void RemovePictureFile();
    // The installed sniffer's answer for picture bytes of no declared type.
    static const char* SniffPicture(const unsigned char* data, std::size_t bytes);

    LStringLongTemplate<char> lyrics;
    std::uint8_t id3v2MajorVersion = 0;
    BWF bwf;
    CART cart;
    std::vector<unsigned char> pictureData;
    char pictureExtension[8] = {};
    char picturePath[520] = {};
};
