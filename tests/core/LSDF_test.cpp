/*
 * Checks the chunked file format from both sides: bytes made by hand are compared with what the
 * writer gives, and files made by the writer or by hand are walked with the reader and its
 * iterator. A writer is opened on a stream with a list of held chunks, takes chunks and
 * containers, and completes the file in Close. A reader is opened on the bytes with the expected
 * file type, after which an iterator steps through one level of chunks. Most tests use memory
 * streams; the last one repeats the path on real files.
 */
#include "LSDFMemoryStream.h"
#include "LSDFReader.h"
#include "LSDFReaderChunkIterator.h"
#include "LSDFWriter.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Writer = LSDFWriter<LSDFMemoryStream>;
using Reader = LSDFReader<LSDFMemoryStream>;
using Iterator = LSDFReaderChunkIterator<LSDFMemoryStream>;

// Takes ints so that values such as 0xFF can stand in a braced list, where a signed char would
// refuse them as narrowing.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Gives the 12 bytes before the root chunk. File type and data version fill one byte each, with
// zeros after them, so both must stay below 256 here.
std::string Header(int fileType, int dataVersion)
{
    return Bytes({'l', 's', 'd', 'f', 1, 0, fileType, 0, 0, 0, dataVersion, 0});
}

// Gives 12 bytes: the id in two bytes, low byte first, the kind, a zero, and an eight-byte length
// of which just the lowest byte is set. Id 0x2000 thus becomes 0x00, 0x20. Lengths above 255 have
// to be patched in by hand.
std::string ChunkHeader(int id, int kind, int length)
{
    return Bytes({id & 0xFF, id >> 8, kind, 0, length, 0, 0, 0, 0, 0, 0, 0});
}

// For writers that have no held chunks to put back.
const LList<LSDFUnknownChunk> kNone;

// Builds a chunk as a reader would have held it. It comes from new, so the caller must hand it to
// an owner; an empty body gets no buffer, only length 0.
LSDFUnknownChunk* Unknown(int id, int index, const std::string& body)
{
    auto* chunk = new LSDFUnknownChunk;
    chunk->id = static_cast<std::uint16_t>(id);
    chunk->kind = 9;
    chunk->index = index;
    chunk->length = static_cast<std::uint32_t>(body.size());
    if (!body.empty()) {
        chunk->body.reset(new unsigned char[body.size()]);
        std::memcpy(chunk->body.get(), body.data(), body.size());
    }
    return chunk;
}

TEST(LSDFWriter, OneIntegerGivesTheExactBytes)
{
    LSDFMemoryStream stream;
    Writer writer;
    ASSERT_TRUE(writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, kNone));
    ASSERT_TRUE(writer.WriteInt(0x2000, 5, kSDFNoIndex));
    ASSERT_TRUE(writer.Close());
    // The root length of 16 covers the 12-byte chunk header and the 4-byte integer, but not the
    // closing tag. With the file header, root header and tag that makes 12 + 12 + 16 + 4 = 44
    // bytes.
    const std::string expected =
        Header(12, 1) + ChunkHeader(0, 0, 16) + ChunkHeader(0x2000, 2, 4) + Bytes({5, 0, 0, 0}) + "lsdf";
    EXPECT_EQ(stream.Bytes(), expected);
    EXPECT_EQ(stream.Bytes().size(), 44u);
    EXPECT_FALSE(writer.WriteInt(1, 1, kSDFNoIndex));  // finished
}

TEST(LSDFWriter, EmptyFileIs28BytesAndReadsWithoutChunks)
{
    LSDFMemoryStream stream;
    Writer writer;
    ASSERT_TRUE(writer.Open(stream, 11, 16, kNone));
    ASSERT_TRUE(writer.Close());
    // The root has length 0, so the size is 12 + 12 + 4, and the iterator below is invalid from
    // the start.
    EXPECT_EQ(stream.Bytes(), Header(11, 16) + ChunkHeader(0, 0, 0) + "lsdf");
    LSDFMemoryStream input(stream.Bytes());
    Reader reader;
    ASSERT_TRUE(reader.Open(input, 11));
    EXPECT_EQ(reader.GetDataVersion(), 16);
    Iterator it(reader);
    EXPECT_FALSE(it.IsValid());
}

