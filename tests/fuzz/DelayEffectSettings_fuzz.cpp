// Delay and modulation effect settings read from arbitrary chunk bytes: loading
// must not crash, wrap or read past a body; what was loaded must save and load back
// to the same bytes, and the stage it opens must read without faults, however odd
// the values (huge delays, zero or endless frequencies, gains past unity).
#include "EffectSettingsFuzz.h"
#include "LSPChorus.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kKinds = 8;

std::unique_ptr<LSoundProcess> Make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<LSPEcho>();
    case 1:
        return std::make_unique<LSPReverb3>();
    case 2:
        return std::make_unique<LSPFlanger>();
    case 3:
        return std::make_unique<LSPChorus>();
    case 4:
        return std::make_unique<LSPTremolo>();
    case 5:
        return std::make_unique<LSPVibrato>();
    case 6:
        return std::make_unique<LSPWahwah>();
    default:
        return std::make_unique<LSPDoppler>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    effect_fuzz::RoundTrip(std::string(reinterpret_cast<const char*>(data), size), kKinds, Make);
    return 0;
}
