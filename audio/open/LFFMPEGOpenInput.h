#pragma once
// What every FFmpeg reader of the program does the same way: opening a
// file's demultiplexer safely and making the converter of decoded sound.

#include "FFmpegLibrary.h"
#include "LProcessInterface.h"

// Opens the demultiplexer of a regular file (never a FIFO or device, which
// could block the open for good) as a plain "file:" URL that may not make
// FFmpeg open anything but plain files, and reads its stream information.
// While *stopper (when given) is set and asks to stop, FFmpeg gives up its
// reads; the owner may clear *stopper later. nullptr on any failure.
AVFormatContext* LFFMPEGOpenInput(const platform::FFmpegLibrary& ffmpeg, const char* path,
                                  LProcessInterface* const* stopper);

// A converter from the decoder's samples to interleaved `format` at the same
// rate and channel layout (the default layout for the channel count when the
// decoder names none); false when it cannot be made.
bool LFFMPEGMakeSampleConverter(const platform::FFmpegLibrary& ffmpeg, const AVCodecContext& codec,
                                AVSampleFormat format, SwrContext** converter);
