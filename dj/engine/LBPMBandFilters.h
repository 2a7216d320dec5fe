#pragma once
// The fixed filters that split a track into the ten bands of beat detection.
// They are designs for 44100 Hz, used unchanged at other rates.

extern const double iir_biquads_80[2][5];
extern const double kBPMBandGain80;
extern const double iir_biquads_80to160[4][5];
extern const double iir_biquads_g_80to160;
extern const double iir_biquads_160to320[4][5];
extern const double iir_biquads_g_160to320;
extern const double iir_biquads_320to640[4][5];
extern const double iir_biquads_g_320to640;
extern const double iir_biquads_640to1280[4][5];
extern const double iir_biquads_g_640to1280;
extern const double iir_biquads_1280to2560[4][5];
extern const double iir_biquads_g_1280to2560;
extern const double iir_biquads_2560to4000[4][5];
extern const double iir_biquads_g_2560to4000;
extern const double iir_biquads_4000to6000[4][5];
extern const double iir_biquads_g_4000to6000;
extern const double iir_biquads_6000to8000[4][5];
extern const double iir_biquads_g_6000to8000;
extern const double iir_biquads_8000[2][5];
extern const double iir_biquads_g_8000;
