#include "LVPOpeners.h"

#include "LChangeAspectSource.h"
#include "LInscribeRect.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LSwscaleSource.h"
#include "LVideoResizeSource.h"
#include "LVideoScaleBiSource.h"

namespace {

LVideoSource ErrorSource()
{
    return LVideoSource(new LVideoSourceError(kVideoErrorNoSource));
}

bool HasSize(const LVideoSource& source, int width, int height)
{
    return source->GetFormat().GetWidth() == width && source->GetFormat().GetHeight() == height;
}

// The source converted to B8G8R8A8, or an error source.
LVideoSource ToB8G8R8A8(const LVideoSource& source)
{
    LVideoSource converted(new LPixelFormatConverterVideoSource(source, kPixelFormatB8G8R8A8));
    return converted.Error() ? ErrorSource() : converted;
}

// Over the source when `direct`, else over its conversion to B8G8R8A8.
template <class Source>
LVideoSource OverSourceOrConverted(const LVideoSource& source, bool direct, int width, int height)
{
    if (direct)
        return LVideoSource(new Source(source, width, height));
    LVideoSource converted = ToB8G8R8A8(source);
    return converted.Error() ? converted : LVideoSource(new Source(converted, width, height));
}

bool IsPackedWithKernel(pixelformat_t code)
{
    return code >= kPixelFormatB8G8R8A8 && code <= kPixelFormatR8G8B8A8;
}

} // namespace

LVideoSource LVPResizeCanvas::OpenSource(const LVideoSource& source, int width, int height)
{
    if (source.Error())
        return ErrorSource();
    if (HasSize(source, width, height))
        return source;
    const pixelformat_t code = source->GetFormat().GetCode();
    return OverSourceOrConverted<LVideoResizeSource>(source, IsPackedWithKernel(code) || LPixelFormatIsPlanar(code),
                                                     width, height);
}

LVideoSource LVPScaleBi::OpenSource(const LVideoSource& source, int width, int height, bool useSwscale)
{
    if (source.Error())
        return ErrorSource();
    if (HasSize(source, width, height))
        return source;
    if (useSwscale) {
        LVideoFormat target = source->GetFormat();
        target.image.width = width;
        target.image.height = height;
        const bool bottomUp = target.image.bottomUp;
        target.image.SetDefaultAlignment();
        target.image.bottomUp = bottomUp;
        LVideoSource scaled(new LSwscaleSource(source, target, true));
        if (!scaled.Error())
            return scaled;
    }
    // Full-range YUV goes through B8G8R8A8 like the formats without a kernel.
    const pixelformat_t code = source->GetFormat().GetCode();
    return OverSourceOrConverted<LVideoScaleBiSource>(source, IsPackedWithKernel(code) || code == kPixelFormatYUV420P,
                                                      width, height);
}

int LVPFixAspect::GetSquarePixelWidth(int width, int height, LAspectRatio aspect)
{
    if (!LAspectRatioIsSet(aspect) || width <= 0 || height <= 0)
        return width;
    const double fraction = double(aspect.num) * height / (double(aspect.den) * width);
    const double wanted = width * fraction + 3.5;
    if (!(wanted >= 0) || wanted > double(INT32_MAX))
        return width;
    return int(wanted) & ~3;
}

LVideoSource LVPFixAspect::OpenSource(const LVideoSource& source, LAspectRatio aspect, bool useSwscale)
{
    if (source.Error())
        return ErrorSource();
    const LVideoFormat& format = source->GetFormat();
    if (!LAspectRatioIsSet(aspect))
        aspect = format.aspect;
    const bool known = LAspectRatioIsSet(aspect);
    const bool reportsAspect = LAspectRatioIsSet(LAspectRatioReduced(format.aspect));
    const int width = GetSquarePixelWidth(format.GetWidth(), format.GetHeight(), aspect);
    if (known && width != format.GetWidth() && width > 0) {
        const LVideoSource base =
            reportsAspect ? LVideoSource(new LChangeAspectSource(source, LAspectRatio {})) : source;
        return LVPScaleBi::OpenSource(base, width, format.GetHeight(), useSwscale);
    }
    if (known && reportsAspect)
        return LVideoSource(new LChangeAspectSource(source, LAspectRatio {}));
    return source;
}

LVideoSource LVPLetterBox::OpenSource(const LVideoSource& source, int width, int height, bool useSwscale)
{
    if (HasSize(source, width, height))
        return source;
    int fitWidth = 0;
    int fitHeight = 0;
    LInscribeRect(source->GetFormat().GetWidth(), source->GetFormat().GetHeight(), width, height, fitWidth,
                  fitHeight);
    return LVPResizeCanvas::OpenSource(LVPScaleBi::OpenSource(source, fitWidth, fitHeight, useSwscale), width,
                                       height);
}
