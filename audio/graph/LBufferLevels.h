#pragma once

// Levels and gain of buffers of graph samples (interleaved frames; "values" means
// frames x channels). None keeps state or allocates: the feeder and device threads
// call them.

// The largest absolute value, 0 for no values.
int GetBufferPeak(const int* buffer, int frames, unsigned char channels);
// The same, and in peakFrame the frame of its first occurrence (the largest value's
// when it is at least minus the smallest value, else the smallest's).
int GetBufferPeak(const int* buffer, int frames, unsigned char channels, int& peakFrame);
// The peak of one channel; 0 for a channel the buffer does not have.
int GetBufferPeakChan(unsigned char channel, const int* buffer, int frames, unsigned char channels);

// The mean of (v >> 5) squared over all values: a full-scale 16-bit sine gives about
// 2^27. 0 for no values; held at 0xFFFFFFFF far above full scale.
unsigned int GetBufferMeanSquare(const int* buffer, int frames, unsigned char channels);
unsigned int GetBufferMeanSquareChan(unsigned char channel, const int* buffer, int frames, unsigned char channels);

// Multiplies count values in place by gain / 512 ((gain x value) >> 9), held within
// the 32-bit range.
void GainAudioBufferQuick(int gain, int* buffer, int count);
