#pragma once
// Opens a sound file in one of the formats this system reads itself, chosen
// by extension: WAV (with its GSM and MP3 codecs), AIFF/AIFC, AU, MP3 and GSM.
// The full open-any-sound-file dispatcher (decoder programs, FFmpeg) builds on
// this; the player and the tools use it meanwhile.

#include "LSoundSource.h"

#include <string>

// A source in error (status 4 missing, 3 corrupt, 5 codec missing or format
// not read here) when the file cannot be played.
LSoundSource LOpenKnownSoundFile(const char* path);

// The text that tells the user why a file did not open.
std::string LSoundFileFailureText(const char* path, const LSoundSource& source);