TEST(LSDFWriter, BooleansAndReals)
{
    LSDFMemoryStream stream;
    Writer writer;
    ASSERT_TRUE(writer.Open(stream, 12, 1, kNone));
    ASSERT_TRUE(writer.WriteBool(3, true, kSDFNoIndex));
    ASSERT_TRUE(writer.WriteReal(4, 0.5f, kSDFNoIndex));
    ASSERT_TRUE(writer.Close());
    // The first 24 bytes are the file header and the root header. The boolean takes 12 + 1 bytes,
    // so the real begins at 24 + 13 = 37.
    EXPECT_EQ(stream.Bytes().substr(24, 13), ChunkHeader(3, 1, 1) + Bytes({1}));
    EXPECT_EQ(stream.Bytes().substr(37, 16), ChunkHeader(4, 4, 4) + Bytes({0, 0, 0, 0x3F}));
}

TEST(LSDFReader, AnyNonZeroBooleanByteIsTrue)
{
    // The writer stores true as 1, so a byte of 7 has to be put together by hand. The root length
    // 13 is one chunk header plus that byte.
    LSDFMemoryStream input(Header(12, 1) + ChunkHeader(0, 0, 13) + ChunkHeader(1, 1, 1) + Bytes({7}) + "lsdf");
    Reader reader;
    ASSERT_TRUE(reader.Open(input, 12));
    Iterator it(reader);
    ASSERT_TRUE(it.IsValid());
    bool value = false;
    EXPECT_TRUE(it->ReadBool(value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(it.Next());
}

TEST(LSDFReader, RejectsWrongHeaders)
{
    // A root that is good in itself, so that the first three cases can fail on nothing but the
    // changed header field.
    const std::string root = ChunkHeader(0, 0, 0) + "lsdf";
    struct {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"wrong file type", Header(11, 1) + root},
        {"format version 2", Bytes({'l', 's', 'd', 'f', 2, 0, 12, 0, 0, 0, 1, 0}) + root},
        {"wrong tag", Bytes({'L', 's', 'd', 'f', 1, 0, 12, 0, 0, 0, 1, 0}) + root},
        {"short header", Header(12, 1).substr(0, 11)},
        {"no root", Header(12, 1)},
        {"root with id 1", Header(12, 1) + ChunkHeader(1, 0, 0)},
        {"root that is no container", Header(12, 1) + ChunkHeader(0, 2, 0)},
    };
    for (const auto& c : cases) {
        LSDFMemoryStream input(c.bytes);
        Reader reader;
        EXPECT_FALSE(reader.Open(input, 12)) << c.what;
        EXPECT_FALSE(reader.IsValid()) << c.what;
    }
}

TEST(LSDFReader, NestedContainerIsWalkedAndItsSiblingFound)
{
    LSDFMemoryStream stream;
    Writer writer;
    ASSERT_TRUE(writer.Open(stream, 12, 1, kNone));
    ASSERT_TRUE(writer.StartContainer(10, kSDFNoIndex));
    ASSERT_TRUE(writer.WriteInt(1, 11, kSDFNoIndex));
    ASSERT_TRUE(writer.WriteInt(2, -22, kSDFNoIndex));
    ASSERT_TRUE(writer.StartContainer(3, kSDFNoIndex));
    ASSERT_TRUE(writer.WriteBool(4, true, kSDFNoIndex));
    ASSERT_TRUE(writer.EndContainer(3));
    ASSERT_TRUE(writer.EndContainer(10));
    ASSERT_TRUE(writer.WriteInt(20, 99, kSDFNoIndex));
    ASSERT_TRUE(writer.Close());

    LSDFMemoryStream input(stream.Bytes());
    Reader reader;
    ASSERT_TRUE(reader.Open(input, 12));
    std::vector<std::string> seen;
    // A std::function, since the lambda calls itself for containers. It returns void because
    // ASSERT_TRUE leaves by a plain return, which ends just the current level of the walk.
    std::function<void(Iterator&)> walk = [&](Iterator& it) {
        for (; it.IsValid(); it.Next()) {
            const int id = it->GetChunkID();
            if (it->GetKind() == kSDFKindContainer) {
                seen.push_back("[" + std::to_string(id));
                // The inner iterator reads through the same reader while the outer one stands
                // still. The outer Next must afterwards land on the sibling, 20, and not inside
                // the container.
                Iterator inner(reader, *it);
                walk(inner);
                seen.push_back("]");
            } else if (it->GetKind() == kSDFKindInt) {
                int value = 0;
                ASSERT_TRUE(it->ReadInt(value));
                seen.push_back(std::to_string(id) + "=" + std::to_string(value));
            } else {
                it->Skip();
                seen.push_back(std::to_string(id) + "@" + std::to_string(it->index));
            }
        }
    };
    Iterator top(reader);
    walk(top);
    // "4@0" shows that a chunk written without an index still reads with one: it is the first
    // chunk of container 3, so 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"[10", "1=11", "2=-22", "[3", "4@0", "]", "]", "20=99"}));
}

// The ids of the top-level chunks of a file, in order.
std::string TopLevelIds(const std::string& bytes)
{
    LSDFMemoryStream input(bytes);
    Reader reader;
    if (!reader.Open(input, 12))
        return "<bad>";
    std::string ids;
    for (Iterator it(reader); it.IsValid(); it.Next()) {
        ids += std::to_string(it->GetChunkID()) + " ";
        it->Skip();
    }
    return ids;
}

TEST(LSDFWriter, HeldChunksGoBackInTheirPlaces)
{
    // A held chunk goes out before the first own chunk with a higher index. In the third case 0
    // and 1 precede own chunk 2, and 3 precedes own chunk 4. Own chunks without an index give no
    // place to compare with, so the held chunk waits for Close.
    struct {
        const char* what;
        std::vector<int> heldIndexes;  // held chunk ids are 100 + index
        std::vector<int> ownIndexes;   // own chunk ids are the index (or 50 for none)
        const char* ids;
    } const cases[] = {
        {"between owner chunks", {1}, {0, 2}, "0 101 2 "},
        {"owner chunks without index: at the end", {1}, {-1, -1}, "50 50 101 "},
        {"a leading run first", {0, 1, 3}, {2, 4}, "100 101 2 103 4 "},
        {"after all owner chunks", {5}, {0, 1}, "0 1 105 "},
    };
    for (const auto& c : cases) {
        LList<LSDFUnknownChunk> held;
        for (int index : c.heldIndexes)
            held.Append(Unknown(100 + index, index, "x"));
        LSDFMemoryStream stream;
        Writer writer;
        ASSERT_TRUE(writer.Open(stream, 12, 1, held));
        for (int index : c.ownIndexes)
            ASSERT_TRUE(writer.WriteInt(static_cast<std::uint16_t>(index < 0 ? 50 : index), 0, index));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(TopLevelIds(stream.Bytes()), c.ids) << c.what;
    }
}

TEST(LSDFWriter, HeldChunksSurviveARoundTripByteForByte)
{
    // A file with chunks the reader does not know: a container, an empty
    // body and an opaque kind, around one known integer.
    LList<LSDFUnknownChunk> none;
    LSDFMemoryStream original;
    Writer writer;
    ASSERT_TRUE(writer.Open(original, 12, 1, none));
    // The indexes 0 to 3 are given in file order, so the integer's index 2 leaves a gap between
    // the held chunks 0, 1 and 3.
    ASSERT_TRUE(writer.StartContainer(7, 0));
    ASSERT_TRUE(writer.WriteInt(1, 1, 0));
    ASSERT_TRUE(writer.EndContainer(7));
    ASSERT_TRUE(writer.StartChunk(8, 9, 1));
    ASSERT_TRUE(writer.EndChunk(8));
    ASSERT_TRUE(writer.WriteInt(2, 42, 2));
    ASSERT_TRUE(writer.StartChunk(9, 200, 3));
    ASSERT_TRUE(writer.WriteBytes("abc", 3));
    ASSERT_TRUE(writer.EndChunk(9));
    ASSERT_TRUE(writer.Close());

    LSDFMemoryStream input(original.Bytes());
    Reader reader;
    ASSERT_TRUE(reader.Open(input, 12));
    LList<LSDFUnknownChunk> held;
    int known = 0;
    for (Iterator it(reader); it.IsValid(); it.Next()) {
        if (it->GetChunkID() == 2)
            ASSERT_TRUE(it->ReadInt(known));
        else
            ASSERT_TRUE(it->HoldAsUnknown(held));
    }
    EXPECT_EQ(known, 42);
    // The container counts as one held chunk, its inner integer being part of its body.
    EXPECT_EQ(held.GetCount(), 3u);

    // Writing from a copy also checks that LListCopy carries over ids, kinds, indexes and bodies;
    // a loss in any of them would show in the byte comparison.
    LList<LSDFUnknownChunk> copy;
    LListCopy(copy, held);
    LSDFMemoryStream rewritten;
    Writer again;
    ASSERT_TRUE(again.Open(rewritten, 12, 1, copy));
    ASSERT_TRUE(again.WriteInt(2, known, 2));
    ASSERT_TRUE(again.Close());
    EXPECT_EQ(rewritten.Bytes(), original.Bytes());
}

TEST(LSDFReader, TruncatedFilesEndTheWalkWithoutHarm)
{
    LSDFMemoryStream stream;
    Writer writer;
    ASSERT_TRUE(writer.Open(stream, 12, 1, kNone));
    ASSERT_TRUE(writer.WriteInt(1, 7, kSDFNoIndex));
    ASSERT_TRUE(writer.StartContainer(2, kSDFNoIndex));
    ASSERT_TRUE(writer.WriteInt(3, 8, kSDFNoIndex));
    ASSERT_TRUE(writer.EndContainer(2));
    ASSERT_TRUE(writer.Close());
    const std::string whole = stream.Bytes();
    // The whole file has 12 + 12 + 16 + 28 + 4 = 72 bytes, and it is cut at each size below that,
    // so the end falls once within or between all of its fields.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        LSDFMemoryStream input(whole.substr(0, size));
        Reader reader;
        if (!reader.Open(input, 12)) {
            // Open needs the file header and the root header, 24 bytes; from there on a cut may be
            // noticed only during the walk.
            EXPECT_LT(size, 24u);
            continue;
        }
        int chunks = 0;
        for (Iterator it(reader); it.IsValid(); it.Next()) {
            ++chunks;
            if (it->GetKind() == kSDFKindContainer) {
                for (Iterator inner(reader, *it); inner.IsValid(); inner.Next()) {
                    int value = -1;
                    if (!inner->ReadInt(value)) {
                        EXPECT_EQ(value, -1) << "a short read leaves the value alone";
                    }
                }
            } else {
                int value = -1;
                it->ReadInt(value);
            }
        }
        // A cut may hide chunks but must not make up new ones: the file has two at the top level.
        EXPECT_LE(chunks, 2) << size;
    }
}

