#include "LEffectStagesInstall.h"

#include "LCopyJobStages.h"
#include "LSPCrossMix.h"
#include "LSPPeakLimit.h"
#include "LSPPeakLimitNoBuffer.h"
#include "LSoundPlayerTemplate.h"

namespace {

// Players limit without look-ahead, so they add no latency.
LSoundSource PlayerLimiter(LSoundSource& source, int ceiling)
{
    LSPPeakLimitNoBuffer limiter(ceiling);
    return limiter.OpenSource(source);
}

// Copies to files can afford the look-ahead limiter.
LSoundSource CopyLimiter(LSoundSource& source, int level)
{
    LSPPeakLimit limiter(level);
    return limiter.OpenSource(source);
}

// Copies that a sink wants blended with its second source.
LSoundSource CopyCrossMix(LSoundSource& source, LSoundSource& partner, int fadeFrames)
{
    LSPCrossMix mix(fadeFrames, partner);
    return mix.OpenSource(source);
}

} // namespace

void LEffectsInstallGraphStages()
{
    LSoundPlayerSetLimiter(&PlayerLimiter);
    LCopyJobStages stages = LGetCopyJobStages();
    stages.peakLimit = &CopyLimiter;
    stages.crossMix = &CopyCrossMix;
    LSetCopyJobStages(stages);
}
