/*
 * Shifts pitch in two steps: varispeed changes speed and pitch together, then the phase vocoder
 * restores the duration.
 */
#include "LSPPitch.h"

#include "LSPPhaseVoc.h"

LSoundSource LSPPitch::OpenSource(LSoundSource& source)
{
    // Written as a negation so that NaN, which fails the comparison, is replaced too.
    if (!(ratio > kLowestRatio))
        ratio = kLowestRatio;
    // LSPPitchSpeed negates its flag again, so the converter receives exactRatio unchanged.
    LSPPitchSpeed varispeed(ratio, !exactRatio);
    LSoundSource faster = varispeed.OpenSource(source);
    const double rate = source.GetSampleRate();
    // Cut to whole hertz just as LSPPitchSpeed cuts its target rate, so the durations cancel. At
    // 44100 Hz and ratio 1.3 both use 33923, giving a speed of about 0.7692.
    const double speed = static_cast<int>(rate / ratio) / rate;  // about 1 / ratio
    return LSPPhaseVoc(speed, exactRatio).OpenSource(faster);
}

void LSPPitch::GetParameterByIndex(int index, LSoundProcessParameter* parameter) const
{
    if (index == 0)
        DescribeRatio(parameter, "Pitch Shift", kShiftMinimum);
}

void LSPPitch::LoadFromSDF(LSoundProcessChunks& chunks)
{
    if (chunks.IsValid() && chunks->Skip() && chunks.Next())
        LSPPitchSpeed::LoadFromSDF(chunks);
}
