#pragma once
// Opening a track the way a deck does. Every deck, copy of a deck's track and
// BPM job opens its file through DJOpenTrack, so the one place that knows which
// files the system reads is here.

#include "LProcessInterface.h"
#include "LSoundSource.h"

// 0 with out set to the file's source; 2 with out in error when the file cannot
// be played; 1 when the job asked to stop.
LProcessResult DJOpenTrack(LSoundSource& out, const char* path, LProcessInterface& job);

// DJOpenTrack with a job that never stops; an empty or null path gives the
// closed error source and 2.
LProcessResult VGenSourceOpen(LSoundSource& out, const char* path);

// VGenSourceOpen, then the source brought to 44,100 Hz stereo. False (and a
// source in error in out) when the file cannot be played.
bool VSourceOpenWithConvert(LSoundSource& out, const char* path);