TEST(LSDFReader, LengthBeyondTheFileIsNeverAllocated)
{
    std::string bytes = Header(12, 1) + ChunkHeader(0, 0, 0);
    // Offset 16 skips the file header and the id, kind and zero byte of the root header, and so
    // reaches the eight length bytes.
    bytes.replace(12 + 4, 8, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // root claims 2^64-1
    // The length bytes read 0x0FFFFFF0, while five bytes follow. Holding the chunk must fail
    // without adding an entry to the list.
    bytes += Bytes({5, 0, 9, 0, 0xF0, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}) + "short";     // claims ~256 MiB
    LSDFMemoryStream input(bytes);
    Reader reader;
    ASSERT_TRUE(reader.Open(input, 12));
    Iterator it(reader);
    ASSERT_TRUE(it.IsValid());
    LList<LSDFUnknownChunk> held;
    EXPECT_FALSE(it->HoldAsUnknown(held));
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_FALSE(it.Next());
    // Open had succeeded, so it is the failed body that makes the reader invalid and ends the
    // walk.
    EXPECT_FALSE(reader.IsValid());
}

TEST(LSDFFiles, WriterAndReaderWorkOnFiles)
{
    LTestFolder folder;
    const std::string path = folder / "EffectChain.sdf";
    {
        // Declared in a block of its own so that the output file is gone before its size is read
        // back.
        LOutputStreamFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        LSDFWriter<LOutputStreamFile> writer;
        ASSERT_TRUE(writer.Open(file, 12, 1, kNone));
        ASSERT_TRUE(writer.WriteInt(0x2000, 5, kSDFNoIndex));
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadTestFile(path).size(), 44u);
    LInputStreamFile file;
    ASSERT_TRUE(file.OpenShared(path.c_str()));
    LSDFReader<LInputStreamFile> reader;
    ASSERT_TRUE(reader.Open(file, 12));
    LSDFReaderChunkIterator<LInputStreamFile> it(reader);
    ASSERT_TRUE(it.IsValid());
    int value = 0;
    EXPECT_TRUE(it->ReadInt(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(it.Next());

    // Saved whole from memory: the file is replaced only once it is complete.
    LSDFMemoryStream memory;
    LSDFWriter<LSDFMemoryStream> memoryWriter;
    ASSERT_TRUE(memoryWriter.Open(memory, 11, 16, kNone));
    ASSERT_TRUE(memoryWriter.Close());
    // Puts 28 bytes where 44 were, so a leftover tail of the earlier file would show in the size.
    ASSERT_TRUE(memory.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadTestFile(path).size(), 28u);
}

}  // namespace
