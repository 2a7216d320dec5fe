/*
 * Implements what sound effects share: typed parameter records, a snapshot of all parameters, and
 * the saving and loading of the bypass flag. GetCurrentState copies each parameter by index into
 * records that own their values, and SetCurrentState feeds such records back through
 * SetParameterByIndex. The type's byte width, from LSoundProcessValueWidth, governs how much is
 * allocated and copied throughout. The chunk readers at the end check a chunk's length before
 * reading it, and move past any bytes they do not use.
 */
#include "LSoundProcess.h"

#include "LCharSet.h"

#include <cstring>
#include <limits>

namespace {
constexpr const char* kUnnamedEffect = "Unnamed Effect";

void CopyText(char* out, const char* text)
{
    utf8strlcpy(out, text ? text : "", kSoundProcessTextBytes);
}

void* NewValueBuffer(int width, const void* from)
{
    auto* buffer = new unsigned char[width];
    std::memcpy(buffer, from, static_cast<std::size_t>(width));
    return buffer;
}

// Moves the stream to the end of the chunk's body, consumed bytes already read.
void SkipRestOfBody(LSoundProcessChunk& chunk, std::uint64_t consumed)
{
    // Needs consumed to be no larger than the chunk length, since the unsigned subtraction would
    // wrap; ReadWholeValue checks this first. The seek takes a signed offset, hence the cap.
    const std::uint64_t rest = chunk.info.length - consumed;
    constexpr std::uint64_t kLargest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (rest)
        chunk.GetStream().SeekOffset64(static_cast<std::int64_t>(rest < kLargest ? rest : kLargest));
}

// Reads a value of fixed width from a chunk that may be longer. With width 4 and length 6, the
// read takes four bytes and the remaining two are skipped. A chunk of length 3 is skipped unread
// and gives false, leaving the caller's value alone.
template <class Reading>
bool ReadWholeValue(LSoundProcessChunk& chunk, std::uint64_t width, Reading read)
{
    if (chunk.info.length < width) {
        chunk.Skip();
        return false;
    }
    if (!read())
        return false;
    SkipRestOfBody(chunk, width);
    return true;
}
} // namespace

// Gives the bytes one value of the type occupies; 0 marks an unknown type, for which Fill
// allocates nothing.
int LSoundProcessValueWidth(int type)
{
    switch (type) {
    case kParamInt16:
    case kParamUInt16:
        return 2;
    case kParamUInt8:
    case kParamDecibels:
    case kParamBool:
        return 1;
    case kParamDouble:
        return 8;
    case kParamInt32:
    case kParamValue32:
    case kParamTime:
    case kParamFloat:
        return 4;
    default:
        return 0;
    }
}

LSoundProcessParameter::LSoundProcessParameter(const LSoundProcessParameter& other)
{
    *this = other;
}

LSoundProcessParameter& LSoundProcessParameter::operator=(const LSoundProcessParameter& other)
{
    if (this == &other)
        return *this;
    if (other.HoldsValue()) {
        Fill(other.type, other.name, other.unit, other.min, other.max, other.value);
    } else {
        // A source without a value still passes on its type and texts, but this record ends up
        // with no buffers.
        Free();
        type = other.type;
        CopyText(name, other.name);
        CopyText(unit, other.unit);
        size = 0;
    }
    return *this;
}

void LSoundProcessParameter::Fill(int valueType, const char* parameterName, const char* parameterUnit,
                                  const void* minValue, const void* maxValue, const void* currentValue)
{
    // The sources may be this record's own buffers: copy before freeing.
    const int width = LSoundProcessValueWidth(valueType);
    // When the type has a width, all three pointers must offer that many readable bytes; with
    // width 0 they are not read.
    void* newMin = width ? NewValueBuffer(width, minValue) : nullptr;
    void* newMax = width ? NewValueBuffer(width, maxValue) : nullptr;
    void* newValue = width ? NewValueBuffer(width, currentValue) : nullptr;
    char newName[kSoundProcessTextBytes];
    char newUnit[kSoundProcessTextBytes];
    CopyText(newName, parameterName);
    CopyText(newUnit, parameterUnit);
    Free();
    type = valueType;
    std::memcpy(name, newName, sizeof name);
    std::memcpy(unit, newUnit, sizeof unit);
    size = width;
    min = newMin;
    max = newMax;
    value = newValue;
    // Tells Free whether the buffers are this record's to delete.
    owns = width > 0;
}

