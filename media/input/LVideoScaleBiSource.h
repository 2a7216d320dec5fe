#pragma once
// Bilinear scaling of every frame to a new size with image/processing's
// kernels: plane by plane for YUV 4:2:0, the fast scaler for 32-bit frames,
// the packed scaler for the 16- and 24-bit formats.

#include "LImgProScaleBi.h"
#include "LImgProScaleBiFast.h"
#include "LImgProScaleBiYUV420P.h"
#include "LVideoProcessSourceBase.h"

class LVideoScaleBiSource : public LVideoProcessSourceBase {
public:
    LVideoScaleBiSource(const LVideoSource& source, int width, int height);

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;

private:
    LImgProScaleBiYUV420P mScalerYUV;
    LImgProScaleBiFast mScalerFast;
    LImgProScaleBi mScaler;
};
