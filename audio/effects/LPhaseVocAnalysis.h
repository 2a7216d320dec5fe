#pragma once

// Spectral helpers of the phase vocoder (LSRCPhaseVoc). Feeder thread: no allocation.

#include "LdB.h"

// Bins 1 .. count - 2 that are local maxima of the magnitudes (a flat top counts at
// its right end) and lie above threshold relative to the largest magnitude, in
// rising order. peaks holds at least count entries.
void FindPeaks(const double* magnitudes, int count, int* peaks, int& peakCount, LdB<signed char> threshold);

// Phases made continuous along frequency: every jump above pi between neighbours
// takes 2 pi off all that follow, every jump below -pi adds 2 pi.
void UnwrapPhase(const double* phases, double* unwrapped, int count);

// The principal argument: x brought into [-pi, pi) by whole turns.
double PrincipalArgument(double x);
