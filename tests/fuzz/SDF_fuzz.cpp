// The chunk stream reader on arbitrary bytes: walking every container must
// not crash, wrap a length or allocate past the data; top-level chunks held
// without being understood must come back unchanged from a writer.
#include "LSDFMemoryStream.h"
#include "LSDFReader.h"
#include "LSDFReaderChunkIterator.h"
#include "LSDFWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Reader = LSDFReader<LSDFMemoryStream>;
using Iterator = LSDFReaderChunkIterator<LSDFMemoryStream>;
// Walk opens containers at depths 0 to 63 and skips those it meets at depth 64, so nesting in the
// input cannot recurse without limit.
constexpr int kMaxWalkDepth = 64;

// Reads each chunk by its own kind and drops the values: only the reading itself is under test. A
// container gets an inner iterator on the same reader, so nested chunks take the same path.
void Walk(Reader& reader, Iterator& it, int depth)
{
    for (; it.IsValid(); it.Next()) {
        switch (it->GetKind()) {
        case kSDFKindContainer:
            if (depth < kMaxWalkDepth) {
                Iterator inner(reader, *it);
                Walk(reader, inner, depth + 1);
            } else {
                it->Skip();
            }
            break;
        case kSDFKindBool: {
            bool value;
            it->ReadBool(value);
            break;
        }
        case kSDFKindInt: {
            int value;
            it->ReadInt(value);
            break;
        }
        default:
            it->Skip();
        }
    }
}

// Order counts: the lists are compared pair by pair, and if one runs out first its pointer alone
// is null and the result is false. Lengths are matched before memcmp, so x's length bounds both
// bodies; empty bodies are not compared.
bool SameChunks(const LList<LSDFUnknownChunk>& a, const LList<LSDFUnknownChunk>& b)
{
    const LSDFUnknownChunk* x = a.GetFirst();
    const LSDFUnknownChunk* y = b.GetFirst();
    for (; x && y; x = x->next, y = y->next)
        if (x->id != y->id || x->kind != y->kind || x->index != y->index || x->length != y->length ||
            (x->length && std::memcmp(x->body.get(), y->body.get(), x->length) != 0))
            return false;
    return !x && !y;
}

// False means the header was refused or a chunk could not be held; the caller must then not treat
// the list as the whole file.
bool HoldTopLevel(const std::string& bytes, LList<LSDFUnknownChunk>& held)
{
    LSDFMemoryStream input(bytes);
    Reader reader;
    if (!reader.Open(input, kSDFFileTypeDeckEffectChain))
        return false;
    for (Iterator it(reader); it.IsValid(); it.Next())
        if (!it->HoldAsUnknown(held))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        LSDFMemoryStream input(bytes);
        Reader reader;
        if (reader.Open(input, kSDFFileTypeDeckEffectChain)) {
            Iterator it(reader);
            Walk(reader, it, 0);
        }
    }

    LList<LSDFUnknownChunk> held;
    // An input that cannot be held whole has no round trip to check, so it is passed over, not
    // trapped.
    if (!HoldTopLevel(bytes, held))
        return 0;
    LSDFMemoryStream output;
    LSDFWriter<LSDFMemoryStream> writer;
    // Close runs only after a successful Open, and before the output bytes are read back.
    if (!writer.Open(output, kSDFFileTypeDeckEffectChain, 1, held) || !writer.Close())
        __builtin_trap();
    LList<LSDFUnknownChunk> again;
    if (!HoldTopLevel(output.Bytes(), again) || !SameChunks(held, again))
        __builtin_trap();
    return 0;
}
