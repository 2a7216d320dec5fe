#pragma once

#include "LSDFMemoryStream.h"
#include "LSDFReader.h"
#include "LSDFReaderChunkIterator.h"
#include "LSDFWriter.h"
#include "LSoundSource.h"

#include <cstdint>
#include <memory>

// Effect settings travel as chunk streams built in memory: a chain file is
// assembled whole and saved through a rename, and loaded whole before parsing.
using LSoundProcessWriter = LSDFWriter<LSDFMemoryStream>;
using LSoundProcessReader = LSDFReader<LSDFMemoryStream>;
using LSoundProcessChunks = LSDFReaderChunkIterator<LSDFMemoryStream>;
using LSoundProcessChunk = LSDFReaderChunk<LSDFMemoryStream>;

// Names, units and preset names handed to callers fit buffers of this size.
constexpr int kSoundProcessTextBytes = 260;

// Chunk ids every effect writes: its base container and, inside it, the bypass flag.
constexpr std::uint16_t kSoundProcessBaseContainerId = 4096;
constexpr std::uint16_t kSoundProcessBypassChunkId = 8192;

// Effect type ids; stored in chain files, so the numbers never change.
using LSoundProcessType = int;
enum : LSoundProcessType {
    kSoundProcessTypeUnnamed = 0,
    kSoundProcessTypeGain = 1,
    kSoundProcessTypeCompressor = 2,
    kSoundProcessTypeEcho = 3,
    kSoundProcessTypeChorus = 4,
    kSoundProcessTypeDistortion = 5,
    kSoundProcessTypeHighPass = 6,
    kSoundProcessTypeFlanger = 7,
    kSoundProcessTypeReverb = 8,
    kSoundProcessTypeParametricEq = 10,
    kSoundProcessTypeGraphicEq = 11,
    kSoundProcessTypeVisualEq = 12,
    kSoundProcessTypePitchSpeed = 13,
    kSoundProcessTypePitch = 14,
    kSoundProcessTypeLowPass = 15,
    kSoundProcessTypeEqSimple = 16,
    kSoundProcessTypeTremolo = 19,
    kSoundProcessTypeVibrato = 20,
    kSoundProcessTypeDoppler = 21,
    kSoundProcessTypeWahwah = 22,
};

// Value types of a parameter; the editors pick their control from it.
enum LSoundProcessValueType : int {
    kParamInt32 = 0,
    kParamInt16 = 1,
    kParamUInt8 = 2,
    kParamDouble = 3,
    kParamDecibels = 4,  // LdB<signed char>: one signed byte of whole decibels
    kParamBool = 5,
    kParamValue32 = 6,   // no editor control
    kParamTime = 7,      // milliseconds, 32-bit signed
    kParamFloat = 8,
    kParamUInt16 = 9,
};

// Bytes of one value of the type; 0 for a code that is not a value type.
int LSoundProcessValueWidth(int type);

// Editor kinds the effect editors tell apart.
constexpr int kEditorTypeGeneric = 1;
constexpr int kEditorTypeBandEq = 3;
constexpr int kEditorTypeVisualEq = 4;

// The description and value of one parameter. The three value buffers belong to the
// record once it has been filled (owns).
struct LSoundProcessParameter {
    int type = 0;
    char name[kSoundProcessTextBytes] = {};
    char unit[kSoundProcessTextBytes] = {};
    int size = 0;
    void* min = nullptr;
    void* max = nullptr;
    void* value = nullptr;
    bool owns = false;

    LSoundProcessParameter() = default;
    LSoundProcessParameter(const LSoundProcessParameter& other);
    LSoundProcessParameter& operator=(const LSoundProcessParameter& other);
    ~LSoundProcessParameter() { Free(); }

    // Frees any owned buffers, then owns three new ones of the type's width holding
    // the given values (each of that width). A type without a width leaves the
    // record empty.
    void Fill(int valueType, const char* parameterName, const char* parameterUnit, const void* minValue,
              const void* maxValue, const void* currentValue);
    template <class T>
    void Set(int valueType, const char* parameterName, const char* parameterUnit, T minValue, T maxValue,
             T currentValue)
    {
        static_assert(sizeof(T) <= 8);
        Fill(valueType, parameterName, parameterUnit, &minValue, &maxValue, &currentValue);
    }
    bool HoldsValue() const { return owns && LSoundProcessValueWidth(type) > 0; }
    void Free();
};

