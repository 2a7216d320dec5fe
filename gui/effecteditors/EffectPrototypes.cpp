#include "EffectPrototypes.h"

#include "CreateSoundProcessByType.h"
#include "LSPDoppler.h"
#include "LSPVibrato.h"

namespace {

constexpr LSoundProcessType kLibraryTypes[] = {
    kSoundProcessTypeGain,       kSoundProcessTypePitch,        kSoundProcessTypeChorus,
    kSoundProcessTypeCompressor, kSoundProcessTypeDistortion,   kSoundProcessTypeEcho,
    kSoundProcessTypeReverb,     kSoundProcessTypeFlanger,      kSoundProcessTypeTremolo,
    kSoundProcessTypeVibrato,    kSoundProcessTypeDoppler,      kSoundProcessTypeWahwah,
    kSoundProcessTypeHighPass,   kSoundProcessTypeLowPass,      kSoundProcessTypeParametricEq,
    kSoundProcessTypeGraphicEq,  kSoundProcessTypeVisualEq,
};

constexpr LSoundProcessType kChainTypes[] = {
    kSoundProcessTypeGain,     kSoundProcessTypeChorus,   kSoundProcessTypeCompressor, kSoundProcessTypeDistortion,
    kSoundProcessTypeEcho,     kSoundProcessTypeFlanger,  kSoundProcessTypeHighPass,   kSoundProcessTypeLowPass,
    kSoundProcessTypeReverb,   kSoundProcessTypeTremolo,  kSoundProcessTypeWahwah,     kSoundProcessTypePitch,
    kSoundProcessTypeEqSimple,
};

// The library's vibrato and doppler start at their slowest settings.
constexpr double kLibraryVibratoHz = 1.0;
constexpr double kLibraryVibratoDepth = 0.01;
constexpr double kLibraryDopplerMetresPerSecond = 5.0 / 18.0;

template <size_t N>
EffectPrototypeList MakeByType(const LSoundProcessType (&types)[N])
{
    EffectPrototypeList list;
    for (LSoundProcessType type : types)
        if (LSoundProcess* effect = CreateSoundProcessByType(type))
            list.emplace_back(effect);
    return list;
}

} // namespace

EffectPrototypeList MakeLibraryEffectPrototypes()
{
    EffectPrototypeList list = MakeByType(kLibraryTypes);
    for (auto& effect : list) {
        if (effect->GetSoundProcessType() == kSoundProcessTypeVibrato)
            effect.reset(new LSPVibrato(kLibraryVibratoHz, kLibraryVibratoDepth));
        else if (effect->GetSoundProcessType() == kSoundProcessTypeDoppler)
            effect.reset(new LSPDoppler(kLibraryDopplerMetresPerSecond, 0, 1, true));
    }
    return list;
}

EffectPrototypeList MakeDeckEffectPrototypes()
{
    return MakeByType(kChainTypes);
}

EffectPrototypeList MakeMasterEffectPrototypes()
{
    return MakeByType(kChainTypes);
}
