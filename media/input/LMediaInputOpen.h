#pragma once
// Media input as the open-any-sound-file dispatcher reaches it: the sound of
// a file that the dispatcher's own steps skip or cannot decode, through an
// LFFMPEGSourceManager (FFmpeg's decoders, or a decoder program for AAC,
// AC-3 and AMR streams FFmpeg cannot decode).

#include "LProcessInterface.h"
#include "LSoundSource.h"

// A source over the file's first usable sound stream, ready to read; an
// error source when FFmpeg is missing (the job's error names the packages),
// the file cannot be opened or has no decodable sound.
LSoundSource LMediaInputOpenSound(LProcessInterface& job, const char* path);
// Puts LMediaInputOpenSound into the dispatcher's table (at start-up).
void LMediaInputInstall();
