#pragma once

#include "LSampleFormats.h"

// Converters between stored samples and graph samples (32-bit, 16-bit audio shifted
// left by 4, full scale ±2^19). They work on samples, not frames: interleaved
// channels pass through in order. Pure functions that run on the audio threads: no
// allocation, no state. A count of 0 or less does nothing.
//
// Writers round to nearest (ties up) where they drop bits, except the 24-bit ones,
// which keep every bit; all integer writers saturate at their type's range. The
// float readers truncate toward zero and hold the result within the 32-bit range.

template <class T>
void ConvertSamplesIn(int* out, const T* in, int count);
template <class T>
void ConvertSamplesOut(T* out, const int* in, int count);

template <> void ConvertSamplesIn<LSFU8>(int* out, const LSFU8* in, int count);
template <> void ConvertSamplesIn<LSFS8>(int* out, const LSFS8* in, int count);
template <> void ConvertSamplesIn<LSF16>(int* out, const LSF16* in, int count);
template <> void ConvertSamplesIn<LSFBE16>(int* out, const LSFBE16* in, int count);
template <> void ConvertSamplesIn<LSFLE24>(int* out, const LSFLE24* in, int count);
template <> void ConvertSamplesIn<LSFBE24>(int* out, const LSFBE24* in, int count);
template <> void ConvertSamplesIn<LSF32>(int* out, const LSF32* in, int count);
template <> void ConvertSamplesIn<LSFBE32>(int* out, const LSFBE32* in, int count);
template <> void ConvertSamplesIn<LSFF32>(int* out, const LSFF32* in, int count);
template <> void ConvertSamplesIn<LSFFRE32>(int* out, const LSFFRE32* in, int count);
template <> void ConvertSamplesIn<LSFF64>(int* out, const LSFF64* in, int count);
template <> void ConvertSamplesIn<LSFULAW>(int* out, const LSFULAW* in, int count);
template <> void ConvertSamplesIn<LSFALAW>(int* out, const LSFALAW* in, int count);

template <> void ConvertSamplesOut<LSFU8>(LSFU8* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFBE8>(LSFBE8* out, const int* in, int count);
template <> void ConvertSamplesOut<LSF16>(LSF16* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFBE16>(LSFBE16* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFLE24>(LSFLE24* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFBE24>(LSFBE24* out, const int* in, int count);
template <> void ConvertSamplesOut<LSF32>(LSF32* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFBE32>(LSFBE32* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFF32>(LSFF32* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFULAW>(LSFULAW* out, const int* in, int count);
template <> void ConvertSamplesOut<LSFALAW>(LSFALAW* out, const int* in, int count);
