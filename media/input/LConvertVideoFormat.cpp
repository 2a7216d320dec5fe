/*
 * Chains up to four stages onto a source until aspect, size and pixel format match the wanted
 * format. Each stage wraps the result of the one before and is skipped once a stage is in error,
 * because the checks read the current source's format.
 */
#include "LConvertVideoFormat.h"

#include "LInscribeRect.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LVPOpeners.h"

namespace {

// Compared in reduced form, so 8:6 and 4:3 count as the same.
bool SameAspect(LAspectRatio a, LAspectRatio b)
{
    return LAspectRatioReduced(a) == LAspectRatioReduced(b);
}

bool SameSize(const LVideoSource& source, const LVideoFormat& format)
{
    return source->GetFormat().GetWidth() == format.GetWidth() && source->GetFormat().GetHeight() == format.GetHeight();
}

} // namespace

LVideoSource LConvertVideoFormat(const LVideoSource& source, const LVideoFormat& format, bool useSwscale)
{
    if (source.Error())
        return LVideoSource(new LVideoSourceError(kVideoErrorNoSource));
    LVideoSource current = source;
    if (!SameAspect(current->GetFormat().aspect, format.aspect))
        current = LVPFixAspect::OpenSource(current, format.aspect, useSwscale);
    if (!current.Error() && !SameSize(current, format)) {
        int32_t width = 0, height = 0;
        LInscribeRect(current->GetFormat().GetWidth(), current->GetFormat().GetHeight(), format.GetWidth(),
                      format.GetHeight(), width, height);
        current = LVPScaleBi::OpenSource(current, width, height, useSwscale);
    }
    if (!current.Error() && current->GetFormat().GetCode() != format.GetCode())
        current = LVideoSource(new LPixelFormatConverterVideoSource(current, format.GetCode()));
    // The inscribed size keeps the proportions and may fall short of the wanted one in a
    // dimension; the canvas makes up the rest.
    if (!current.Error() && !SameSize(current, format))
        current = LVPResizeCanvas::OpenSource(current, format.GetWidth(), format.GetHeight());
    if (current.Error())
        return LVideoSource(new LVideoSourceError(kVideoErrorNoSource));
    return current;
}
