/*
 * Maps an effect type id to a freshly built settings object through a single switch, keeping no
 * state between calls. Most cases take their starting values from the class's default constructor,
 * while the high-pass and low-pass get theirs from the constants below. An effect kind without a
 * case here cannot be made from its id.
 */
#include "CreateSoundProcessByType.h"

#include "LSPChorus.h"
#include "LSPDRCPointLine.h"
#include "LSPDRCSimple.h"
#include "LSPDistortion.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPEqPointLine.h"
#include "LSPFlanger.h"
#include "LSPGain.h"
#include "LSPGraphicEqBand.h"
#include "LSPHighPass.h"
#include "LSPLowPass.h"
#include "LSPParametricEqBand.h"
#include "LSPPitch.h"
#include "LSPPitchSpeed.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"
#include "VSPEqSimple.h"

namespace {
// The two filters built with arguments start from these values: 50 Hz at 100 percent for the
// high-pass, 1600 Hz for the low-pass.
constexpr int kNewHighPassCutoffHz = 50;
constexpr int kNewHighPassAmountPercent = 100;
constexpr int kNewLowPassCutoffHz = 1600;
} // namespace

LSoundProcess* CreateSoundProcessByType(const LSoundProcessType& type)
{
    switch (type) {
    case kSoundProcessTypeGain:
        // Plain new throws when memory is short, so a null result means an unknown id and nothing
        // else.
        return new LSPGain;
    case kSoundProcessTypeCompressor:
        return new LSPDRCSimple;
    case kSoundProcessTypeEcho:
        return new LSPEcho;
    case kSoundProcessTypeChorus:
        return new LSPChorus;
    case kSoundProcessTypeDistortion:
        return new LSPDistortion;
    case kSoundProcessTypeHighPass:
        return new LSPHighPass(kNewHighPassCutoffHz, kNewHighPassAmountPercent);
    case kSoundProcessTypeFlanger:
        return new LSPFlanger;
    case kSoundProcessTypeReverb:
        return new LSPReverb3;
    case kSoundProcessTypeParametricEq:
        return new LSPParametricEqBand;
    case kSoundProcessTypeGraphicEq:
        return new LSPGraphicEqBand;
    case kSoundProcessTypeVisualEq:
        return new LSPEqPointLine;
    case kSoundProcessTypePitchSpeed:
        return new LSPPitchSpeed;
    case kSoundProcessTypePitch:
        return new LSPPitch;
    case kSoundProcessTypeLowPass:
        return new LSPLowPass(kNewLowPassCutoffHz);
    case kSoundProcessTypeEqSimple:
        return new VSPEqSimple;
    case kSoundProcessTypeTremolo:
        return new LSPTremolo;
    case kSoundProcessTypeVibrato:
        return new LSPVibrato;
    case kSoundProcessTypeDoppler:
        return new LSPDoppler;
    case kSoundProcessTypeWahwah:
        return new LSPWahwah;
    case kSoundProcessTypeDRCPointLine:
        return new LSPDRCPointLine;
    // An id read from a damaged file lands here, so callers must test the result before using it.
    default:
        return nullptr;
    }
}