// A snapshot of every parameter of one settings object.
struct LSoundProcessState {
    int count = 0;
    std::unique_ptr<LSoundProcessParameter[]> parameters;
};

// Settings of one effect or converter: builds the stage over a source, and describes
// its parameters, presets and persistence to editors and chain files. Settings live
// on the main thread; the stages they build are read on the feeder thread.
class LSoundProcess {
public:
    LSoundProcess() = default;
    LSoundProcess(const LSoundProcess&) = delete;
    LSoundProcess& operator=(const LSoundProcess&) = delete;
    virtual ~LSoundProcess() = default;

    // A new handle to the stage over upstream, or upstream itself (one more reference)
    // when nothing needs to change.
    virtual LSoundSource OpenSource(LSoundSource& upstream) = 0;

    // text holds kSoundProcessTextBytes bytes.
    virtual void GetName(char* text) const;
    virtual LSoundProcessType GetSoundProcessType() const { return kSoundProcessTypeUnnamed; }
    // A new object made from the parameter values (never bypassed), or null.
    virtual LSoundProcess* GetNewCopy() const { return nullptr; }
    virtual bool IsValid() const { return true; }

    virtual int GetNumParameters() const { return 0; }
    // value points at one value of the parameter's width.
    virtual void SetParameterByIndex(int /*index*/, const void* /*value*/) {}
    // Leaves the record as it was for an index the class does not describe.
    virtual void GetParameterByIndex(int /*index*/, LSoundProcessParameter* /*parameter*/) const {}

    // Writes the bypass chunk; a failure leaves the writer failed.
    virtual void SaveToSDF(LSoundProcessWriter& writer) const;
    // Reads the bypass chunk among the chunks of the iterator, skipping the others.
    virtual void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks);
    // The older form without ids: values from successive chunks.
    virtual void LoadFromSDF(LSoundProcessChunks& /*chunks*/) {}

    virtual int GetEditorType() const { return kEditorTypeGeneric; }
    virtual bool IsExternalGUI() const { return false; }
    virtual void OpenEditor(void* /*parentWindow*/) {}
    virtual void CloseEditor() {}
    virtual void GetEditorSize(int& /*width*/, int& /*height*/) const {}

    virtual int GetNumPresets() const { return 0; }
    // text holds kSoundProcessTextBytes bytes.
    virtual void GetPresetsName(int /*index*/, char* /*text*/) const {}
    virtual void SetPreset(int /*index*/) {}
    virtual void SetPresetData(const void* /*data*/) {}
    // The first preset whose values all equal the current ones, or -1.
    virtual int GetIndexInPreset() const { return -1; }

    // Every parameter's description and value; the bypass flag is not part of it.
    LSoundProcessState GetCurrentState() const;
    // Writes the values back when the count matches; other states change nothing.
    void SetCurrentState(const LSoundProcessState& state);

    bool IsBypassed() const { return bypass; }
    void SetBypass(bool on) { bypass = on; }

    // Link of the lists that keep settings objects (LList<LSoundProcess>).
    LSoundProcess* next = nullptr;

protected:
    // The container every effect writes first: the base chunks inside 4096.
    void SaveBaseContainer(LSoundProcessWriter& writer) const;
    // Reads a 4096 container the iterator stands on into the base values.
    void LoadBaseContainer(LSoundProcessReader& reader, LSoundProcessChunk& container);

    bool bypass = false;
};

// Reading a fixed-size chunk body. Each reads only when the body holds the whole
// value and leaves the stream at the end of the body whatever its length, so a
// hostile length never makes the next header be read from inside a body. False
// (value untouched) for a short body.
bool LSoundProcessReadBool(LSoundProcessChunk& chunk, bool& value);
bool LSoundProcessReadInt(LSoundProcessChunk& chunk, int& value);
bool LSoundProcessReadFloat(LSoundProcessChunk& chunk, float& value);
// Writes a kind-4 chunk holding value rounded to single precision.
bool LSoundProcessWriteFloat(LSoundProcessWriter& writer, std::uint16_t id, double value);
