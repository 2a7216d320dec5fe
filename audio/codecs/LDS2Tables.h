#pragma once
// Codebooks of the DS2 speech decoder. The pitch-gain, pulse-gain and
// amplitude tables of the 12 kHz mode and the amplitude table of the 16 kHz
// mode are complete. The reflection-coefficient codebooks of both modes and
// the pitch- and pulse-gain tables of the 16 kHz mode are only known at a few
// points: the values in between are stand-ins spread between those points,
// so real recordings do not decode faithfully with them. kDS2CodebooksComplete
// tells the conversion job whether it may decode real files.

constexpr bool kDS2CodebooksComplete = false;

extern const double DS2StraightThree[8];
extern const double DS2StraightOne[8];
extern const double DS2StraightTwo[32];
extern const double DS2ExponentTwo[64];
extern const double DS2ExponentOne[64];
extern const double DS2CosineParabolic[64];
extern const double DS2SinesArcsines[14][32];
extern const double DS2Arcsines[16][256];