void LSoundProcessParameter::Free()
{
    if (owns) {
        delete[] static_cast<unsigned char*>(min);
        delete[] static_cast<unsigned char*>(max);
        delete[] static_cast<unsigned char*>(value);
    }
    // Cleared pointers and flag make a repeated Free harmless.
    min = max = value = nullptr;
    owns = false;
}

void LSoundProcess::GetName(char* text) const
{
    CopyText(text, kUnnamedEffect);
}

LSoundProcessState LSoundProcess::GetCurrentState() const
{
    LSoundProcessState state;
    // The count; no array below one.
    state.count = GetNumParameters();
    if (state.count < 1)
        return state;
    // Empty records.
    state.parameters = std::make_unique<LSoundProcessParameter[]>(static_cast<std::size_t>(state.count));
    // Copy what the class describes; untouched records and unknown types stay empty.
    for (int i = 0; i < state.count; ++i) {
        // A fresh record per index, so that a parameter the class leaves untouched cannot inherit
        // the previous one's value.
        LSoundProcessParameter local;
        GetParameterByIndex(i, &local);
        if (local.HoldsValue())
            state.parameters[i] = local;
    }
    return state;
}

void LSoundProcess::SetCurrentState(const LSoundProcessState& state)
{
    // A state with a different parameter count is ignored whole, because records are matched to
    // parameters by index alone.
    if (state.count != GetNumParameters() || state.count <= 0 || !state.parameters)
        return;
    for (int i = 0; i < state.count; ++i) {
        const LSoundProcessParameter& record = state.parameters[i];
        if (!record.HoldsValue())
            continue;
        // A value of the type's width, aligned for any of the types.
        alignas(8) unsigned char local[8] = {};
        // The widest type takes 8 bytes, so the buffer fits them all; a 2-byte value leaves the
        // other six at zero.
        std::memcpy(local, record.value, static_cast<std::size_t>(LSoundProcessValueWidth(record.type)));
        SetParameterByIndex(i, local);
    }
}

void LSoundProcess::SaveToSDF(LSoundProcessWriter& writer) const
{
    const unsigned char byte = bypass ? 1 : 0;
    if (!writer.IsOk())
        return;
    if (writer.StartChunk(kSoundProcessBypassChunkId, kSDFKindBool, kSDFNoIndex) && writer.WriteBytes(&byte, 1))
        writer.EndChunk(kSoundProcessBypassChunkId);
}

void LSoundProcess::LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks)
{
    for (; chunks.IsValid() && reader.IsValid(); chunks.Next()) {
        if (chunks->GetChunkID() == kSoundProcessBypassChunkId) {
            // Starts from the current flag, which stays as it was if the chunk cannot be read.
            bool value = bypass;
            if (LSoundProcessReadBool(*chunks, value))
                bypass = value;
        } else {
            chunks->Skip();
        }
    }
}

void LSoundProcess::SaveBaseContainer(LSoundProcessWriter& writer) const
{
    if (!writer.StartContainer(kSoundProcessBaseContainerId, kSDFNoIndex))
        return;
    // The qualified call runs this class's own version even where a derived effect overrides it,
    // so the container holds just the base data.
    LSoundProcess::SaveToSDF(writer);
    writer.EndContainer(kSoundProcessBaseContainerId);
}

void LSoundProcess::LoadBaseContainer(LSoundProcessReader& reader, LSoundProcessChunk& container)
{
    if (container.GetKind() != kSDFKindContainer) {
        container.Skip();
        return;
    }
    LSoundProcessChunks inner(reader, container);
    LSoundProcess::LoadFromSDF(reader, inner);
}

bool LSoundProcessReadBool(LSoundProcessChunk& chunk, bool& value)
{
    return ReadWholeValue(chunk, 1, [&] { return chunk.ReadBool(value); });
}

bool LSoundProcessReadInt(LSoundProcessChunk& chunk, int& value)
{
    return ReadWholeValue(chunk, 4, [&] { return chunk.ReadInt(value); });
}

bool LSoundProcessReadFloat(LSoundProcessChunk& chunk, float& value)
{
    return ReadWholeValue(chunk, 4, [&] { return chunk.ReadReal(value); });
}

bool LSoundProcessWriteFloat(LSoundProcessWriter& writer, std::uint16_t id, double value)
{
    // Values beyond single precision are held at its largest magnitude.
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Clamping comes before the cast because converting an out-of-range double to float is
    // undefined. For example, 1e39 becomes about 3.4e38, while a NaN fails both comparisons and
    // passes through.
    const double held = value > kLargest ? kLargest : (value < -kLargest ? -kLargest : value);
    return writer.WriteReal(id, static_cast<float>(held), kSDFNoIndex);
}
