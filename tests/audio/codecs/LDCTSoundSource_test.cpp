// DCT dictations: a test-side writer makes plain and enciphered files; the
// reading job's error texts, the metadata it fills, the deciphering with the
// right key, and the source that plays the audio blocks as channels.
#include "LBlowFish.h"
#include "LDCTSoundSource.h"
#include "LProcessDCTRead.h"
#include "LProcessInterfaceVoid.h"

#include "support/PrivateTempFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 16-bit PCM WAV image.
Bytes WavImage(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    Bytes b;
    const std::uint32_t data = std::uint32_t(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put(b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, std::uint64_t(channels), 2);
    Put(b, std::uint64_t(rate), 4);
    Put(b, std::uint64_t(rate * channels * 2), 4);
    Put(b, std::uint64_t(channels * 2), 2);
    Put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put(b, data, 4);
    for (std::int16_t s : samples)
        Put(b, std::uint16_t(s), 2);
    return b;
}

// Writes dictations field by field; with a key, the notes, attachments and
// audio blocks are enciphered as the recorders do.
struct DCTWriter {
    int version = 1;
    std::uint32_t flags = 0;
    std::string key;
    std::string notes = "notes";
    std::vector<std::pair<std::string, Bytes>> attachments;
    std::vector<Bytes> blocks;
    int blockCountOverride = -1;
    long lengthDelta = 0;

    void Block(Bytes& out, const Bytes& bytes) const
    {
        Put(out, bytes.size(), 4);
        Raw(out, bytes);
    }
    void Raw(Bytes& out, Bytes bytes) const
    {
        if (!key.empty()) {
            bytes.resize((bytes.size() + 7) / 8 * 8, 0);
            LBlowFish cipher;
            cipher.SetKey(key.c_str());
            for (size_t at = 0; at < bytes.size(); at += 8) {
                std::uint32_t l, r;
                std::memcpy(&l, &bytes[at], 4);
                std::memcpy(&r, &bytes[at + 4], 4);
                cipher.Blowfish_encipher(l, r);
                std::memcpy(&bytes[at], &l, 4);
                std::memcpy(&bytes[at + 4], &r, 4);
            }
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    Bytes Make() const
    {
        Bytes b;
        Put(b, std::uint64_t(version), 2);
        Put(b, 0, 4); // length, filled in below
        Put(b, flags | (key.empty() ? 0 : 2u) | (attachments.empty() ? 0 : 4u), 4);
        Put(b, 0xAAAA, 4);
        Put(b, 0xBBBB, 4);
        if (flags & 1) {
            Finish(b);
            return b;
        }
        if (!key.empty()) {
            std::uint8_t sum = 0;
            for (char c : key)
                sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(c));
            b.push_back(sum);
        }
        Put(b, 1700000000, 4);
        for (int s = 0; s < 11; ++s) {
            const std::string text = "text" + std::to_string(s);
            b.push_back(static_cast<unsigned char>(text.size()));
            b.insert(b.end(), text.begin(), text.end());
        }
        b.push_back(50);
        Block(b, Bytes(notes.begin(), notes.end()));
        if (!attachments.empty()) {
            b.push_back(static_cast<unsigned char>(attachments.size()));
            for (const auto& [name, bytes] : attachments) {
                b.push_back(static_cast<unsigned char>(name.size()));
                b.insert(b.end(), name.begin(), name.end());
                Block(b, bytes);
            }
        }
        if (version == 0) {
            Raw(b, blocks.at(0));
        } else {
            b.push_back(static_cast<unsigned char>(blockCountOverride >= 0 ? blockCountOverride : int(blocks.size())));
            for (const Bytes& block : blocks)
                Block(b, block);
        }
        Finish(b);
        return b;
    }
    void Finish(Bytes& b) const
    {
        const std::uint32_t length = std::uint32_t(long(b.size()) + lengthDelta);
        for (int i = 0; i < 4; ++i)
            b[2 + size_t(i)] = static_cast<unsigned char>(length >> (8 * i));
    }
};

struct ErrorJob : LProcessInterfaceVoid {
    void SetError(const char* text) override { error = text; }
    std::string error;
};

class DCTFiles : public PrivateTempFixture {
protected:
    std::string Write(const Bytes& bytes) { return PrivateTempFixture::Write(bytes, "in.dct"); }
    LProcessResult Read(const Bytes& file, const char* key, LDCTMetaDataRead& record, LList<LDCTAudioData>& audio,
                        std::string& error)
    {
        const std::string path = Write(file);
        LProcessDCTRead data(path.c_str(), key, &record, &audio);
        ErrorJob job;
        const LProcessResult result = Process(job, data);
        error = job.error;
        return result;
    }
};

const std::vector<std::int16_t> kLeft = {100, 200, 300, 400, -5};
const std::vector<std::int16_t> kRight = {-1, -2, -3, -4, 7};

TEST_F(DCTFiles, ErrorTexts)
{
    DCTWriter good;
    good.blocks = {WavImage(kLeft, 1, 8000)};
    struct Case {
        const char* name;
        DCTWriter writer;
        const char* key;
        const char* error;
        int truncateBy;
    };
    std::vector<Case> cases;
    DCTWriter v4 = good;
    v4.version = 4;
    cases.push_back({"version 4", v4, "", "Unsupported DCT file format version", 0});
    DCTWriter longer = good;
    longer.lengthDelta = -1;
    cases.push_back({"one byte longer than its header says", longer, "", "Invalid file length", 0});
    DCTWriter none = good;
    none.blocks.clear();
    none.blockCountOverride = 0;
    cases.push_back({"no blocks", none, "", "File contains no audio channels", 0});
    DCTWriter many = good;
    many.blocks.clear();
    many.blockCountOverride = 33;
    cases.push_back({"33 blocks", many, "", "File contains too many audio channels", 0});
    DCTWriter wrongKey = good;
    wrongKey.version = 2;
    wrongKey.key = "secret";
    cases.push_back({"wrong key", wrongKey, "secreT", "Decryption key is incorrect", 0});
    cases.push_back({"cut in the audio", good, "", "File read failed", 3});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.writer.Make();
        if (c.truncateBy) {
            file.resize(file.size() - size_t(c.truncateBy));
            for (int i = 0; i < 4; ++i)
                file[2 + size_t(i)] = static_cast<unsigned char>(file.size() >> (8 * i));
        }
        LDCTMetaDataRead record;
        LList<LDCTAudioData> audio;
        std::string error;
        EXPECT_EQ(kProcessFailed, Read(file, c.key, record, audio, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(DCTFiles, SizesBeyondTheFileAreRefusedBeforeAllocating)
{
    DCTWriter w;
    w.blocks = {WavImage(kLeft, 1, 8000)};
    Bytes file = w.Make();
    // The block's size field says 4 GB - 1.
    const size_t sizeField = file.size() - w.blocks[0].size() - 4;
    for (int i = 0; i < 4; ++i)
        file[sizeField + size_t(i)] = 0xFF;
    LDCTMetaDataRead record;
    LList<LDCTAudioData> audio;
    std::string error;
    EXPECT_EQ(kProcessFailed, Read(file, "", record, audio, error));
    EXPECT_EQ(error, "File read failed");
    EXPECT_TRUE(audio.IsEmpty());
}

TEST_F(DCTFiles, MetadataNotesAndAttachments)
{
    DCTWriter w;
    w.version = 2;
    w.notes = std::string("a\r\nb\rc\n\rd") + '\0' + "hidden";
    w.attachments = {{".txt", Bytes{1, 2, 3}}, {"memo.doc", Bytes{}}};
    w.blocks = {WavImage(kLeft, 1, 8000)};
    LDCTMetaDataRead record;
    LList<LDCTAudioData> audio;
    std::string error;
    ASSERT_EQ(kProcessDone, Read(w.Make(), "", record, audio, error)) << error;
    EXPECT_EQ(record.version, 2);
    EXPECT_EQ(record.cipherState, kDCTCipherPlain);
    EXPECT_EQ(record.valueA, 0xAAAAu);
    EXPECT_EQ(record.creationTime, 1700000000u);
    EXPECT_STREQ(record.text[10], "text0");
    EXPECT_STREQ(record.text[0], "text1");
    EXPECT_STREQ(record.notes.c_str(), "a\nb\nc\nd");
    ASSERT_EQ(record.attachments.GetCount(), 2u);
    EXPECT_STREQ(record.attachments.GetFirst()->name, "Attachment0.txt");
    EXPECT_EQ(record.attachments.GetFirst()->bytes, (Bytes{1, 2, 3}));
    EXPECT_STREQ(record.attachments.GetFirst()->next->name, "Attachment1memo.doc");
    EXPECT_EQ(audio.GetCount(), 1u);

    w.version = 3;
    ASSERT_EQ(kProcessDone, Read(w.Make(), "", record, audio, error));
    EXPECT_STREQ(record.attachments.GetFirst()->name, ".txt");
}

TEST_F(DCTFiles, RightKeyDeciphersNotesAttachmentsAndAudio)
{
    DCTWriter w;
    w.version = 2;
    w.key = "open sesame";
    w.notes = "enciphered notes";
    w.attachments = {{"a.bin", Bytes{9, 8, 7, 6, 5}}};
    w.blocks = {WavImage(kLeft, 1, 8000)};
    LDCTMetaDataRead record;
    LList<LDCTAudioData> audio;
    std::string error;
    ASSERT_EQ(kProcessDone, Read(w.Make(), "open sesame", record, audio, error)) << error;
    EXPECT_EQ(record.cipherState, kDCTCipherKeyAccepted);
    EXPECT_STREQ(record.notes.c_str(), "enciphered notes");
    // Enciphered bytes keep their padding to whole blocks.
    const Bytes& attachment = record.attachments.GetFirst()->bytes;
    ASSERT_EQ(attachment.size(), 8u);
    EXPECT_TRUE(std::equal(attachment.begin(), attachment.begin() + 5, Bytes{9, 8, 7, 6, 5}.begin()));
    const Bytes& block = audio.GetFirst()->bytes;
    ASSERT_GE(block.size(), w.blocks[0].size());
    EXPECT_TRUE(std::equal(w.blocks[0].begin(), w.blocks[0].end(), block.begin()));

    // Without a key: the metadata up to the notes, no audio, state 1.
    ASSERT_EQ(kProcessDone, Read(w.Make(), "", record, audio, error));
    EXPECT_EQ(record.cipherState, kDCTCipherNoKey);
    EXPECT_TRUE(audio.IsEmpty());
}

TEST_F(DCTFiles, SourcePlaysBlocksAsChannels)
{
    DCTWriter w;
    w.blocks = {WavImage(kLeft, 1, 8000), WavImage(kRight, 1, 8000)};
    LProcessInterfaceVoid job;
    {
        const LSoundSource source = LDCTSoundSource::Open(job, Write(w.Make()).c_str());
        ASSERT_EQ(source.GetStatus(), 0);
        EXPECT_EQ(source.GetChannels(), 2);
        EXPECT_EQ(source.GetSampleRate(), 8000);
        ASSERT_EQ(source.GetEndSample(), 5);
        int out[10];
        source.Read(out, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(out[2 * i] >> 4, kLeft[size_t(i)]);
            EXPECT_EQ(out[2 * i + 1] >> 4, kRight[size_t(i)]);
        }
        // Seeking moves both channels together.
        source.Seek(3);
        source.Read(out, 1);
        EXPECT_EQ(out[0] >> 4, kLeft[3]);
        EXPECT_EQ(out[1] >> 4, kRight[3]);
        EXPECT_EQ(TempEntries(), 2);
    }
    EXPECT_EQ(TempEntries(), 0);
}

TEST_F(DCTFiles, SourceStatuses)
{
    LProcessInterfaceVoid job;
    EXPECT_EQ(LDCTSoundSource::Open(job, (dir + "/none.dct").c_str()).GetStatus(), kSoundStatusCannotOpen);

    DCTWriter enciphered;
    enciphered.version = 2;
    enciphered.key = "k";
    enciphered.blocks = {WavImage(kLeft, 1, 8000)};
    EXPECT_EQ(LDCTSoundSource::Open(job, Write(enciphered.Make()).c_str()).GetStatus(), kSoundStatusEncrypted);
    EXPECT_EQ(TempEntries(), 0);

    DCTWriter stopsEarly;
    stopsEarly.flags = 1;
    EXPECT_EQ(LDCTSoundSource::Open(job, Write(stopsEarly.Make()).c_str()).GetStatus(), kSoundStatusBadFormat);

    DCTWriter notWav;
    notWav.blocks = {Bytes(64, 0x11)};
    EXPECT_EQ(LDCTSoundSource::Open(job, Write(notWav.Make()).c_str()).GetStatus(), kSoundStatusUpstreamError);
    EXPECT_EQ(TempEntries(), 0);

    // Version 0: one block to the end of the file, with its own channels.
    DCTWriter v0;
    v0.version = 0;
    v0.blocks = {WavImage({1, 2, 3, 4, 5, 6}, 2, 11025)};
    const LSoundSource stereo = LDCTSoundSource::Open(job, Write(v0.Make()).c_str());
    ASSERT_EQ(stereo.GetStatus(), 0);
    EXPECT_EQ(stereo.GetChannels(), 2);
    EXPECT_EQ(stereo.GetEndSample(), 3);

    // Several blocks of two channels each: each gives its first channel.
    DCTWriter wide;
    wide.blocks = {WavImage({1, 2, 3, 4}, 2, 8000), WavImage({5, 6, 7, 8}, 2, 8000)};
    const LSoundSource two = LDCTSoundSource::Open(job, Write(wide.Make()).c_str());
    ASSERT_EQ(two.GetStatus(), 0);
    int out[4];
    two.Read(out, 2);
    EXPECT_EQ(out[0] >> 4, 1);
    EXPECT_EQ(out[1] >> 4, 5);
    EXPECT_EQ(out[2] >> 4, 3);
    EXPECT_EQ(out[3] >> 4, 7);
}

} // namespace
